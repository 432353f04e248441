#pragma once

#include "common/WaveformShape.h"

#include <array>
#include <cstdint>

namespace partiva
{

enum class WaveformMode : std::int32_t
{
    freehand = 0,
    points = 1
};

constexpr int waveformSize = 256;
constexpr int maxWaveformPoints = 64;

struct WaveformPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

// One single-cycle shape. In points mode with two or more anchors the anchors are
// authoritative; otherwise the samples are.
struct Waveform
{
    WaveformMode mode = WaveformMode::freehand;
    std::array<float, waveformSize> samples {};
    std::array<WaveformPoint, maxWaveformPoints> points {};
    std::int32_t pointCount = 0;
};

using WaveformCycle = std::array<float, waveformSize>;

// The cycle position of sample index (index / 256), computed the one way every
// waveform operation uses so that anchors and samples line up exactly.
inline float waveformPosition (int index) noexcept
{
    return static_cast<float> (index) * 0.00390625f;
}

// Fills the samples with a WaveformShape (other values leave them); refits in points mode.
void setWaveformShape (Waveform& waveform, int shape);

// Switches between freehand and points; the current mode changes nothing. Leaving points
// mode freezes the anchors' polyline into the samples.
void setWaveformMode (Waveform& waveform, int mode);

// Replaces the anchors by a greedy polyline fit of the samples (at most 64 anchors, each
// on a sample position). endAtStart makes the last anchor repeat the first sample.
void fitWaveformPoints (Waveform& waveform, bool endAtStart, float tolerance);

// Writes the cycle as it sounds: the anchors' polyline in points mode with two or more
// anchors, otherwise the samples.
void renderWaveformPoints (const Waveform& waveform, WaveformCycle& output);

// Smooths the rendered cycle with a wrapping 1-4-6-4-1 kernel; refits in points mode.
void smoothWaveform (Waveform& waveform, int passes);

// Freehand waveforms A and B of the given WaveformShape numbers.
std::array<Waveform, 2> shapedWaveforms (int shapeA, int shapeB);

// A and B of the default shapes.
std::array<Waveform, 2> defaultWaveforms();

} // namespace partiva
