/*
 * Builds the editor's look-and-feel from JUCE's V4 scheme. The constructor maps JUCE colour IDs
 * onto palette colours. drawRotarySlider draws each knob as a track arc, a value arc, a gradient
 * body and a pointer, using the shared helpers strokeArc and isActive. createAlertWindow builds
 * the usual V4 alert, then moves it into the owning editor, centred over the component it belongs
 * to.
 */
#include "Look.h"

#include "Palette.h"
#include "ParameterSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace partiva
{
namespace
{
// Knob geometry, in pixels unless stated.
constexpr int knobMargin = 7;               // taken off the smaller side to give the arc's diameter
constexpr float arcThickness = 2.4f;
constexpr float bodyInset = 10.0f;          // the body's diameter is the arc's less this
constexpr float bodyOutlineThickness = 1.0f;
constexpr float bodyHighlight = 0.24f;      // brightening of the gradient's top colour
constexpr float pointerInset = 7.0f;        // the pointer's tip lies this far inside the arc
constexpr float pointerStart = 0.48f;       // proportion of the way from the centre to the tip
constexpr float pointerThickness = 1.7f;

// The track and the value arc both go through here, so they share thickness and rounded ends and
// the value arc lies exactly over the track.
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float fromAngle, float toAngle, juce::Colour colour)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, fromAngle, toAngle, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A slider counts as active only when it is enabled and is not a locked ParameterSlider. Any other
// Slider subclass is judged on isEnabled alone.
bool isActive (const juce::Slider& slider)
{
    const auto* parameterSlider = dynamic_cast<const ParameterSlider*> (&slider);
    return slider.isEnabled() && ! (parameterSlider != nullptr && parameterSlider->locked);
}
} // namespace

Look::Look()
{
    setColour (juce::TextButton::buttonColourId, palette::control);
    setColour (juce::TextButton::buttonOnColourId, palette::accent);
    setColour (juce::TextButton::textColourOffId, palette::text);
    setColour (juce::TextButton::textColourOnId, palette::background);
    setColour (juce::Slider::trackColourId, palette::accent);
    setColour (juce::Slider::backgroundColourId, palette::outline);
    setColour (juce::Slider::thumbColourId, palette::text);
    setColour (juce::Slider::textBoxTextColourId, palette::text);
    setColour (juce::Slider::textBoxBackgroundColourId, palette::background);
    setColour (juce::Slider::textBoxOutlineColourId, palette::outline);
    setColour (juce::TextEditor::backgroundColourId, palette::background);
    setColour (juce::TextEditor::textColourId, palette::text);
    setColour (juce::TextEditor::outlineColourId, palette::outline);
    setColour (juce::TextEditor::focusedOutlineColourId, palette::accent);
    setColour (juce::ComboBox::backgroundColourId, palette::control);
    setColour (juce::ComboBox::outlineColourId, palette::outline);
    setColour (juce::ComboBox::textColourId, palette::text);
    setColour (juce::ComboBox::arrowColourId, palette::mutedText);
    setColour (juce::PopupMenu::backgroundColourId, palette::panel);
    setColour (juce::PopupMenu::textColourId, palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::accent);
    setColour (juce::PopupMenu::highlightedTextColourId, palette::background);
    setColour (juce::CaretComponent::caretColourId, palette::accent);
}

void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                   float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Worked example: a 60 x 50 area gives size 43 and radius 21.5, a body diameter of 33 and a
    // pointer length of 14.5. If the smaller side is 7 px or less, nothing is drawn.
    const auto size = (float) (juce::jmin (width, height) - knobMargin);
    if (size <= 0.0f)
        return;

    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    const auto radius = size * 0.5f;
    const auto active = isActive (slider);
    const auto valueColour = active ? palette::accent : palette::mutedText;

    strokeArc (g, cx, cy, radius, rotaryStartAngle, rotaryEndAngle, palette::outline);

    // Linear between the two rotary angles: a sliderPos of 0.5 lands halfway between the start and
    // end angles.
    const auto toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // A slider can hold a NaN value; JUCE's renderer crashes on non-finite coordinates, so such
    // a knob shows no value at all rather than an invented one.
    const auto showsValue = std::isfinite (toAngle);

    // The value arc is drawn only past the start angle, so a knob at its minimum gets no
    // zero-length arc and shows just the track.
    if (showsValue && toAngle > rotaryStartAngle)
        strokeArc (g, cx, cy, radius, rotaryStartAngle, toAngle, valueColour);

    const auto diameter = size - bodyInset;
    const juce::Rectangle<float> body (cx - diameter * 0.5f, cy - diameter * 0.5f, diameter, diameter);
    // Lit from above: the gradient runs from a brightened control colour at the body's top edge to
    // the background colour at its bottom edge.
    g.setGradientFill (juce::ColourGradient (palette::control.brighter (bodyHighlight), cx, cy - diameter * 0.5f,
                                             palette::background, cx, cy + diameter * 0.5f, false));
    g.fillEllipse (body);
    g.setColour (palette::outline);
    g.drawEllipse (body, bodyOutlineThickness);

    // A NaN knob still shows its track and body; only the pointer is left out.
    if (! showsValue)
        return;

    const auto length = radius - pointerInset;
    // Angles run clockwise from twelve o'clock. Screen y grows downward, so the y offset is
    // subtracted: an angle of 0 puts the tip straight above the centre.
    const auto tipX = cx + std::sin (toAngle) * length;
    const auto tipY = cy - std::cos (toAngle) * length;
    g.setColour (active ? palette::text : palette::mutedText);
    g.drawLine (cx + pointerStart * (tipX - cx), cy + pointerStart * (tipY - cy), tipX, tipY, pointerThickness);
}

juce::AlertWindow* Look::createAlertWindow (const juce::String& title, const juce::String& message,
                                        const juce::String& button1, const juce::String& button2,
                                        const juce::String& button3, juce::MessageBoxIconType iconType,
                                        int numButtons, juce::Component* associatedComponent)
{
    auto* alert = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                                     associatedComponent);

    // The editor is either the associated component itself or its nearest AudioProcessorEditor
    // ancestor. With neither, the alert is returned unchanged as a window of its own.
    auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (associatedComponent);
    if (editor == nullptr && associatedComponent != nullptr)
        editor = associatedComponent->findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (alert != nullptr && editor != nullptr)
    {
        // The alert is added as a hidden child; it becomes visible only when shown.
        editor->addChildComponent (alert);
        // The associated component's bounds, mapped into editor coordinates. The alert is centred
        // on them, then constrained so it stays within the editor's bounds.
        const auto over = editor->getLocalArea (associatedComponent, associatedComponent->getLocalBounds());
        alert->setBounds (alert->getBounds().withCentre (over.getCentre()).constrainedWithin (editor->getLocalBounds()));
    }

    return alert;
}

} // namespace partiva
