/*
 * Checks Look, the editor's look and feel, in two parts. First, it must start from JUCE's dark
 * colour scheme, with the palette's colours set for buttons, sliders, text editors, combo boxes,
 * popup menus and the caret. Second, it paints rotary knobs: the sliders are painted through the
 * look, either whole or by calling drawRotarySlider directly. Single pixels of the value arc, the
 * track, the pointer and the body are then probed at fixed points of a 61 px knob.
 */
#include "ComponentTestSupport.h"

#include "editor/Look.h"
#include "editor/Palette.h"
#include "editor/ParameterSlider.h"

#include <limits>

namespace partiva::test
{
namespace
{

TEST (Look, StartsFromTheDarkSchemeAndHandsThePaletteToJucesWidgets)
{
    Look look;
    EXPECT_TRUE (look.getCurrentColourScheme() == juce::LookAndFeel_V4::getDarkColourScheme());

    // Each colour id must resolve to the palette entry beside it; comparing ARGB values makes a
    // mismatch print as numbers.
    const struct
    {
        int id;
        juce::Colour colour;
    } table[] = {
        { juce::TextButton::buttonColourId, palette::control },
        { juce::TextButton::buttonOnColourId, palette::accent },
        { juce::TextButton::textColourOffId, palette::text },
        { juce::TextButton::textColourOnId, palette::background },
        { juce::Slider::trackColourId, palette::accent },
        { juce::Slider::backgroundColourId, palette::outline },
        { juce::Slider::thumbColourId, palette::text },
        { juce::Slider::textBoxTextColourId, palette::text },
        { juce::Slider::textBoxBackgroundColourId, palette::background },
        { juce::Slider::textBoxOutlineColourId, palette::outline },
        { juce::TextEditor::backgroundColourId, palette::background },
        { juce::TextEditor::textColourId, palette::text },
        { juce::TextEditor::outlineColourId, palette::outline },
        { juce::TextEditor::focusedOutlineColourId, palette::accent },
        { juce::ComboBox::backgroundColourId, palette::control },
        { juce::ComboBox::outlineColourId, palette::outline },
        { juce::ComboBox::textColourId, palette::text },
        { juce::ComboBox::arrowColourId, palette::mutedText },
        { juce::PopupMenu::backgroundColourId, palette::panel },
        { juce::PopupMenu::textColourId, palette::text },
        { juce::PopupMenu::highlightedBackgroundColourId, palette::accent },
        { juce::PopupMenu::highlightedTextColourId, palette::background },
        { juce::CaretComponent::caretColourId, palette::accent },
    };

    for (const auto& row : table)
    {
        // The id is traced in hex, the form in which JUCE's colour ids are written.
        SCOPED_TRACE (juce::String::toHexString (row.id).toStdString());
        EXPECT_EQ (look.findColour (row.id).getARGB(), row.colour.getARGB());
    }
}

//==============================================================================
// A 61 px knob: its centre falls on the middle of pixel (30, 30) and its arc's radius is 27, so
// each probe below lies wholly inside one stroke and shows that stroke's exact colour.
constexpr int knobSide = 61;
constexpr juce::Point<int> valueArcProbe { 3, 30 };    // 9 o'clock: inside the value arc from half way up
constexpr juce::Point<int> trackOnlyProbe { 57, 30 };  // 3 o'clock: beyond the value at half range
constexpr juce::Point<int> pointerProbe { 30, 15 };    // the pointer at half range points straight up
// A point of the body clear of the arc and the pointer, where dimming must change nothing.
constexpr juce::Point<int> bodyProbe { 45, 30 };

// The sweep runs from 1.2π to 2.8π; its middle, 2π, is a full turn, where the pointer at half
// range points up as pointerProbe expects.
constexpr float startAngle = 1.2f * juce::MathConstants<float>::pi;
constexpr float endAngle = 2.8f * juce::MathConstants<float>::pi;

class KnobPaintTest : public ::testing::Test
{
protected:
    // Declared first so that it outlives every slider that uses it.
    Look look;

    void setUpKnob (juce::Slider& slider, double value, int width = knobSide, int height = knobSide)
    {
        // The look is set on the slider itself, so the paint uses it even without a parent.
        slider.setLookAndFeel (&look);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // No text box, so the knob takes the whole bounds.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setBounds (0, 0, width, height);
    }

