/*
 * Fills the scroll bar's strip with the background, then lets JUCE paint only to the left of it.
 */
#include "ScriptCodeEditor.h"

namespace partiva
{

void ScriptCodeEditor::paint (juce::Graphics& g)
{
    auto textArea = getLocalBounds();
    const auto barStrip = textArea.removeFromRight (getScrollbarThickness());

    g.setColour (findColour (backgroundColourId));
    g.fillRect (barStrip);

    g.reduceClipRegion (textArea);
    juce::CodeEditorComponent::paint (g);
}

} // namespace partiva
