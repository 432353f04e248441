/*
 * Checks the waveform operations on a `Waveform`, which holds a 256-sample cycle, a mode and a
 * list of anchors. The tests establish these rules: `setWaveformShape` writes shape samples and,
 * in points mode, refits anchors from them. Switching to freehand renders the anchor polyline into
 * the samples. Switching to points fits the samples open, so the end anchor copies the last
 * sample. `smoothWaveform` in points mode renders the anchors, smooths, then refits closed with a
 * tighter tolerance. Rendering interpolates anchors linearly, and each fit is checked bit for bit
 * against expected anchors.
 */
#include "WaveformTestSupport.h"
#include "engine/Waveform.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace partiva
{
namespace
{
// The shape and mode setters take plain ints, so the tests keep int codes; this also lets them
// pass codes outside the enums, such as 4 and -1.
constexpr int sine = static_cast<int> (WaveformShape::sine);
constexpr int triangle = static_cast<int> (WaveformShape::triangle);
constexpr int saw = static_cast<int> (WaveformShape::saw);
constexpr int square = static_cast<int> (WaveformShape::square);
constexpr int freehand = static_cast<int> (WaveformMode::freehand);
constexpr int pointsMode = static_cast<int> (WaveformMode::points);

// The mode is set before the shape because `setWaveformShape` refits anchors only when it already
// sees points mode.
Waveform makeShape (int shape, WaveformMode mode)
{
    Waveform waveform;
    waveform.mode = mode;
    setWaveformShape (waveform, shape);
    return waveform;
}

// Places the anchors as given, with no fit, and leaves the samples at their defaults. There must
// be no more anchors than `points` holds; an empty list gives `pointCount` 0.
Waveform withAnchors (std::vector<WaveformPoint> anchors, WaveformMode mode = WaveformMode::points)
{
    Waveform waveform;
    waveform.mode = mode;
    waveform.pointCount = static_cast<std::int32_t> (anchors.size());
    for (size_t i = 0; i < anchors.size(); ++i)
        waveform.points[i] = anchors[i];
    return waveform;
}

// Anchors are compared with exact float equality. The count check is an ASSERT so that a short
// list stops the test before indexing past it.
void expectSameAnchors (const Waveform& actual, const Waveform& expected)
{
    ASSERT_EQ (actual.pointCount, expected.pointCount);
    for (int i = 0; i < expected.pointCount; ++i)
    {
        EXPECT_EQ (actual.points[i].x, expected.points[i].x) << "anchor " << i;
        EXPECT_EQ (actual.points[i].y, expected.points[i].y) << "anchor " << i;
    }
}

WaveformCycle rendered (const Waveform& waveform)
{
    WaveformCycle cycle {};
    renderWaveformPoints (waveform, cycle);
    return cycle;
}

// A sawtooth of period 17 running from -0.4 to 0.4 in steps of 0.05. Since 17 does not divide 256,
// the cycle wraps mid-ramp; the tests use it as sample content that the operation under test must
// leave alone or replace.
WaveformCycle rampSamples()
{
    WaveformCycle cycle {};
    for (int j = 0; j < waveformSize; ++j)
        cycle[j] = static_cast<float> (j % 17) * 0.05f - 0.4f;
    return cycle;
}
} // namespace

//==============================================================================
struct ShapeSample
{
    int shape;
    // Sample position in the 256-sample cycle, 0 to 255.
    int index;
    float expected;
};

TEST (WaveformShape, FreehandSamplesHoldTheShapeValues)
{
    // The shapes step in powers of two, so exact equality holds. The triangle moves 1/64 per
    // sample, so sample 255 is -1 + 1/64 = -0.984375. The saw moves 1/128, so sample 255 is -1 +
    // 255/128 = 0.9921875.
    const ShapeSample cases[] = {
        { triangle, 0, -1.0f }, { triangle, 64, 0.0f }, { triangle, 128, 1.0f }, { triangle, 192, 0.0f },
        { triangle, 255, -0.984375f },
        { saw, 0, -1.0f }, { saw, 64, -0.5f }, { saw, 128, 0.0f }, { saw, 255, 0.9921875f },
        { square, 0, 1.0f }, { square, 127, 1.0f }, { square, 128, -1.0f }, { square, 255, -1.0f },
        { sine, 0, 0.0f }, { sine, 64, std::sin (0.25f * 6.2831855f) }, { sine, 192, std::sin (0.75f * 6.2831855f) },
    };

    for (const auto& c : cases)
    {
        const auto waveform = makeShape (c.shape, WaveformMode::freehand);
        EXPECT_EQ (waveform.samples[c.index], c.expected) << "shape " << c.shape << " sample " << c.index;
    }
}

TEST (WaveformShape, SineUsesTheFloatFormOverTheWholeCycle)
{
    const auto waveform = makeShape (sine, WaveformMode::freehand);

    // 0.00390625 is 1/256, so the phase is built in float and the expected values must match that
    // exact float expression.
    for (int j = 0; j < waveformSize; ++j)
        EXPECT_EQ (waveform.samples[j], std::sin (static_cast<float> (j) * 0.00390625f * 6.2831855f)) << j;

    // The float value of 2π makes sample 64 only approximately 1.
    EXPECT_NEAR (waveform.samples[64], 1.0f, 1.0e-6f);
}

TEST (WaveformShape, SquareSwitchesBetweenSamples127And128)
{
    const auto waveform = makeShape (square, WaveformMode::freehand);

    for (int j = 0; j < waveformSize; ++j)
        EXPECT_EQ (waveform.samples[j], j < 128 ? 1.0f : -1.0f) << j;
}

TEST (WaveformShape, FreehandLeavesModeAndAnchorsAlone)
{
    auto waveform = withAnchors ({ { 0.0f, 0.2f }, { 0.5f, -0.3f }, { 1.0f, 0.1f } }, WaveformMode::freehand);
    // In freehand mode a shape change touches only the samples; the stale anchors survive.
    setWaveformShape (waveform, saw);

    EXPECT_EQ (waveform.mode, WaveformMode::freehand);
    expectAnchors (waveform, { { 0.0f, 0.2f }, { 0.5f, -0.3f }, { 1.0f, 0.1f } });
}

TEST (WaveformShape, PointsModeFitsTheShapesAnchorsExactly)
{
    struct Case
    {
        int shape;
        std::vector<WaveformPoint> anchors;
    };

    // The square jumps between samples 127 and 128, so it needs an anchor on each side of the
    // jump. The saw is one straight line from sample 0 to 255 and needs only its two ends. The
    // triangle's open fit ends with a flat segment from 255/256 to 1 at the value of sample 255.
    const Case cases[] = {
        { square, { { 0.0f, 1.0f }, { 127.0f / 256.0f, 1.0f }, { 0.5f, -1.0f }, { 1.0f, -1.0f } } },
        { saw, { { 0.0f, -1.0f }, { 1.0f, 0.9921875f } } },
        { triangle, { { 0.0f, -1.0f }, { 0.5f, 1.0f }, { 255.0f / 256.0f, -0.984375f }, { 1.0f, -0.984375f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        const auto waveform = makeShape (c.shape, WaveformMode::points);
        EXPECT_EQ (waveform.mode, WaveformMode::points);
        EXPECT_EQ (waveform.samples, makeShape (c.shape, WaveformMode::freehand).samples);
        expectAnchors (waveform, c.anchors);
    }
}

TEST (WaveformShape, PointsModeSineStaysWithinTheShapeTolerance)
{
    const auto waveform = makeShape (sine, WaveformMode::points);
    const auto cycle = rendered (waveform);

    // A sine cannot be drawn by one segment, and it must still fit below the cap.
    EXPECT_GT (waveform.pointCount, 2);
    EXPECT_LT (waveform.pointCount, maxWaveformPoints);
    for (int j = 0; j < waveformSize; ++j)
        EXPECT_LE (std::fabs (cycle[j] - waveform.samples[j]), 0.0125f) << j;
}

// An unknown code writes no samples, but in points mode the refit still runs on whatever samples
// are there. Square samples therefore yield exactly the square's points-mode anchors.
TEST (WaveformShape, UnknownShapeKeepsSamplesButStillRefitsInPointsMode)
{
    for (const int shape : { 4, -1 })
    {
        SCOPED_TRACE (shape);

        auto freehandWave = withAnchors ({ { 0.0f, 0.0f }, { 1.0f, 0.5f } }, WaveformMode::freehand);
        freehandWave.samples = rampSamples();
        setWaveformShape (freehandWave, shape);
        EXPECT_EQ (freehandWave.samples, rampSamples());
        expectAnchors (freehandWave, { { 0.0f, 0.0f }, { 1.0f, 0.5f } });

        // Square samples under stale anchors: the refit must find the square's corners.
        auto pointsWave = withAnchors ({ { 0.0f, 0.0f }, { 1.0f, 0.0f } });
        pointsWave.samples = makeShape (square, WaveformMode::freehand).samples;
        setWaveformShape (pointsWave, shape);
        EXPECT_EQ (pointsWave.samples, makeShape (square, WaveformMode::freehand).samples);
        expectSameAnchors (pointsWave, makeShape (square, WaveformMode::points));
    }
}

//==============================================================================
TEST (WaveformMode, SettingTheCurrentModeChangesNothing)
{
    // Hand-placed anchors that a refit of the samples would not reproduce.
    auto pointsWave = withAnchors ({ { 0.0f, 0.0f }, { 0.25f, 0.9f }, { 1.0f, 0.0f } });
    pointsWave.samples = rampSamples();
    // Setting the mode already in force neither refits nor renders, so hand-placed anchors and
    // unrelated samples both survive.
    setWaveformMode (pointsWave, pointsMode);
    EXPECT_EQ (pointsWave.mode, WaveformMode::points);
    EXPECT_EQ (pointsWave.samples, rampSamples());
    expectAnchors (pointsWave, { { 0.0f, 0.0f }, { 0.25f, 0.9f }, { 1.0f, 0.0f } });

    auto freehandWave = withAnchors ({ { 0.0f, 0.0f }, { 0.25f, 0.9f }, { 1.0f, 0.0f } }, WaveformMode::freehand);
    freehandWave.samples = rampSamples();
    setWaveformMode (freehandWave, freehand);
    EXPECT_EQ (freehandWave.mode, WaveformMode::freehand);
    EXPECT_EQ (freehandWave.samples, rampSamples());
    expectAnchors (freehandWave, { { 0.0f, 0.0f }, { 0.25f, 0.9f }, { 1.0f, 0.0f } });
}

TEST (WaveformMode, SwitchingToPointsFitsTheSamplesWithoutClosingTheCycle)
{
    auto waveform = makeShape (saw, WaveformMode::freehand);
    // The fit is open: the end anchor takes sample 255 (0.9921875) rather than returning to -1, so
    // the straight saw keeps two anchors.
    setWaveformMode (waveform, pointsMode);

    EXPECT_EQ (waveform.mode, WaveformMode::points);
    EXPECT_EQ (waveform.samples, makeShape (saw, WaveformMode::freehand).samples);
    expectAnchors (waveform, { { 0.0f, -1.0f }, { 1.0f, 0.9921875f } });
}

TEST (WaveformMode, SwitchingToFreehandFreezesThePolylineAndKeepsTheAnchors)
{
    const std::vector<WaveformPoint> anchors { { 0.0f, 0.0f }, { 0.25f, 1.0f }, { 0.75f, -1.0f }, { 1.0f, 0.0f } };
    auto waveform = withAnchors (anchors);
    const auto polyline = rendered (waveform);

    // Freehand mode receives the rendered polyline as its samples and keeps the anchors, so
    // switching back can refit from what was drawn.
    setWaveformMode (waveform, freehand);

    EXPECT_EQ (waveform.mode, WaveformMode::freehand);
    EXPECT_EQ (waveform.samples, polyline);
    EXPECT_EQ (waveform.samples[64], 1.0f);
    EXPECT_EQ (waveform.samples[128], 0.0f);
    EXPECT_EQ (waveform.samples[192], -1.0f);
    expectAnchors (waveform, anchors);
}

TEST (WaveformMode, RoundTripThroughFreehandRefitsFromTheFrozenPolyline)
{
    // The copy of the fitted anchors is compared against a round trip made without any edit.
    auto waveform = makeShape (triangle, WaveformMode::points);
    const auto fitted = waveform;

    setWaveformMode (waveform, freehand);
    // Drawing over the kept anchors' samples must be what the next refit sees.
    waveform.samples[128] = 0.5f;
    // The refit reads the edited freehand samples, so an anchor appears at x 0.5 with the drawn
    // value 0.5.
    setWaveformMode (waveform, pointsMode);

    EXPECT_EQ (waveform.mode, WaveformMode::points);
    EXPECT_EQ (waveform.samples[128], 0.5f);
    EXPECT_EQ (waveform.points[0].x, 0.0f);
    EXPECT_EQ (waveform.points[0].y, -1.0f);
    EXPECT_EQ (waveform.points[waveform.pointCount - 1].y, -0.984375f);

    bool hasEditedAnchor = false;
    for (int i = 0; i < waveform.pointCount; ++i)
        hasEditedAnchor = hasEditedAnchor || (waveform.points[i].x == 0.5f && waveform.points[i].y == 0.5f);
    EXPECT_TRUE (hasEditedAnchor);

    // Without an edit the round trip reproduces the anchors.
    auto untouched = fitted;
    setWaveformMode (untouched, freehand);
    setWaveformMode (untouched, pointsMode);
    expectSameAnchors (untouched, fitted);
}

//==============================================================================
TEST (WaveformRender, CopiesTheSamplesUnlessPointsModeHasTwoAnchors)
{
    struct Case
    {
        WaveformMode mode;
        std::vector<WaveformPoint> anchors;
    };

    // Rendering copies the samples in freehand mode, and also in points mode whenever fewer than
    // two anchors exist.
    const Case cases[] = {
        { WaveformMode::freehand, { { 0.0f, 1.0f }, { 1.0f, 1.0f } } },
        { WaveformMode::points, {} },
        { WaveformMode::points, { { 0.0f, 1.0f } } },
    };

    for (const auto& c : cases)
    {
        auto waveform = withAnchors (c.anchors, c.mode);
        waveform.samples = rampSamples();
        EXPECT_EQ (rendered (waveform), rampSamples()) << "anchors " << c.anchors.size();
    }
}

TEST (WaveformRender, PointsModeInterpolatesBetweenAnchors)
{
    auto waveform = withAnchors ({ { 0.0f, 0.0f }, { 0.25f, 1.0f }, { 0.75f, -1.0f }, { 1.0f, 0.0f } });
    waveform.samples = rampSamples(); // ignored in points mode
    const auto cycle = rendered (waveform);

    // Sample 255 lies at x = 255/256 on the segment from (0.75, -1) to (1, 0). That gives (63/256)
    // / 0.25 - 1 = -4/256 = -0.015625.
    const std::pair<int, float> expected[] = {
        { 0, 0.0f }, { 32, 0.5f }, { 64, 1.0f }, { 96, 0.5f }, { 128, 0.0f },
        { 160, -0.5f }, { 192, -1.0f }, { 224, -0.5f }, { 255, -0.015625f },
    };

    for (const auto& [index, value] : expected)
        EXPECT_EQ (cycle[index], value) << index;
}

TEST (WaveformRender, SampleOnAnAnchorComesFromTheSegmentEndingThere)
{
    // (y1 - y0) + y0 rounds away from y1 for these values, so the segment choice shows.
    const float y0 = -0.499f;
    const float y1 = 0.003f;
    // A sample exactly on an anchor's x belongs to the segment ending there, so it takes the value
    // t*(y1-y0)+y0 with t = 1, not y1 itself.
    const float endOfFirstSegment = 1.0f * (y1 - y0) + y0;
    ASSERT_NE (endOfFirstSegment, y1);

    const auto cycle = rendered (withAnchors ({ { 0.0f, y0 }, { 0.5f, y1 }, { 1.0f, 0.2f } }));
    EXPECT_EQ (cycle[0], y0);
    EXPECT_EQ (cycle[128], endOfFirstSegment);
}

TEST (WaveformRender, AnchorsBetweenSamplePositionsPickTheSegmentAroundEachSample)
{
    // An anchor at x = 0.3 lies between samples 76 and 77; a steep segment follows it.
    const float peakX = 0.3f;
    const float dropX = 0.31f;
    // x = 0.3 sits at sample 76.8, so sample 77 already lies on the steep drop. A renderer that
    // picked segments by sample index would miss that drop.
    const auto waveform = withAnchors ({ { 0.0f, 0.0f }, { peakX, 1.0f }, { dropX, -1.0f }, { 1.0f, 0.0f } });
    const auto cycle = rendered (waveform);

    for (int j = 0; j < waveformSize; ++j)
    {
        const double x = j / 256.0;
        double expected;
        if (x <= peakX)
            expected = x / peakX;
        else if (x <= dropX)
            expected = 1.0 - 2.0 * (x - peakX) / (dropX - peakX);
        else
            expected = -1.0 + (x - dropX) / (1.0 - dropX);

        EXPECT_NEAR (cycle[j], expected, 1.0e-5) << j;
    }
}

TEST (WaveformRender, ValuesFollowTheSegmentFormulaBitForBit)
{
    // Off-grid anchors with values that do not round neatly.
    const std::vector<WaveformPoint> anchors {
        { 0.0f, 0.13f }, { 0.071f, -0.77f }, { 0.333f, 0.41f }, { 0.52f, 0.97f }, { 0.8f, -0.29f }, { 1.0f, 0.61f },
    };
    const auto cycle = rendered (withAnchors (anchors));

    for (int j = 0; j < waveformSize; ++j)
    {
        const float x = (float) j * 0.00390625f;
        size_t k = 1;
        // The segment is the first whose end anchor has x at or beyond the sample, matching the
        // rule for samples that land on an anchor.
        while (k + 1 < anchors.size() && x > anchors[k].x)
            ++k;

        const auto& a = anchors[k - 1];
        const auto& b = anchors[k];
        // The expected value is written in the renderer's float order, so even rounding must
        // agree.
        EXPECT_EQ (cycle[j], (x - a.x) / (b.x - a.x) * (b.y - a.y) + a.y) << j;
    }
}

//==============================================================================
TEST (WaveformSmooth, OnePassOverTheSquareRoundsOnlyTheCorners)
{
    auto waveform = makeShape (square, WaveformMode::freehand);
    // The kernel is 1 4 6 4 1 over 16, wrapping round the cycle. Sample 0 sees -1, -1, 1, 1, 1,
    // giving (-5 + 11)/16 = 0.375. Sample 1 sees -1, 1, 1, 1, 1, giving 14/16 = 0.875. Samples two
    // or more away from a jump stay at ±1.
    smoothWaveform (waveform, 1);

    const std::pair<int, float> corners[] = {
        { 0, 0.375f }, { 1, 0.875f }, { 126, 0.875f }, { 127, 0.375f },
        { 128, -0.375f }, { 129, -0.875f }, { 254, -0.875f }, { 255, -0.375f },
    };

    for (int j = 0; j < waveformSize; ++j)
    {
        float expected = j < 128 ? 1.0f : -1.0f;
        for (const auto& [index, value] : corners)
            if (index == j)
                expected = value;

        EXPECT_EQ (waveform.samples[j], expected) << j;
    }

    EXPECT_EQ (waveform.mode, WaveformMode::freehand);
    // Smoothing a freehand waveform creates no anchors.
    EXPECT_EQ (waveform.pointCount, 0);
}

TEST (WaveformSmooth, EveryPassReadsOnlyThePreviousResult)
{
    // One nonzero sample spreads into the binomial weights 1 4 6 4 1 and then into
    // 1 8 28 56 70 56 28 8 1 (over 256) after the second pass.
    Waveform waveform;
    waveform.samples[0] = 1.0f;
    // Had the second pass read samples it had already overwritten, the weights would not be the
    // binomial row of eight.
    smoothWaveform (waveform, 2);

    const float weights[] = { 70.0f, 56.0f, 28.0f, 8.0f, 1.0f };
    for (int d = 0; d < 5; ++d)
    {
        EXPECT_EQ (waveform.samples[d], weights[d] / 256.0f) << d;
        // The index (256 - d) % 256 maps d = 0 back to sample 0, checking the spread leftward
        // across the wrap.
        EXPECT_EQ (waveform.samples[(waveformSize - d) % waveformSize], weights[d] / 256.0f) << -d;
    }
    for (int j = 5; j < waveformSize - 4; ++j)
        EXPECT_EQ (waveform.samples[j], 0.0f) << j;
}

TEST (WaveformSmooth, KernelSumIsFormedLeftToRight)
{
    auto waveform = makeShape (sine, WaveformMode::freehand);
    const auto t = waveform.samples;
    smoothWaveform (waveform, 1);

    for (int j = 0; j < waveformSize; ++j)
    {
        const auto at = [&t, j] (int offset) { return t[(j + offset + waveformSize) % waveformSize]; };
        // The sum is written in the implementation's left-to-right order, so float rounding
        // matches exactly.
        EXPECT_EQ (waveform.samples[j], (at (-2) + 4.0f * at (-1) + 6.0f * at (0) + 4.0f * at (1) + at (2)) * 0.0625f) << j;
    }
}

TEST (WaveformSmooth, NoPassesLeaveAFreehandWaveformAlone)
{
    // Zero and negative pass counts leave a freehand waveform unchanged, anchors included.
    for (const int passes : { 0, -3 })
    {
        auto waveform = withAnchors ({ { 0.0f, 0.5f }, { 1.0f, 0.5f } }, WaveformMode::freehand);
        waveform.samples = rampSamples();
        smoothWaveform (waveform, passes);

        EXPECT_EQ (waveform.samples, rampSamples()) << passes;
        expectAnchors (waveform, { { 0.0f, 0.5f }, { 1.0f, 0.5f } });
    }
}

TEST (WaveformSmooth, NoPassesInPointsModeStillRenderAndRefitClosed)
{
    // The saw's anchors over unrelated samples: the samples become the saw's polyline and
    // the closing refit adds an anchor before the end, which returns to the first sample.
    auto waveform = makeShape (saw, WaveformMode::points);
    const auto polyline = rendered (waveform);
    waveform.samples = rampSamples();

    // Even with no passes, points mode renders the anchors into the samples and refits closed. The
    // saw's end must then return to -1, so an anchor at 255/256 keeps the ramp's top.
    smoothWaveform (waveform, 0);

    EXPECT_EQ (waveform.mode, WaveformMode::points);
    EXPECT_EQ (waveform.samples, polyline);
    expectAnchors (waveform, { { 0.0f, -1.0f }, { 255.0f / 256.0f, polyline[255] }, { 1.0f, -1.0f } });
}

TEST (WaveformSmooth, PointsModeRefitsTightly)
{
    // A bump of 0.004 stays within the shape tolerance but not within the smoothing one.
    const std::vector<WaveformPoint> bump { { 0.0f, 0.0f }, { 0.5f, 0.004f }, { 1.0f, 0.0f } };

    auto smoothed = withAnchors (bump);
    // The smoothing refit keeps the 0.004 bump as an anchor, so its tolerance is below 0.004.
    smoothWaveform (smoothed, 0);
    expectAnchors (smoothed, bump);

    auto switched = withAnchors (bump, WaveformMode::freehand);
    switched.samples = rendered (withAnchors (bump));
    // A mode switch fits with the wider shape tolerance, so the bump is dropped and the open fit
    // ends at sample 255.
    setWaveformMode (switched, pointsMode);
    expectAnchors (switched, { { 0.0f, 0.0f }, { 1.0f, switched.samples[255] } });
}

TEST (WaveformSmooth, PointsModeSmoothsTheAnchorsNotTheStoredSamples)
{
    auto waveform = makeShape (square, WaveformMode::points);
    // The stored samples are cleared to show that points-mode smoothing starts from the rendered
    // anchors instead.
    waveform.samples.fill (0.0f);

    smoothWaveform (waveform, 1);

    EXPECT_EQ (waveform.samples[0], 0.375f);
    EXPECT_EQ (waveform.samples[1], 0.875f);
    EXPECT_EQ (waveform.samples[128], -0.375f);
    // Sample 200 lies far from either jump, so smoothing leaves it at -1.
    EXPECT_EQ (waveform.samples[200], -1.0f);

    // The closing refit ends where the smoothed cycle begins and follows it closely.
    EXPECT_EQ (waveform.points[0].y, 0.375f);
    EXPECT_EQ (waveform.points[waveform.pointCount - 1].x, 1.0f);
    EXPECT_EQ (waveform.points[waveform.pointCount - 1].y, 0.375f);
    const auto cycle = rendered (waveform);
    for (int j = 0; j < waveformSize; ++j)
        EXPECT_LE (std::fabs (cycle[j] - waveform.samples[j]), 0.001f) << j;
}

//==============================================================================
TEST (WaveformOperations, AllocateNothing)
{
    // The waveform and cycle are built before the counter, so only the operations themselves are
    // counted.
    if (! test::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is unavailable in this build";

    Waveform waveform;
    WaveformCycle cycle {};
    test::AllocationCounter counter;

    // Every operation runs at least once, including both mode directions and a zero-tolerance fit.
    setWaveformShape (waveform, sine);
    setWaveformMode (waveform, pointsMode);
    setWaveformShape (waveform, square);
    smoothWaveform (waveform, 3);
    renderWaveformPoints (waveform, cycle);
    fitWaveformPoints (waveform, false, 0.0f);
    setWaveformMode (waveform, freehand);

    EXPECT_EQ (counter.allocations(), 0u);
}

} // namespace partiva