    juce::Image paintKnob (juce::Slider& slider, double value, int width = knobSide, int height = knobSide)
    {
        setUpKnob (slider, value, width, height);
        return paintToImage (slider);
    }
};

TEST_F (KnobPaintTest, DimsValueArcAndPointerWhenLockedOrDisabledAndKeepsTheRest)
{
    ParameterSlider reference;
    // An active ParameterSlider at half range gives the body pixels that every dimmed case must
    // still match.
    const auto activeImage = paintKnob (reference, 0.5);
    saveScreenshot (activeImage, "knob-active");

    const struct
    {
        const char* name;
        bool parameterSlider;
        bool locked;
        bool enabled;
        bool parentEnabled;
        bool dimmed;
    } cases[] = {
        { "unlocked parameter slider", true, false, true, true, false },
        { "plain slider", false, false, true, true, false },
        { "locked parameter slider", true, true, true, true, true },
        { "disabled parameter slider", true, false, false, true, true },
        { "disabled plain slider", false, false, false, true, true },
        { "parameter slider in a disabled parent", true, false, true, false, true },
        { "plain slider in a disabled parent", false, false, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A parent with the same look allows the disabled-parent cases; the parent is painted with
        // the slider inside it.
        juce::Component parent;
        parent.setLookAndFeel (&look);
        parent.setBounds (0, 0, knobSide, knobSide);

        ParameterSlider parameterSlider;
        juce::Slider plainSlider;
        // Only one of the two sliders is added and painted; locking the parameter slider matters
        // only when it is the one shown.
        auto& slider = c.parameterSlider ? static_cast<juce::Slider&> (parameterSlider) : plainSlider;
        setUpKnob (slider, 0.5);
        parameterSlider.setLocked (c.locked);
        slider.setEnabled (c.enabled);
        parent.addAndMakeVisible (slider);
        parent.setEnabled (c.parentEnabled);

        const auto image = paintToImage (parent);
        // Dimmed cases paint the value arc and the pointer in the muted text colour, while the
        // track and the body stay as they are when active.
        EXPECT_TRUE (hasColour (image, valueArcProbe, c.dimmed ? palette::mutedText : palette::accent));
        EXPECT_TRUE (hasColour (image, pointerProbe, c.dimmed ? palette::mutedText : palette::text));
        EXPECT_TRUE (hasColour (image, trackOnlyProbe, palette::outline));
        EXPECT_EQ (image.getPixelAt (bodyProbe.x, bodyProbe.y), activeImage.getPixelAt (bodyProbe.x, bodyProbe.y));

        if (c.locked)
            saveScreenshot (image, "knob-locked");

        // Both are handed back to the default look before they are destroyed at the end of the
        // iteration.
        parent.setLookAndFeel (nullptr);
        slider.setLookAndFeel (nullptr);
    }
}

TEST_F (KnobPaintTest, BodyRunsFromTheBrightenedControlColourDownToTheBackground)
{
    ParameterSlider slider;
    const auto image = paintKnob (slider, 0.5);

    // The body's diameter is 44 px around the centre (30.5, 30.5), its gradient runs from row 8.5
    // to row 52.5; column 36 stays clear of the pointer and the outline.
    const auto top = image.getPixelAt (36, 12);
    const auto bottom = image.getPixelAt (36, 49);
    EXPECT_GT (top.getPerceivedBrightness(), bottom.getPerceivedBrightness());
    // The bottom must be within 0.05 brightness of the background, and the top within 0.05 of the
    // control colour brightened by 0.24.
    EXPECT_LT (std::abs (bottom.getBrightness() - palette::background.getBrightness()), 0.05f);
    EXPECT_LT (std::abs (top.getBrightness() - palette::control.brighter (0.24f).getBrightness()), 0.05f);
    slider.setLookAndFeel (nullptr);
}

TEST_F (KnobPaintTest, AtTheMinimumThereIsNoValueArcAndThePointerRestsAtTheStart)
{
    ParameterSlider slider;
    const auto image = paintKnob (slider, 0.0);

    // At the minimum the value arc is empty, so no pixel anywhere is in the accent colour and the
    // 9 o'clock probe shows the bare track.
    EXPECT_FALSE (anyPixelIs (image, palette::accent));
    EXPECT_TRUE (hasColour (image, valueArcProbe, palette::outline));

    // Three quarters along the pointer toward the start angle, lower left of the centre.
    const auto alongPointer = image.getPixelAt (21, 42);
    EXPECT_GT (alongPointer.getPerceivedBrightness(), 0.7f) << alongPointer.toDisplayString (true);
    EXPECT_LT (image.getPixelAt (pointerProbe.x, pointerProbe.y).getPerceivedBrightness(), 0.3f);
    slider.setLookAndFeel (nullptr);
}

TEST_F (KnobPaintTest, DrawsNothingWhenTheSmallerSideIsSevenPixelsOrLess)
{
    const struct
    {
        int width, height;
        bool drawn;
    } cases[] = {
        { 7, 40, false },
        { 40, 7, false },
        { 3, 3, false },
        { 8, 40, true },
        // The body's diameter and the pointer's length are at or below 0 here: still no harm.
        { 15, 15, true },
        { 21, 21, true },
    };

    // A smaller side of 7 or less leaves the image blank; from 8 up something is drawn, whatever
    // the other side.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        ParameterSlider slider;
        const auto image = paintKnob (slider, 0.5, c.width, c.height);
        EXPECT_EQ (! isBlank (image), c.drawn);
        slider.setLookAndFeel (nullptr);
    }
}

TEST_F (KnobPaintTest, NonFinitePositionShowsTrackAndBodyButNoValue)
{
    for (const auto position : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity() })
    {
        // Passing the position straight to drawRotarySlider lets a non-finite value reach the
        // drawing, with the plain slider only supplying the component.
        SCOPED_TRACE (position);
        juce::Slider slider;
        juce::Image image (juce::Image::ARGB, knobSide, knobSide, true);
        {
            juce::Graphics g (image);
            look.drawRotarySlider (g, 0, 0, knobSide, knobSide, position, startAngle, endAngle, slider);
        }

        // Both probes show the track; no accent means no value arc, and no text colour means no
        // pointer.
        EXPECT_TRUE (hasColour (image, valueArcProbe, palette::outline));
        EXPECT_TRUE (hasColour (image, trackOnlyProbe, palette::outline));
        EXPECT_FALSE (anyPixelIs (image, palette::accent));
        EXPECT_FALSE (anyPixelIs (image, palette::text));
    }
}

} // namespace
} // namespace partiva::test
