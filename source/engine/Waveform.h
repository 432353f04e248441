#pragma once

#include <array>
#include <cstdint>

namespace partiva
{

enum class WaveformMode : std::int32_t
{
    freehand = 0,
    points = 1
};

enum class WaveformShape : std::int32_t
{
    sine = 0,
    triangle = 1,
    saw = 2,
    square = 3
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

void setWaveformShape (Waveform& waveform, int shape);
void setWaveformMode (Waveform& waveform, int mode);
void fitWaveformPoints (Waveform& waveform, bool endAtStart, float tolerance);
void renderWaveformPoints (const Waveform& waveform, WaveformCycle& output);
void smoothWaveform (Waveform& waveform, int passes);

} // namespace partiva
