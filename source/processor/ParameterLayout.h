#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace partiva
{

// The type of the parameter tree's value tree: "Parameters".
extern const juce::Identifier parametersType;

// The 374 host parameters, built from parameterInfos.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int index, int layer);

// The host identifier of a parameter kind; per-layer kinds take the 0-based layer.
juce::String parameterId (int index, int layer);

} // namespace partiva
