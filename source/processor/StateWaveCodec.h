#pragma once

#include "engine/Waveform.h"

#include <juce_core/juce_core.h>

namespace partiva
{

// The "data" text of a "Wave" element: the 256 samples, the point count and the anchors in use,
// little-endian, in JUCE's base-64 text form.
juce::String encodeWaveData (const Waveform& waveform);

// Whether the two waveforms give the same "Wave" element (the same mode and the same bytes).
bool writeSameWave (const Waveform& a, const Waveform& b) noexcept;

// Reads a "Wave" element back into waveform; false (waveform untouched) for an unusable one.
bool decodeWave (const juce::XmlElement& element, Waveform& waveform);

} // namespace partiva
