#include "WaveformTestSupport.h"
#include "engine/Waveform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace partiva
{
namespace
{
WaveformCycle constantCycle (float value)
{
    WaveformCycle cycle {};
    cycle.fill (value);
    return cycle;
}

// The anchors a fit must produce when it picks exactly the listed sample indices,
// plus the end anchor at x = 1.
std::vector<WaveformPoint> anchorsAt (const std::vector<int>& indices, const WaveformCycle& samples, float endValue)
{
    std::vector<WaveformPoint> anchors;
    for (const int j : indices)
        anchors.push_back ({ static_cast<float> (j) / 256.0f, samples[j] });
    anchors.push_back ({ 1.0f, endValue });
    return anchors;
}

} // namespace

//==============================================================================
TEST (WaveformFit, ConstantWaveformNeedsOnlyTheEndAnchors)
{
    for (const float value : { 0.0f, 0.5f, -1.0f })
    {
        for (const float tolerance : { 0.0125f, 0.0f })
        {
            auto waveform = freehandWaveform (constantCycle (value));
            // Stale anchors from an earlier fit must all be replaced.
            waveform.pointCount = maxWaveformPoints;
            waveform.points.fill ({ 0.25f, 0.25f });

            fitWaveformPoints (waveform, false, tolerance);
            expectAnchors (waveform, { { 0.0f, value }, { 1.0f, value } });
        }
    }
}

TEST (WaveformFit, EndAtStartRepeatsTheFirstSample)
{
    // A rising ramp whose last sample differs from the first.
    WaveformCycle ramp {};
    for (int j = 0; j < waveformSize; ++j)
        ramp[j] = static_cast<float> (j) / 128.0f - 1.0f;

    auto open = freehandWaveform (ramp);
    fitWaveformPoints (open, false, 0.0125f);
    expectAnchors (open, { { 0.0f, -1.0f }, { 1.0f, ramp[255] } });

    // Closed, the ramp has to come back down after its last sample.
    auto closed = freehandWaveform (ramp);
    fitWaveformPoints (closed, true, 0.0125f);
    expectAnchors (closed, anchorsAt ({ 0, 255 }, ramp, -1.0f));
}

TEST (WaveformFit, OnlyErrorsAboveTheToleranceAddAnchors)
{
    auto samples = constantCycle (0.0f);
    samples[128] = 0.25f;

    auto atTolerance = freehandWaveform (samples);
    fitWaveformPoints (atTolerance, false, 0.25f);
    expectAnchors (atTolerance, { { 0.0f, 0.0f }, { 1.0f, 0.0f } });

    // Just below it the peak is added; its neighbours then stay within the tolerance.
    auto belowTolerance = freehandWaveform (samples);
    fitWaveformPoints (belowTolerance, false, 0.2499f);
    expectAnchors (belowTolerance, { { 0.0f, 0.0f }, { 0.5f, 0.25f }, { 1.0f, 0.0f } });
}

TEST (WaveformFit, PolylineFollowsTheSamplesWithinTheTolerance)
{
    struct Case
    {
        const char* name;
        float tolerance;
        bool endAtStart;
        float (*shape) (double x);
    };

    const Case cases[] = {
        { "sine", 0.0125f, false, [] (double x) { return (float) std::sin (twoPi * x); } },
        { "two partials", 0.0125f, true,
          [] (double x) { return (float) (0.6 * std::sin (twoPi * x) + 0.3 * std::cos (3.0 * twoPi * x)); } },
        { "soft pulse", 0.001f, false, [] (double x) { return (float) (x < 0.5 ? 4.0 * x * (1.0 - 2.0 * x) : 0.0); } },
        { "skewed ramp", 0.001f, true, [] (double x) { return (float) (x < 0.8 ? x * 1.25 - 0.5 : 0.5 - (x - 0.8) * 5.0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        WaveformCycle samples {};
        for (int j = 0; j < waveformSize; ++j)
            samples[j] = c.shape (j / 256.0);

        auto waveform = freehandWaveform (samples);
        waveform.mode = WaveformMode::points;
        fitWaveformPoints (waveform, c.endAtStart, c.tolerance);
        ASSERT_LT (waveform.pointCount, maxWaveformPoints);

        // Anchors sit on sample positions, carry those samples and rise strictly.
        const int last = waveform.pointCount - 1;
        EXPECT_EQ (waveform.points[0].x, 0.0f);
        EXPECT_EQ (waveform.points[0].y, samples[0]);
        EXPECT_EQ (waveform.points[last].x, 1.0f);
        EXPECT_EQ (waveform.points[last].y, c.endAtStart ? samples[0] : samples[255]);
        for (int i = 1; i < last; ++i)
        {
            const float position = waveform.points[i].x * 256.0f;
            ASSERT_EQ (position, std::floor (position)) << "anchor " << i;
            EXPECT_GT (waveform.points[i].x, waveform.points[i - 1].x) << "anchor " << i;
            EXPECT_EQ (waveform.points[i].y, samples[(int) position]) << "anchor " << i;
        }

        WaveformCycle cycle {};
        renderWaveformPoints (waveform, cycle);
        for (int j = 0; j < waveformSize; ++j)
            EXPECT_LE (std::fabs (cycle[j] - samples[j]), c.tolerance) << j;
    }
}

//==============================================================================
TEST (WaveformFit, StopsAtSixtyFourAnchorsAndPrefersTheLowestTiedSample)
{
    // Every sample is a corner. Whenever the last segment runs flat at -1, all the +1
    // samples in it are tied; taking the lowest each time walks the fit along the cycle.
    WaveformCycle comb {};
    for (int j = 0; j < waveformSize; ++j)
        comb[j] = j % 2 == 0 ? 1.0f : -1.0f;

    auto waveform = freehandWaveform (comb);
    fitWaveformPoints (waveform, false, 0.0125f);

    std::vector<int> picked;
    for (int j = 0; j <= 62; ++j)
        picked.push_back (j);
    expectAnchors (waveform, anchorsAt (picked, comb, comb[255]));
}

TEST (WaveformFit, TiesBetweenSegmentsGoToTheEarliestWhenTheCapDecides)
{
    // Twenty unit spikes take three anchors each (the spike and both neighbours), which
    // leaves room for two of three half-height spikes. All three end up alone in flat
    // segments with exactly the same error, so the earliest two segments win.
    auto samples = constantCycle (0.0f);
    std::vector<int> spikes;
    for (int i = 0; i < 20; ++i)
    {
        spikes.push_back (6 + 12 * i);
        samples[6 + 12 * i] = 1.0f;
    }
    for (const int j : { 12, 120, 240 })
        samples[j] = 0.5f;

    auto waveform = freehandWaveform (samples);
    fitWaveformPoints (waveform, false, 0.0125f);

    std::vector<int> picked { 0 };
    for (const int spike : spikes)
    {
        for (const int j : { spike - 1, spike, spike + 1 })
            picked.push_back (j);
        if (spike == 6)
            picked.push_back (12);
        if (spike == 114)
            picked.push_back (120);
    }
    expectAnchors (waveform, anchorsAt (picked, samples, 0.0f));
}

} // namespace partiva
