#pragma once

#include "TestImages.h"

#include "common/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace partiva::test
{

// Mouse events as JUCE would deliver them to a component, at a position in its own coordinates.
// The press position and time default to the event's own, as for a press.
struct MouseAt
{
    juce::Point<float> position;
    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier;
    int clicks = 1;
    bool dragged = false;
    std::optional<juce::Point<float>> pressPosition {};
};

inline juce::MouseEvent makeMouseEvent (juce::Component& component, const MouseAt& at)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.position, at.modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             at.pressPosition.value_or (at.position), now, at.clicks, at.dragged);
}

inline juce::MouseEvent makeMouseEvent (juce::Component& component, float x, float y,
                                        juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    return makeMouseEvent (component, MouseAt { { x, y }, modifiers });
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys middleButton { juce::ModifierKeys::middleButtonModifier };
inline const juce::ModifierKeys noButton {};

// Paints the component (and its children) into an ARGB image of its size, on a transparent
// background, exactly as JUCE would paint it on screen at scale 1.
inline juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// Colours compare as their ARGB value; a failure prints both as hex.
inline ::testing::AssertionResult hasColour (const juce::Image& image, int x, int y, juce::Colour expected)
{
    const auto actual = image.getPixelAt (x, y);
    if (actual.getARGB() == expected.getARGB())
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

inline ::testing::AssertionResult hasColour (const juce::Image& image, juce::Point<int> at, juce::Colour expected)
{
    return hasColour (image, at.x, at.y, expected);
}

// True when every channel, alpha included, is within the tolerance of the other colour's.
inline bool channelsWithin (juce::Colour a, juce::Colour b, int tolerance)
{
    const auto near = [tolerance] (int x, int y) { return std::abs (x - y) <= tolerance; };
    return near (a.getRed(), b.getRed()) && near (a.getGreen(), b.getGreen()) && near (a.getBlue(), b.getBlue())
        && near (a.getAlpha(), b.getAlpha());
}

// Within a few steps: anti-aliased and translucent strokes blend with rounding.
inline ::testing::AssertionResult isNearColour (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    if (channelsWithin (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual.toDisplayString (true) << ", expected about " << expected.toDisplayString (true);
}

// True when some pixel of the image has the colour, or one within the tolerance of it in every
// channel. A part of an image is searched as image.getClippedImage (area).
inline bool anyPixelIs (const juce::Image& image, juce::Colour colour, int tolerance = 0)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (channelsWithin (image.getPixelAt (x, y), colour, tolerance))
                return true;

    return false;
}

// True when nothing at all was painted into the image.
inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// The label a slider shows its value in and takes typed values through; null without one.
inline juce::Label* textBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

// The column of a per-layer kind among the editor's knobs and the layer overview's values.
inline int controlColumnOf (ParameterIndex kind)
{
    for (size_t column = 0; column < layerControlOrder.size(); ++column)
        if (layerControlOrder[column] == kind)
            return (int) column;

    ADD_FAILURE() << "no control column for kind " << (int) kind;
    return -1;
}

// True once the component holds the keyboard focus; false where its window or the platform
// refuses it.
inline bool takeKeyboardFocus (juce::Component& component)
{
    component.grabKeyboardFocus();
    return component.hasKeyboardFocus (false);
}

// A window on the desktop holding one child, so that the child can take the keyboard focus.
struct FocusWindow
{
    explicit FocusWindow (juce::Component& child)
    {
        window.setBounds (child.getBounds().withZeroOrigin().withPosition (20, 20));
        child.setTopLeftPosition (0, 0);
        window.addAndMakeVisible (child);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~FocusWindow()
    {
        window.removeFromDesktop();
    }

    juce::Component window;

    JUCE_DECLARE_NON_COPYABLE (FocusWindow)
};

// Stands in for JUCE's image cache so a test can count the repaints a component asks for, its
// children's included.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return ++repaints > 0; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++repaints > 0; }
    void releaseResources() override {}

    int repaints = 0;
};

// The build tree's folder of screenshots (the Windows build reaches it through Wine's drive Z:).
inline juce::File screenshotFolder()
{
   #if JUCE_WINDOWS
    return juce::File ("Z:" + juce::String (PARTIVA_SCREENSHOT_DIR).replaceCharacter ('/', '\\'));
   #else
    return juce::File (PARTIVA_SCREENSHOT_DIR);
   #endif
}

// Writes an image as PNG into the screenshot folder, for a person to look at.
inline juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = screenshotFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    if (auto stream = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (image, *stream);

    return file;
}

} // namespace partiva::test
