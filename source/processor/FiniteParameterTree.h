#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace partiva
{

// Keeps every "value" of the parameter tree a finite number, as the parameter would make it: a NaN
// becomes the default, an infinity the end of the range. The parameters snap a NaN themselves, but
// a NaN written into the tree for a parameter already at its default changes no parameter, so
// JUCE never writes the tree back, and the state writer would meet the NaN.
class FiniteParameterTree : private juce::ValueTree::Listener
{
public:
    explicit FiniteParameterTree (juce::AudioProcessorValueTreeState& parameters);
    ~FiniteParameterTree() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& entry, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& tree, juce::ValueTree& entry) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    void mend (juce::ValueTree entry);

    juce::AudioProcessorValueTreeState& parameters;

    JUCE_DECLARE_NON_COPYABLE (FiniteParameterTree)
};

} // namespace partiva
