#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace partiva
{

// JUCE's code editor, keeping the strip of its vertical scroll bar free of text. JUCE repaints a
// changed line only up to where that bar stands, also while the bar is hidden, but then draws
// the text on into the strip: what it drew there stayed on screen after the line changed (after
// a preset load or typing over a selection while scrolled sideways). The columns JUCE counts as
// visible already leave the bar's width out.
class ScriptCodeEditor : public juce::CodeEditorComponent
{
public:
    using juce::CodeEditorComponent::CodeEditorComponent;
    ~ScriptCodeEditor() override = default;

    void paint (juce::Graphics& g) override;
};

} // namespace partiva
