#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace partiva
{

// Moves a parameter to a normalised value as one change gesture, which the host records as one
// edit. A move of less than 1e-6 is left out, so that setting a parameter to what it already
// holds sends the host nothing.
void moveParameterWithGesture (juce::RangedAudioParameter& parameter, float normalised);

} // namespace partiva
