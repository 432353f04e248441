#pragma once

#include <cstdint>

namespace partiva
{

// The standard shapes a waveform can be set to, by number.
enum class WaveformShape : std::int32_t
{
    sine = 0,
    triangle = 1,
    saw = 2,
    square = 3
};

// What waveforms A and B are wherever nothing names their shapes: a new processor, a state
// without usable waves, a preset script without a "# waveforms:" header.
constexpr WaveformShape defaultShapeA = WaveformShape::sine;
constexpr WaveformShape defaultShapeB = WaveformShape::triangle;

} // namespace partiva
