#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace partiva
{

// Splits formula-script text into coloured tokens for the script editor and the help pages.
class ScriptTokeniser : public juce::CodeTokeniser
{
public:
    // Indices into the types of the default colour scheme.
    enum TokenType
    {
        textToken = 0,
        commentToken,
        keywordToken,
        numberToken,
        nameToken,
        punctuationToken
    };

    int readNextToken (juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};

} // namespace partiva
