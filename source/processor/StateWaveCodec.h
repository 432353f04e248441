#pragma once

#include "engine/Waveform.h"

#include <juce_core/juce_core.h>

namespace partiva
{

// The "data" text of a "Wave" element: the 256 samples, the point count and the anchors in use,
// little-endian, in JUCE's base-64 text form. decodeWave (Processor.h) reads it back.
juce::String encodeWaveData (const Waveform& waveform);

} // namespace partiva
