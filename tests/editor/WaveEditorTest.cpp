/*
 * Tests WaveEditor by calling its mouse handlers directly with built events and recording every
 * waveform it passes to onChange. The fixture sizes the view so that its plot is 512 by 200 px at
 * (9, 9). screenAt turns waveform coordinates into those pixels, and the tests use it to aim
 * presses. The helpers build points and freehand waveforms, and they check the anchor and sample
 * rules on each waveform handed over. The tests cover the geometry first, then freehand strokes,
 * then anchor gestures, and last the painted image. Within a gesture the order press, dragTo,
 * release matters: drags and releases carry the press position stored by press.
 */
#include "ComponentTestSupport.h"

#include "editor/Palette.h"
#include "editor/WaveEditor.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace partiva::test
{
namespace
{

// The fixture's plot is 512 x 200 px at (9, 9), so waveform x = k / 512 lands on whole pixels.
constexpr int waveViewWidth = 530;
// 200 px of plot plus a 9 px margin above and below; the width is likewise 512 + 2 × 9.
constexpr int viewHeight = 218;

juce::Point<float> screenAt (float x, float y)
{
    // Example: (0.25, -0.5) maps to (9 + 128, 109 + 50) = (137, 159); y = +1 is the top row 9 and
    // y = -1 the bottom row 209.
    return { 9.0f + 512.0f * x, 109.0f - 100.0f * y };
}

Waveform pointsWaveform (std::initializer_list<WaveformPoint> anchors)
{
    // Anchors are appended in the given order after the default waveform's pointCount; callers
    // pass them already sorted by x.
    Waveform waveform;
    waveform.mode = WaveformMode::points;

    for (const auto& anchor : anchors)
        waveform.points[(size_t) waveform.pointCount++] = anchor;

    return waveform;
}

Waveform freehandWaveform (float level)
{
    // The mode is left as a default Waveform has it, which the freehand tests draw into.
    Waveform waveform;
    waveform.samples.fill (level);
    return waveform;
}

// A points waveform ends at x 0 and 1, holds 2 to 64 anchors in strictly increasing x, and
// every coordinate is finite and in range.
::testing::AssertionResult keepsAnchorRules (const Waveform& waveform)
{
    const int count = waveform.pointCount;

    if (count < 2 || count > maxWaveformPoints)
        return ::testing::AssertionFailure() << "anchor count " << count;

    if (waveform.points[0].x != 0.0f || waveform.points[(size_t) count - 1].x != 1.0f)
        return ::testing::AssertionFailure() << "ends at x " << waveform.points[0].x << " and " << waveform.points[(size_t) count - 1].x;

    for (int i = 0; i < count; ++i)
    {
        const auto& anchor = waveform.points[(size_t) i];

        if (! std::isfinite (anchor.y) || anchor.y < -1.0f || anchor.y > 1.0f)
            return ::testing::AssertionFailure() << "anchor " << i << " has y " << anchor.y;

        // Written as a negated ">" so that a NaN x, which compares false both ways, fails as well.
        if (i > 0 && ! (anchor.x > waveform.points[(size_t) i - 1].x))
            return ::testing::AssertionFailure() << "anchor " << i << " at x " << anchor.x << " does not follow "
                                                 << waveform.points[(size_t) i - 1].x;
    }

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult samplesInRange (const Waveform& waveform)
{
    for (int i = 0; i < waveformSize; ++i)
    {
        const float sample = waveform.samples[(size_t) i];

        // isfinite rejects NaN and infinities before the range check, which a NaN would pass.
        if (! std::isfinite (sample) || sample < -1.0f || sample > 1.0f)
            return ::testing::AssertionFailure() << "sample " << i << " is " << sample;
    }

    return ::testing::AssertionSuccess();
}

// On screen its anchors sit at (9, 109), (265, 59) and (521, 109).
const Waveform threeAnchors = pointsWaveform ({ { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 1.0f, 0.0f } });

class WaveEditorTest : public ::testing::Test
{
protected:
    WaveEditorTest()
    {
        editor.setBounds (0, 0, waveViewWidth, viewHeight);
        // Every hand-over is kept, so a test can count them as well as read them.
        editor.onChange = [this] (Waveform waveform) { handed.push_back (waveform); };
    }

    void show (const Waveform& edited, const Waveform& other = {}, int slot = 0)
    {
        editor.setWaveforms (edited, other, slot);
    }

    void press (juce::Point<float> at, juce::ModifierKeys buttons = leftButton)
    {
        // Kept so that later drags and the release can report where the gesture started.
        pressedAt = at;
        editor.mouseDown (makeMouseEvent (editor, MouseAt { at, buttons }));
    }

    void dragTo (juce::Point<float> at)
    {
        editor.mouseDrag (makeMouseEvent (editor, MouseAt { at, leftButton, 1, true, pressedAt }));
    }

    void release (juce::Point<float> at, juce::ModifierKeys buttons = noButton)
    {
        // The release is flagged as moved only when it lies away from the press point, so a click
        // in place differs from a drag.
        editor.mouseUp (makeMouseEvent (editor, MouseAt { at, buttons, 1, at != pressedAt, pressedAt }));
    }

    void click (juce::Point<float> at, juce::ModifierKeys buttons = leftButton)
    {
        press (at, buttons);
        // The release carries no button, as a real button-up does.
        release (at);
    }

    // The waveform as the view holds it, read through a click on its first anchor, which
    // changes nothing; shown is what the view was given, whose first anchor is still in place.
    Waveform heldPoints (const Waveform& shown)
    {
        // Clearing first makes the returned waveform the one from this click alone; an empty list
        // yields a default Waveform, whose count then fails the caller's comparison.
        handed.clear();
        // The first anchor is at x 0, and its x is fixed, so clicking it picks it without moving
        // it.
        click (editor.toScreenPoint ({ 0.0f, shown.points[0].y }));
        return handed.empty() ? Waveform {} : handed.back();
    }

    WaveEditor editor;
    std::vector<Waveform> handed;
    juce::Point<float> pressedAt;
};

//============================================================================== geometry

TEST_F (WaveEditorTest, MapsPositionsOntoThePlotAndClampsOutsideIt)
{
    EXPECT_EQ (editor.plotArea(), juce::Rectangle<float> (9.0f, 9.0f, 512.0f, 200.0f));

    struct Case
    {
        juce::Point<float> position;
        juce::Point<float> expected;
    };

    // The last two cases lie outside the plot and clamp to the corners, (0, 1) and (1, -1).
    const Case cases[] {
        { { 9.0f, 9.0f }, { 0.0f, 1.0f } },
        { { 521.0f, 209.0f }, { 1.0f, -1.0f } },
        { { 265.0f, 109.0f }, { 0.5f, 0.0f } },
        { { 137.0f, 159.0f }, { 0.25f, -0.5f } },
        { { -30.0f, -5.0f }, { 0.0f, 1.0f } },
        { { 900.0f, 400.0f }, { 1.0f, -1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position.toString());
        EXPECT_EQ (editor.toWaveformPoint (c.position), c.expected);
    }

    // toScreenPoint is the inverse of toWaveformPoint inside the plot.
    EXPECT_EQ (editor.toScreenPoint ({ 0.25f, -0.5f }), juce::Point<float> (137.0f, 159.0f));
    EXPECT_EQ (editor.toScreenPoint ({ 1.0f, 1.0f }), juce::Point<float> (521.0f, 9.0f));
}

TEST_F (WaveEditorTest, TinyBoundsNeverLetANonFiniteCoordinateIntoTheWaveform)
{
    // 18 px is exactly the two 9 px margins, so some of these sizes leave a plot of zero width or
    // height, and 19 leaves one pixel; 0 × 0 leaves less than nothing.
    const juce::Rectangle<int> sizes[] { { 0, 0 }, { 10, 10 }, { 18, 18 }, { 18, 218 }, { 530, 18 }, { 19, 19 } };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The positions include NaN coordinates as well as points outside every size.
    const juce::Point<float> positions[] { { 9.0f, 9.0f }, { 0.0f, 0.0f }, { 4.0f, 30.0f }, { 30.0f, 4.0f },
                                           { -5.0f, 9.0f }, { 9.0f, 300.0f }, { nan, nan }, { 9.0f, nan } };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.toString());
        editor.setSize (size.getWidth(), size.getHeight());

        for (const auto& at : positions)
        {
            const auto point = editor.toWaveformPoint (at);
            EXPECT_TRUE (std::isfinite (point.x) && std::isfinite (point.y)) << at.toString();
        }

        // A freehand stroke through every position, NaN included, must still be one gesture, one
        // hand-over, and every sample must stay finite and within ±1.
        show ({});
        handed.clear();
        press (positions[0]);

        for (const auto& at : positions)
            dragTo (at);

        release (positions[0]);
        ASSERT_EQ (handed.size(), 1u);
        EXPECT_TRUE (samplesInRange (handed.back()));

        // For each position: drag anchor 1 onto it, press there again and drag away, then
        // right-click there. Every waveform handed over on the way must keep the anchor rules.
        for (const auto& at : positions)
        {
            show (threeAnchors);
            handed.clear();
            press (editor.toScreenPoint ({ 0.5f, 0.5f }));
            dragTo (at);
            release (at);
            press (at);
            dragTo (positions[2]);
            release (positions[2]);
            press (at, rightButton);
            release (at);

            for (const auto& result : handed)
                EXPECT_TRUE (keepsAnchorRules (result)) << at.toString();
        }

        // Painting a view this small draws what fits and nothing of negative size.
        const auto image = paintToImage (editor);
        // The image only has to exist; painting at these sizes must not fail.
        EXPECT_GE (image.getWidth(), 1);
    }
}

//============================================================================== freehand

TEST_F (WaveEditorTest, FreehandClickWritesTheOneSampleUnderIt)
{
    struct Case
    {
        juce::Point<float> position;
        int sample;
        float value;
    };

    // The sample is x * 255 rounded, so x = 1 reaches sample 255 and x = 0.5 lands on 128.
    const Case cases[] {
        { screenAt (0.5f, 0.5f), 128, 0.5f },
        { screenAt (0.0f, 0.25f), 0, 0.25f },
        { screenAt (1.0f, 1.0f), 255, 1.0f },
        { screenAt (0.25f, -0.5f), 64, -0.5f },
        { screenAt (0.125f, -1.0f), 32, -1.0f },
        { screenAt (0.75f, 0.5f), 191, 0.5f },
        { { 0.0f, 0.0f }, 0, 1.0f },
        { { 600.0f, 300.0f }, 255, -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position.toString());
        // Each case starts from an all-zero waveform, so any sample other than the clicked one
        // must still read 0.
        show ({});
        handed.clear();
        click (c.position);

        ASSERT_EQ (handed.size(), 1u);

        for (int i = 0; i < waveformSize; ++i)
            EXPECT_EQ (handed[0].samples[(size_t) i], i == c.sample ? c.value : 0.0f) << "sample " << i;
    }
}

TEST_F (WaveEditorTest, FreehandStrokeFillsTheSameLineInBothDirections)
{
    // From sample 32 at -0.5 to sample 159 at +0.5.
    const auto left = screenAt (0.125f, -0.5f);
    // 0.625 × 255 = 159.375 rounds to 159, so the stroke spans 127 sample steps from -0.5 to +0.5.
    const auto right = screenAt (0.625f, 0.5f);

    press (left);
    dragTo (right);
    release (right);

    // The second stroke starts from zeros again, so both hand-overs can be compared sample for
    // sample.
    show ({});
    press (right);
    dragTo (left);
    release (left);

    ASSERT_EQ (handed.size(), 2u);

    for (const auto& stroke : handed)
    {
        EXPECT_EQ (stroke.samples[32], -0.5f);
        EXPECT_EQ (stroke.samples[159], 0.5f);
        EXPECT_EQ (stroke.samples[31], 0.0f);
        EXPECT_EQ (stroke.samples[160], 0.0f);

        for (int i = 32; i <= 159; ++i)
            EXPECT_NEAR (stroke.samples[(size_t) i], -0.5f + (float) (i - 32) / 127.0f, 1.0e-6f) << "sample " << i;
    }

    for (int i = 0; i < waveformSize; ++i)
        EXPECT_NEAR (handed[0].samples[(size_t) i], handed[1].samples[(size_t) i], 1.0e-6f) << "sample " << i;
}

TEST_F (WaveEditorTest, FastStrokeLeavesNoGapAndTheLatestSegmentWins)
{
    // 0.875 × 255 = 223.125, so the drag jumps from sample 32 to 223 in one event, and the samples
    // in between must be filled in by a line.
    press (screenAt (0.125f, 0.0f));    // sample 32
    dragTo (screenAt (0.875f, 1.0f));   // sample 223
    dragTo (screenAt (0.5f, -1.0f));    // back to sample 128
    release (screenAt (0.5f, -1.0f));

    ASSERT_EQ (handed.size(), 1u);
    const auto& samples = handed[0].samples;

    // Samples 33 to 127 keep the first segment's rise of 1/191 per sample; the second segment,
    // drawn later, overwrites 128 to 223 with its fall from +1 at 223 to -1 at 128.
    for (int i = 33; i < 128; ++i)
        EXPECT_NEAR (samples[(size_t) i], (float) (i - 32) / 191.0f, 1.0e-6f) << "sample " << i;

    EXPECT_EQ (samples[128], -1.0f);
    EXPECT_EQ (samples[223], 1.0f);

    for (int i = 129; i < 223; ++i)
        EXPECT_NEAR (samples[(size_t) i], 1.0f - 2.0f * (float) (223 - i) / 95.0f, 1.0e-6f) << "sample " << i;

    EXPECT_EQ (samples[31], 0.0f);
    EXPECT_EQ (samples[224], 0.0f);
}

TEST_F (WaveEditorTest, FreehandIgnoresPressesWithoutTheLeftButton)
{
    // Neither the right nor the middle button may draw, even through a drag.
    for (const auto buttons : { rightButton, middleButton })
    {
        press (screenAt (0.5f, 1.0f), buttons);
        dragTo (screenAt (0.75f, 1.0f));
        release (screenAt (0.75f, 1.0f));
    }

    EXPECT_TRUE (handed.empty());

    // The left click writes sample 0 only; samples 128 and 191, under the ignored presses and
    // drags, must still be zero.
    click (screenAt (0.0f, 0.5f));
    ASSERT_EQ (handed.size(), 1u);
    EXPECT_EQ (handed[0].samples[128], 0.0f);
    EXPECT_EQ (handed[0].samples[191], 0.0f);
}

//============================================================================== points

TEST_F (WaveEditorTest, PicksTheNearestAnchorStrictlyWithinNinePixels)
{
    // A press counts for an anchor only when its distance is below 9 px. The distance is measured
    // from the press itself, not from its clamped position.
    show (threeAnchors);

    struct Case
    {
        juce::Point<float> position;
        int anchor;
    };

    // Anchors on screen at (9, 109), (265, 59) and (521, 109).
    const Case cases[] {
        { { 265.0f, 59.0f }, 1 },
        { { 273.99f, 59.0f }, 1 },
        { { 274.0f, 59.0f }, -1 },
        { { 265.0f, 68.0f }, -1 },
        { { 521.0f, 100.5f }, 2 },
        { { 530.0f, 109.0f }, -1 },
        { { 3.0f, 109.0f }, 0 },    // outside the plot, 6 px from the anchor
        { { -1.0f, 109.0f }, -1 },  // clamps onto the anchor, but lies 10 px from it
        { { 137.0f, 84.0f }, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (editor.anchorIndexAt (c.position), c.anchor) << c.position.toString();

    // Two anchors 8 px apart: a press midway picks the lower index.
    show (pointsWaveform ({ { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.515625f, 0.0f }, { 1.0f, 0.0f } }));
    EXPECT_EQ (editor.anchorIndexAt ({ 269.0f, 109.0f }), 1);
    EXPECT_EQ (editor.anchorIndexAt ({ 269.0f, 105.0f }), 1);
    EXPECT_EQ (editor.anchorIndexAt ({ 269.25f, 109.0f }), 2);
}

TEST_F (WaveEditorTest, LeftPressInEmptySpaceInsertsAnAnchorInOrder)
{
    struct Case
    {
        juce::Point<float> position;
        int index;
        WaveformPoint anchor;
    };

    // The new anchor's index follows its x: 0.999 still goes before the last anchor, at index 2.
    // Its x must equal what toWaveformPoint gives, and only nearly equal the nominal value.
    const Case cases[] {
        { screenAt (0.25f, -0.5f), 1, { 0.25f, -0.5f } },
        { screenAt (0.75f, 1.0f), 2, { 0.75f, 1.0f } },
        { screenAt (0.999f, -1.0f), 2, { 0.999f, -1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position.toString());
        show (threeAnchors);
        handed.clear();
        click (c.position);

        ASSERT_EQ (handed.size(), 1u);
        const auto& result = handed[0];
        ASSERT_EQ (result.pointCount, 4);
        EXPECT_EQ (result.points[(size_t) c.index].x, editor.toWaveformPoint (c.position).x);
        EXPECT_EQ (result.points[(size_t) c.index].y, c.anchor.y);
        EXPECT_NEAR (result.points[(size_t) c.index].x, c.anchor.x, 1.0e-6f);
        EXPECT_TRUE (keepsAnchorRules (result));
    }

    // The new anchor is the one the same gesture drags.
    show (threeAnchors);
    handed.clear();
    // The press inserts an anchor at index 1 and the drag then moves that same anchor to (0.3125,
    // 0).
    press (screenAt (0.25f, -0.5f));
    dragTo (screenAt (0.3125f, 0.0f));
    release (screenAt (0.3125f, 0.0f));
    ASSERT_EQ (handed.size(), 1u);
    EXPECT_EQ (handed[0].points[1].x, 0.3125f);
    EXPECT_EQ (handed[0].points[1].y, 0.0f);
}

TEST_F (WaveEditorTest, InsertionIsRefusedAtTheEndsAtAnEqualXAndWhenFull)
{
    Waveform full;
    full.mode = WaveformMode::points;
    full.pointCount = maxWaveformPoints;

    // 64 evenly spaced anchors at y = 1; the press below at y = -1 lands between two of them, on
    // no anchor.
    for (int i = 0; i < maxWaveformPoints; ++i)
        full.points[(size_t) i] = { (float) i / (float) (maxWaveformPoints - 1), 1.0f };

    struct Case
    {
        const char* what;
        Waveform waveform;
        juce::Point<float> position;
    };

    // Cases: presses clamping onto x 0 or 1, where the end anchors already sit; a press sharing
    // anchor 1's x while too far below to pick it; and a full waveform.
    const Case cases[] {
        { "clamped onto x = 0", threeAnchors, { -40.0f, 9.0f } },
        { "clamped onto x = 1", threeAnchors, { 600.0f, 9.0f } },
        { "the x of an anchor far below it", threeAnchors, { 265.0f, 200.0f } },
        { "64 anchors", full, screenAt (0.5f, -1.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        show (c.waveform);
        handed.clear();
        press (c.position);
        // The drag afterwards must not start a gesture either, so nothing may be handed over even
        // once.
        dragTo (screenAt (0.3f, 0.3f));
        release (screenAt (0.3f, 0.3f));

        // No anchor and no gesture: nothing is handed over.
        EXPECT_TRUE (handed.empty());
        // Reading the held waveform back shows the view kept its anchor count, not only that it
        // reported nothing.
        EXPECT_EQ (heldPoints (c.waveform).pointCount, c.waveform.pointCount);
    }
}

TEST_F (WaveEditorTest, RightClickRemovesOnlyInnerAnchorsAndHandsTheResultOverAtOnce)
{
    show (threeAnchors);
    // Right-pressing anchor 1 removes it at once; the result, two anchors ending at (1, 0), is
    // handed over before any release.
    press (screenAt (0.5f, 0.5f), rightButton);

    ASSERT_EQ (handed.size(), 1u);
    EXPECT_EQ (handed[0].pointCount, 2);
    EXPECT_EQ (handed[0].points[1].x, 1.0f);
    EXPECT_EQ (handed[0].points[1].y, 0.0f);

    // The removal was the whole gesture.
    dragTo (screenAt (0.25f, 1.0f));
    release (screenAt (0.25f, 1.0f));
    EXPECT_EQ (handed.size(), 1u);

    // The two end anchors and an empty spot below the line cannot be removed; a right press there
    // hands nothing over.
    const juce::Point<float> untouched[] { screenAt (0.0f, 0.0f), screenAt (1.0f, 0.0f), screenAt (0.25f, -0.5f) };

    for (const auto& at : untouched)
    {
        SCOPED_TRACE (at.toString());
        show (threeAnchors);
        handed.clear();
        press (at, rightButton);
        dragTo (screenAt (0.25f, 1.0f));
        release (screenAt (0.25f, 1.0f));
        EXPECT_TRUE (handed.empty());
        EXPECT_EQ (heldPoints (threeAnchors).pointCount, 3);
    }
}

TEST_F (WaveEditorTest, DraggedAnchorsKeepTheirGapAndTheEndsKeepTheirX)
{
    // Floats in [0.5, 1) are spaced 2^-24 apart, so these anchors are adjacent representable
    // values.
    constexpr float step = 1.0f / 16777216.0f; // one float step just above 0.5

    const auto crowded = pointsWaveform ({ { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.505f, 0.5f }, { 0.51f, 0.0f }, { 1.0f, 0.0f } });
    const auto touching = pointsWaveform ({ { 0.0f, -1.0f }, { 0.5f, -1.0f }, { 0.5f + step, 1.0f },
                                            { 0.5f + 2.0f * step, -1.0f }, { 1.0f, -1.0f } });

    struct Case
    {
        const char* what;
        Waveform waveform;
        int anchor;
        juce::Point<float> target;
        WaveformPoint expected;
    };

    // A dragged anchor stops 0.003 short of a neighbour's x, and y clamps to ±1. The end anchors
    // move only in y.
    const Case cases[] {
        { "inside its neighbours", threeAnchors, 1, screenAt (0.25f, -0.25f), { 0.25f, -0.25f } },
        { "past the next anchor", threeAnchors, 1, { 600.0f, 9.0f }, { 1.0f - 0.003f, 1.0f } },
        { "past the previous anchor", threeAnchors, 1, { -50.0f, 209.0f }, { 0.003f, -1.0f } },
        { "the first anchor", threeAnchors, 0, screenAt (0.5f, 1.0f), { 0.0f, 1.0f } },
        { "the last anchor", threeAnchors, 2, screenAt (0.2f, -1.0f), { 1.0f, -1.0f } },
        // Neighbours 0.01 apart: a quarter of that is closer than 0.003.
        { "crowded, to the right", crowded, 2, screenAt (0.9f, 0.5f), { 0.5075f, 0.5f } },
        { "crowded, to the left", crowded, 2, screenAt (0.1f, 0.5f), { 0.5025f, 0.5f } },
        // So close that the gap rounds away: the anchor keeps its x rather than meet a neighbour.
        { "touching, to the right", touching, 2, screenAt (0.9f, 0.0f), { 0.5f + step, 0.0f } },
        { "touching, to the left", touching, 2, screenAt (0.1f, 0.0f), { 0.5f + step, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        show (c.waveform);
        handed.clear();
        const auto& anchor = c.waveform.points[(size_t) c.anchor];
        press (editor.toScreenPoint ({ anchor.x, anchor.y }));
        dragTo (c.target);
        release (c.target);

        ASSERT_EQ (handed.size(), 1u);
        const auto& result = handed[0];
        ASSERT_EQ (result.pointCount, c.waveform.pointCount);
        // FLOAT_EQ allows a few ulps, since values such as 1 - 0.003 are computed.
        EXPECT_FLOAT_EQ (result.points[(size_t) c.anchor].x, c.expected.x);
        EXPECT_EQ (result.points[(size_t) c.anchor].y, c.expected.y);
        EXPECT_TRUE (keepsAnchorRules (result));

        // Every other anchor must keep its x exactly: only the dragged one moves.
        for (int i = 0; i < result.pointCount; ++i)
        {
            if (i != c.anchor)
            {
                EXPECT_EQ (result.points[(size_t) i].x, c.waveform.points[(size_t) i].x) << "anchor " << i;
            }
        }
    }
}

TEST_F (WaveEditorTest, ClickOnAnAnchorHandsTheUnchangedWaveformOverOnce)
{
    show (threeAnchors);
    // A click on anchor 1 without movement still counts as a gesture and hands over the waveform
    // unchanged.
    click (screenAt (0.5f, 0.5f));

    ASSERT_EQ (handed.size(), 1u);
    EXPECT_EQ (handed[0].pointCount, 3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (handed[0].points[(size_t) i].x, threeAnchors.points[(size_t) i].x);
        EXPECT_EQ (handed[0].points[(size_t) i].y, threeAnchors.points[(size_t) i].y);
    }

    // A second release without a press hands nothing more.
    release (screenAt (0.5f, 0.5f));
    EXPECT_EQ (handed.size(), 1u);
}

TEST_F (WaveEditorTest, RefreshDuringADragIsIgnoredAndAcceptedAfterIt)
{
    // A freehand waveform at 0.25 throughout, used as the stored waveform that refreshes the view.
    const auto stored = freehandWaveform (0.25f);

    // show arrives mid-gesture and is ignored. The stroke's result therefore holds only the
    // pressed sample 128 at 0.5, and sample 0 stays 0 rather than 0.25.
    press (screenAt (0.5f, 0.5f));
    show (stored, {}, 1);
    dragTo (screenAt (0.5f, 0.5f));
    release (screenAt (0.5f, 0.5f));

    ASSERT_EQ (handed.size(), 1u);
    EXPECT_EQ (handed[0].samples[128], 0.5f);
    EXPECT_EQ (handed[0].samples[0], 0.0f);

    // After the release, the same refresh is taken: a click at sample 0 writes 1.0, and sample 128
    // now reads the stored 0.25.
    show (stored, {}, 1);
    click (screenAt (0.0f, 1.0f));
    ASSERT_EQ (handed.size(), 2u);
    EXPECT_EQ (handed[1].samples[0], 1.0f);
    EXPECT_EQ (handed[1].samples[128], 0.25f);

    // The same holds for an anchor drag.
    show (threeAnchors);
    handed.clear();
    press (screenAt (0.5f, 0.5f));
    // A two-anchor refresh during the drag must not replace the three anchors being edited; anchor
    // 1 still ends at y = -1.
    show (pointsWaveform ({ { 0.0f, 1.0f }, { 1.0f, 1.0f } }));
    dragTo (screenAt (0.5f, -1.0f));
    release (screenAt (0.5f, -1.0f));
    ASSERT_EQ (handed.size(), 1u);
    ASSERT_EQ (handed[0].pointCount, 3);
    EXPECT_EQ (handed[0].points[1].y, -1.0f);
}

//============================================================================== painting

TEST_F (WaveEditorTest, PaintsGridAndBothWaveformsInTheirSlotColours)
{
    // Slot 0 is drawn in the accent colour and slot 1 in the secondary one. The edited waveform
    // takes its slot's colour and the other waveform the remaining one.
    const juce::Colour slotColours[] { palette::accent, palette::secondaryAccent };

    for (int slot = 0; slot < 2; ++slot)
    {
        SCOPED_TRACE ("slot " + juce::String (slot));

        // The edited waveform runs along y = 29, the other along y = 189.5.
        show (freehandWaveform (0.8f), freehandWaveform (-0.805f), slot);
        const auto edited = slotColours[slot];
        const auto other = slotColours[1 - slot];
        const auto image = paintToImage (editor);

        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "the frame's corner is rounded";
        EXPECT_TRUE (hasColour (image, 40, 150, palette::background));
        EXPECT_TRUE (hasColour (image, 40, 109, palette::outline.brighter (0.4f))) << "zero line";
        EXPECT_TRUE (hasColour (image, 265, 150, palette::outline)) << "middle vertical line";
        // x 73 is screen x for waveform x 0.125, and y 59 is the row of level +0.5; each grid line
        // is checked as the outline colour blended at its own alpha over the background.
        EXPECT_TRUE (isNearColour (image.getPixelAt (73, 150), palette::background.overlaidWith (palette::outline.withAlpha (0.47f))));
        EXPECT_TRUE (isNearColour (image.getPixelAt (40, 59), palette::background.overlaidWith (palette::outline.withAlpha (0.6f))));

        // Rows 28 and 27 lie just above the edited line: the stroke itself, then its fainter glow.
        // Row 189 samples the other waveform's translucent stroke.
        EXPECT_TRUE (hasColour (image, 40, 28, edited)) << "edited waveform";
        EXPECT_TRUE (isNearColour (image.getPixelAt (40, 27), palette::background.overlaidWith (edited.withAlpha (0.14f)))) << "glow";
        EXPECT_TRUE (isNearColour (image.getPixelAt (40, 189), palette::background.overlaidWith (other.withAlpha (0.27f)))) << "other waveform";
    }
}

TEST_F (WaveEditorTest, PaintsTheActiveAnchorFilledUntilTheRelease)
{
    show (threeAnchors);

    // A pixel inside the dot of an anchor, where its fill shows.
    const auto anchorHas = [this] (int anchor, juce::Colour colour)
    {
        // The sampled pixel is one up and one left of the anchor's centre, inside its dot, where
        // the fill rather than the ring shows.
        const auto& point = threeAnchors.points[(size_t) anchor];
        const auto centre = editor.toScreenPoint ({ point.x, point.y });
        return hasColour (paintToImage (editor), (int) centre.x - 1, (int) centre.y - 1, colour);
    };

    EXPECT_TRUE (anchorHas (1, palette::background));

    // Pressing anchor 1 makes it the active one, filled with the accent, while anchor 2 stays
    // unfilled; the release clears that.
    press (screenAt (0.5f, 0.5f));
    EXPECT_TRUE (anchorHas (1, palette::accent));
    EXPECT_TRUE (anchorHas (2, palette::background));
    release (screenAt (0.5f, 0.5f));
    EXPECT_TRUE (anchorHas (1, palette::background));

    // Another button only marks the anchor; it starts no gesture.
    handed.clear();
    // A middle press on the last anchor fills it like an active one, yet hands nothing over.
    press (screenAt (1.0f, 0.0f), middleButton);
    EXPECT_TRUE (anchorHas (2, palette::accent));
    release (screenAt (1.0f, 0.0f));
    EXPECT_TRUE (handed.empty());

    // Freehand mode draws no anchors: the waveform along the zero line shows through.
    auto freehand = threeAnchors;
    freehand.mode = WaveformMode::freehand;
    show (freehand);
    EXPECT_TRUE (anchorHas (2, palette::accent));

    // Two screenshots: one of the freehand view, and one of a points waveform edited in slot 1
    // with a freehand waveform behind it.
    saveScreenshot (paintToImage (editor), "WaveEditor-freehand");
    show (pointsWaveform ({ { 0.0f, -0.5f }, { 0.25f, 0.8f }, { 0.5f, -0.2f }, { 0.75f, 0.4f }, { 1.0f, -0.5f } }),
          freehandWaveform (0.1f), 1);
    saveScreenshot (paintToImage (editor), "WaveEditor-points-B");
}

} // namespace
} // namespace partiva::test
