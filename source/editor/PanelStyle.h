#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace partiva
{

// A caption in the interface font at the given height, in the given colour, without a border.
void styleLabel (juce::Label& label, const juce::String& text, juce::Colour colour, float height);

// One rounded panel, its outline kept on the pixel grid inside the area.
void drawPanel (juce::Graphics& g, juce::Rectangle<int> area);

// The highlight behind selected text, in the script views and the help pages.
juce::Colour textSelectionColour();

// Palette colours for a text editor that shows no outline, focused or not.
void styleTextEditor (juce::TextEditor& editor);

} // namespace partiva
