#include "PanelStyle.h"

#include "Fonts.h"
#include "Palette.h"

namespace partiva
{
namespace
{
constexpr float panelCornerSize = 10.0f;
constexpr float panelOutlineThickness = 1.0f;
constexpr float selectionAlpha = 0.25f;
} // namespace

juce::Colour textSelectionColour()
{
    return palette::secondaryAccent.withAlpha (selectionAlpha);
}

void styleLabel (juce::Label& label, const juce::String& text, juce::Colour colour, float height)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (uiFont (height));
    label.setBorderSize (juce::BorderSize<int> (0));
}

void drawPanel (juce::Graphics& g, juce::Rectangle<int> area)
{
    // A repaint elsewhere in the window need not build the outline's stroke.
    if (! g.clipRegionIntersects (area))
        return;

    // Half a pixel in from every side puts the 1 px outline on whole pixels; JUCE keeps the
    // reduced width and height at 0 or above.
    const auto bounds = area.toFloat().reduced (0.5f);
    g.setColour (palette::panel);
    g.fillRoundedRectangle (bounds, panelCornerSize);
    g.setColour (palette::outline);
    g.drawRoundedRectangle (bounds, panelCornerSize, panelOutlineThickness);
}

void styleTextEditor (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, palette::background);
    editor.setColour (juce::TextEditor::textColourId, palette::text);
    editor.setColour (juce::TextEditor::highlightColourId, textSelectionColour());
    editor.setColour (juce::TextEditor::highlightedTextColourId, palette::text);
    editor.setColour (juce::TextEditor::outlineColourId, palette::background);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, palette::background);
}

} // namespace partiva
