#pragma once

#include "engine/Waveform.h"

#include <gtest/gtest.h>

#include <vector>

namespace partiva
{

// One cycle in radians, for the test cycles built from sines.
constexpr double twoPi = 6.283185307179586;

// A freehand waveform of these samples.
inline Waveform freehandWaveform (const WaveformCycle& samples)
{
    Waveform waveform;
    waveform.samples = samples;
    return waveform;
}

// The waveform holds exactly these anchors, compared bit for bit.
inline void expectAnchors (const Waveform& waveform, const std::vector<WaveformPoint>& expected)
{
    ASSERT_EQ (waveform.pointCount, static_cast<int> (expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (waveform.points[i].x, expected[i].x) << "anchor " << i;
        EXPECT_EQ (waveform.points[i].y, expected[i].y) << "anchor " << i;
    }
}

} // namespace partiva
