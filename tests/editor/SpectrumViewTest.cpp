/*
 * Tests SpectrumView, which turns a SpectrumSnapshot of a sounding voice into points, one for each
 * harmonic of each layer's table that is loud enough and in range. The points are placed on a plot
 * with level running across and frequency rising on a log scale; the nearest point is named in a
 * tooltip, and the points are painted. voiceSnapshot builds snapshots with every partial of
 * waveform A at magnitude 1 and waveform B silent, so expected levels follow from amplitudes and
 * table weights alone. The tests cover the point list from setData, then the plot geometry, then
 * the picture itself. The painted copy must match paintShapes, its dots must come from
 * SpectrumRaster, and the repaints caused by setData are checked through a RepaintRecorder on the
 * parent.
 */
#include "ComponentTestSupport.h"

#include "RepaintRecorder.h"

#include "editor/Palette.h"
#include "editor/SpectrumView.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace partiva::test
{
namespace
{

// Per-layer inputs copied straight into a snapshot layer; by default 1 kHz, full amplitude, table
// 4, and no table fraction or morph.
struct LayerSetting
{
    float frequency = 1000.0f;
    float amplitude = 1.0f;
    std::int32_t tableIndex = 4;
    float tableFraction = 0.0f;
    float morph = 0.0f;
};

// A sounding voice whose waveform A has every harmonic at magnitude 1 (cosine 1, sine 0) and
// whose waveform B is silent, so that a point's level is its weight times the layer's amplitude.
SpectrumSnapshot voiceSnapshot (const std::vector<LayerSetting>& layers, int note = 60)
{
    SpectrumSnapshot snapshot;
    snapshot.note = note;
    // Only the first layers.size() layer slots are written, and inputs.layers is set to match.
    snapshot.inputs.layers = (std::int32_t) layers.size();

    for (auto& partial : snapshot.partialsA)
        partial = { 1.0f, 0.0f };

    for (size_t i = 0; i < layers.size(); ++i)
    {
        auto& layer = snapshot.layers[i];
        layer.frequency = layers[i].frequency;
        layer.amplitude = layers[i].amplitude;
        layer.tableIndex = layers[i].tableIndex;
        layer.tableFraction = layers[i].tableFraction;
        layer.morph = layers[i].morph;
    }

    return snapshot;
}

std::vector<SpectrumPoint> pointsOf (const SpectrumView& view)
{
    // points is a fixed array; only its first pointCount entries belong to the current data.
    return { view.points.begin(), view.points.begin() + view.pointCount };
}

std::vector<int> harmonicsOf (const SpectrumView& view)
{
    std::vector<int> harmonics;

    for (const auto& point : pointsOf (view))
        harmonics.push_back (point.harmonic);

    return harmonics;
}

std::vector<int> harmonicRange (int first, int last)
{
    std::vector<int> range;

    for (int h = first; h <= last; ++h)
        range.push_back (h);

    return range;
}

float decibelsOf (float magnitude)
{
    // For example, 0.5 gives about -6.02 dB and 0.25 about -12.04 dB.
    return 20.0f * std::log10 (magnitude);
}

struct HarmonicCase
{
    const char* name;
    LayerSetting layer;
    std::vector<int> harmonics;
};

TEST (SpectrumView, PlotsTheHarmonicsOfEachLayersTable)
{
    // The tables play 1, 2, 4, 16 and 64 harmonics at indices 0, 1, 2, 4 and 6. At 5 Hz, table 2's
    // harmonics are 5, 10, 15 and 20 Hz; the first is under 8 Hz, so 2 to 4 remain. At 12 kHz,
    // table 1's second harmonic lands exactly on 24 kHz and is kept.
    const std::vector<HarmonicCase> cases {
        { "table 4 plays 16 harmonics, up to 16 kHz", { 1000.0f, 1.0f, 4, 0.0f }, harmonicRange (1, 16) },
        { "blending toward table 5 doubles them, but only up to 24 kHz", { 1000.0f, 1.0f, 4, 0.5f }, harmonicRange (1, 24) },
        { "table 0 is the fundamental alone", { 440.0f, 1.0f, 0, 0.0f }, { 1 } },
        { "harmonics below 8 Hz are skipped", { 5.0f, 1.0f, 2, 0.0f }, { 2, 3, 4 } },
        { "a harmonic exactly at 24 kHz is kept", { 12000.0f, 1.0f, 1, 0.0f }, { 1, 2 } },
        { "a silent layer adds nothing", { 1000.0f, 0.0f, 4, 0.0f }, {} },
        { "a negative amplitude adds nothing", { 1000.0f, -0.5f, 4, 0.0f }, {} },
        { "a layer without frequency adds nothing", { 0.0f, 1.0f, 4, 0.0f }, {} },
    };

    for (const auto& harmonicCase : cases)
    {
        SCOPED_TRACE (harmonicCase.name);
        SpectrumView view;
        view.setData (voiceSnapshot ({ harmonicCase.layer }), 0);
        EXPECT_EQ (harmonicsOf (view), harmonicCase.harmonics);

        for (const auto& point : pointsOf (view))
        {
            EXPECT_EQ (point.layer, 0);
            // Each point's frequency is its harmonic number times the layer's frequency, e.g.
            // harmonic 3 of 1 kHz at 3 kHz.
            EXPECT_FLOAT_EQ (point.frequency, (float) point.harmonic * harmonicCase.layer.frequency);
        }
    }
}

TEST (SpectrumView, BlendedHarmonicsAreWeightedByTheTableFraction)
{
    SpectrumView view;
    view.setData (voiceSnapshot ({ { 1000.0f, 0.5f, 4, 0.25f } }), 0);
    // Table 4 at 1 kHz gives 16 harmonics; blending toward table 5 adds harmonics 17 to 24,
    // stopping at 24 kHz.
    ASSERT_EQ (view.pointCount, 24);

    for (const auto& point : pointsOf (view))
    {
        SCOPED_TRACE (point.harmonic);
        // Harmonics only the next table plays are weighted by the fraction. At amplitude 0.5,
        // harmonics 1 to 16 sit at about -6.02 dB and 17 to 24 at 0.125, about -18.06 dB.
        const float weight = point.harmonic > 16 ? 0.25f : 1.0f;
        EXPECT_NEAR (point.decibels, decibelsOf (0.5f * weight), 1.0e-4f);
    }
}

TEST (SpectrumView, LevelsMorphBetweenBothWaveforms)
{
    // Morph 0.25 blends a quarter of the way from waveform A to waveform B.
    auto snapshot = voiceSnapshot ({ { 100.0f, 1.0f, 0, 0.0f, 0.25f } });
    snapshot.partialsA[0] = { 0.6f, 0.0f };
    snapshot.partialsB[0] = { 0.2f, 0.8f };

    SpectrumView view;
    view.setData (snapshot, 0);
    ASSERT_EQ (view.pointCount, 1);
    // cosine 0.6 + (0.2 - 0.6) * 0.25 = 0.5, sine 0 + 0.8 * 0.25 = 0.2
    EXPECT_NEAR (view.points[0].decibels, decibelsOf (std::hypot (0.5f, 0.2f)), 1.0e-4f);
}

TEST (SpectrumView, LevelsAtOrBelowTheFloorAreNotPlotted)
{
    struct LevelCase
    {
        const char* name;
        float cosine;
        bool plotted;
    };

    const LevelCase cases[] {
        { "-89 dB", std::pow (10.0f, -89.0f / 20.0f), true },
        { "-100 dB is held at -90 and dropped", 1.0e-5f, false },
        { "a zero magnitude", 0.0f, false },
        { "a negative cosine counts by its magnitude", -0.5f, true },
    };

    for (const auto& levelCase : cases)
    {
        SCOPED_TRACE (levelCase.name);
        auto snapshot = voiceSnapshot ({ { 100.0f, 1.0f, 0, 0.0f } });
        snapshot.partialsA[0] = { levelCase.cosine, 0.0f };

        SpectrumView view;
        view.setData (snapshot, 0);
        EXPECT_EQ (view.pointCount, levelCase.plotted ? 1 : 0);

        if (view.pointCount == 1)
        {
            // A plotted point's level must be strictly above the floor.
            EXPECT_GT (view.points[0].decibels, -90.0f);
        }
    }
}

TEST (SpectrumView, ReadsOnlyTheSnapshotsLayerCountAndNeedsAVoice)
{
    auto snapshot = voiceSnapshot ({ { 100.0f, 1.0f, 0, 0.0f }, { 200.0f, 1.0f, 0, 0.0f } });
    // The snapshot holds two layers, but only the count in inputs.layers is read, so only the 100
    // Hz layer yields a point.
    snapshot.inputs.layers = 1;

    SpectrumView view;
    view.setData (snapshot, 3);
    EXPECT_EQ (view.pointCount, 1);
    // The selected layer is stored as given even though the snapshot counts only one layer.
    EXPECT_EQ (view.selectedLayer, 3);
    EXPECT_EQ (view.note, 60);

    // Note -1 means no voice: the layers are still there, but no points are made and the note is
    // kept as -1.
    snapshot.note = -1;
    view.setData (snapshot, 0);
    EXPECT_EQ (view.pointCount, 0);
    EXPECT_EQ (view.note, -1);
}

TEST (SpectrumView, FortyFullLayersFillEveryPoint)
{
    // Each layer on table 6 at 10 Hz plays 64 harmonics, from 10 to 640 Hz, all in range and all
    // at level 1.
    const std::vector<LayerSetting> layers (maxLayers, LayerSetting { 10.0f, 1.0f, 6, 0.0f });
    SpectrumView view;
    view.setData (voiceSnapshot (layers), 0);

    ASSERT_EQ (view.pointCount, SpectrumView::maxPoints);
    // Points run layer by layer with rising harmonics, so the last slot holds the last layer's
    // highest harmonic.
    EXPECT_EQ (view.points[SpectrumView::maxPoints - 1].layer, maxLayers - 1);
    EXPECT_EQ (view.points[SpectrumView::maxPoints - 1].harmonic, partialCount);
}

// A snapshot can only come from the engine, but a broken one must still stay inside the
// partial pairs and give finite points.
TEST (SpectrumView, BrokenSnapshotsStayInBoundsAndFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    struct BrokenCase
    {
        const char* name;
        LayerSetting layer;
        int expectedPoints;
    };

    // At table 6, a fraction still gives 64 harmonics, and an index of 9 gives 64 too; a negative
    // index gives the fundamental alone. Any non-finite frequency, amplitude or morph gives no
    // points.
    const BrokenCase cases[] {
        { "fraction at table 6 is held at 64 harmonics", { 10.0f, 1.0f, 6, 0.5f }, 64 },
        { "a table index above 6", { 10.0f, 1.0f, 9, 0.0f }, 64 },
        { "a negative table index", { 10.0f, 1.0f, -3, 0.0f }, 1 },
        { "a NaN amplitude", { 100.0f, nan, 2, 0.0f }, 0 },
        { "a NaN frequency", { nan, 1.0f, 2, 0.0f }, 0 },
        { "an infinite frequency", { infinity, 1.0f, 2, 0.0f }, 0 },
        { "an infinite amplitude", { 100.0f, infinity, 2, 0.0f }, 0 },
        { "a NaN morph", { 100.0f, 1.0f, 2, 0.0f, nan }, 0 },
    };

    for (const auto& brokenCase : cases)
    {
        SCOPED_TRACE (brokenCase.name);
        auto snapshot = voiceSnapshot ({ brokenCase.layer });
        SpectrumView view;
        view.setSize (300, 400);
        view.setData (snapshot, 0);
        EXPECT_EQ (view.pointCount, brokenCase.expectedPoints);

        for (const auto& point : pointsOf (view))
        {
            // Every point of a broken snapshot must still map to finite coordinates on a 300 by
            // 400 view.
            const auto at = view.pointPosition (point);
            EXPECT_TRUE (std::isfinite (at.x) && std::isfinite (at.y));
        }
    }

    auto tooManyLayers = voiceSnapshot ({ { 100.0f, 1.0f, 0, 0.0f } });
    // A count far beyond the slots the snapshot has; only the one layer that was set gives a
    // point.
    tooManyLayers.inputs.layers = 1000;
    SpectrumView view;
    view.setData (tooManyLayers, 0);
    EXPECT_EQ (view.pointCount, 1);
}

TEST (SpectrumView, SetDataAllocatesNothing)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under sanitizers";

    const auto snapshot = voiceSnapshot (std::vector<LayerSetting> (maxLayers, LayerSetting { 10.0f, 1.0f, 6, 0.0f }));
    SpectrumView view;
    view.setSize (300, 400);
    // The first look at the mouse creates JUCE's desktop, which a shown editor has long done.
    juce::Desktop::getInstance();

    // The counter counts allocations from here on, so the desktop created above is not counted.
    const AllocationCounter counter;
    // Three calls: full points, an empty snapshot that clears them, and full points again with
    // another selection, so both growing and clearing the list must happen without allocating.
    view.setData (snapshot, 2);
    view.setData (SpectrumSnapshot {}, 0);
    view.setData (snapshot, 5);
    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (view.pointCount, SpectrumView::maxPoints);
}

TEST (SpectrumView, PlotAreaLeavesRoomForTitleAndLabels)
{
    struct AreaCase
    {
        int width, height;
        juce::Rectangle<float> expected;
    };

    // At 300 by 400 the plot starts at (45, 43) and is 243 by 326, so margins take 57 pixels of
    // width and 74 of height. 58 by 75 therefore leaves 1 by 1, and 57 by 74 leaves nothing.
    const AreaCase cases[] {
        { 300, 400, { 45.0f, 43.0f, 243.0f, 326.0f } },
        { 58, 75, { 45.0f, 43.0f, 1.0f, 1.0f } },
        { 57, 74, { 45.0f, 43.0f, 0.0f, 0.0f } },
        { 10, 10, { 12.0f, 12.0f, 0.0f, 0.0f } },
    };

    for (const auto& areaCase : cases)
    {
        SCOPED_TRACE (juce::String (areaCase.width) + " x " + juce::String (areaCase.height));
        SpectrumView view;
        view.setSize (areaCase.width, areaCase.height);
        const auto area = view.plotArea();
        EXPECT_FLOAT_EQ (area.getWidth(), areaCase.expected.getWidth());
        EXPECT_FLOAT_EQ (area.getHeight(), areaCase.expected.getHeight());

        // The position of an empty area is not checked; only its zero size is.
        if (! area.isEmpty())
        {
            EXPECT_FLOAT_EQ (area.getX(), areaCase.expected.getX());
            EXPECT_FLOAT_EQ (area.getY(), areaCase.expected.getY());
        }
    }
}

TEST (SpectrumView, LevelRunsAcrossAndFrequencyUpALogScale)
{
    SpectrumView view;
    view.setSize (300, 400);
    const auto plot = view.plotArea();

    struct PositionCase
    {
        float frequency, decibels;
        float x, y;
    };

    // -90 dB sits at the left and 0 dB at the right; 8 Hz sits at the bottom and 24 kHz at the
    // top, a ratio of 3000 on a log scale. The geometric mean of 8 Hz and 24 kHz lands at
    // mid-height. -120 dB and 6 dB are held at the edges. 1 kHz is 1000 / 8 = 125 times 8 Hz, so
    // it sits log 125 / log 3000 of the height above the bottom.
    const PositionCase cases[] {
        { 8.0f, -90.0f, plot.getX(), plot.getBottom() },
        { 24000.0f, 0.0f, plot.getRight(), plot.getY() },
        { std::sqrt (8.0f * 24000.0f), -45.0f, plot.getCentreX(), plot.getCentreY() },
        { 1000.0f, -120.0f, plot.getX(), plot.getBottom() - std::log (125.0f) * plot.getHeight() / std::log (3000.0f) },
        { 1000.0f, 6.0f, plot.getRight(), plot.getBottom() - std::log (125.0f) * plot.getHeight() / std::log (3000.0f) },
    };

    for (const auto& positionCase : cases)
    {
        SCOPED_TRACE (juce::String (positionCase.frequency) + " Hz, " + juce::String (positionCase.decibels) + " dB");
        const auto at = view.pointPosition ({ positionCase.frequency, positionCase.decibels, 0, 1 });
        EXPECT_NEAR (at.x, positionCase.x, 1.0e-3f);
        EXPECT_NEAR (at.y, positionCase.y, 1.0e-3f);
    }
}

TEST (SpectrumView, TooltipNamesTheNearestPointWithinNinePixels)
{
    // Table 2 plays harmonics 1 to 4 at 220 Hz; only the third has a level: -12.3 dB.
    auto snapshot = voiceSnapshot ({ { 220.0f, 1.0f, 2, 0.0f } });
    // Every partial is zeroed first, so only index 2, the third harmonic, has a level.
    snapshot.partialsA = {};
    snapshot.partialsA[2] = { std::pow (10.0f, -12.3f / 20.0f), 0.0f };

    SpectrumView view;
    view.setSize (300, 400);
    view.setData (snapshot, 0);
    ASSERT_EQ (view.pointCount, 1);
    const auto at = view.pointPosition (view.points[0]);
    // The third harmonic of 220 Hz is 660 Hz; layers and partials are numbered from 1 in the text.
    const juce::String expected ("Layer 1 / Partial 3    660.0 Hz    -12.3 dB");

    view.updateTooltip (at);
    EXPECT_EQ (view.getTooltip(), expected);

    // 8.9 pixels away is still named, but 9.0 is not, so the reach is just under nine pixels.
    view.updateTooltip (at + juce::Point<float> (0.0f, 8.9f));
    EXPECT_EQ (view.getTooltip(), expected);

    view.updateTooltip (at + juce::Point<float> (9.0f, 0.0f));
    EXPECT_EQ (view.getTooltip(), juce::String());

    // mouseMove sets the tooltip the same way. (-6, +6) is about 8.49 pixels away and so inside
    // the reach; (-7, +7) is about 9.9 pixels away and outside it.
    view.mouseMove (makeMouseEvent (view, at.x - 6.0f, at.y + 6.0f, noButton));
    EXPECT_EQ (view.getTooltip(), expected);

    view.mouseMove (makeMouseEvent (view, at.x - 7.0f, at.y + 7.0f, noButton));
    EXPECT_EQ (view.getTooltip(), juce::String());

    // Without points there is nothing near, so the tooltip is empty.
    view.setData (SpectrumSnapshot {}, 0);
    view.updateTooltip (at);
    EXPECT_EQ (view.getTooltip(), juce::String());
}

TEST (SpectrumView, TooltipPrefersTheEarlierOfEquallyNearPoints)
{
    // Two layers on the same partials; the one given first is named.
    SpectrumView view;
    view.setSize (300, 400);
    // Both layers at 440 Hz and amplitude 0.5 sit on the same spot at about -6.0 dB. Layer index 1
    // is selected, yet the first layer is named.
    view.setData (voiceSnapshot ({ { 440.0f, 0.5f, 0, 0.0f }, { 440.0f, 0.5f, 0, 0.0f } }), 1);
    ASSERT_EQ (view.pointCount, 2);

    view.updateTooltip (view.pointPosition (view.points[1]));
    EXPECT_TRUE (view.getTooltip().startsWith ("Layer 1 / Partial 1    440.0 Hz    -6.0 dB"));
}

TEST (SpectrumView, TitleNamesTheNote)
{
    // No note gives the bare title. MIDI 60 reads as C4 and 69 as A4, so note 0 is C-1.
    EXPECT_EQ (spectrumTitle (-1), "Additive partials");
    EXPECT_EQ (spectrumTitle (60), "Additive partials  /  C4");
    EXPECT_EQ (spectrumTitle (69), "Additive partials  /  A4");
    EXPECT_EQ (spectrumTitle (61), "Additive partials  /  C#4");
    EXPECT_EQ (spectrumTitle (0), "Additive partials  /  C-1");
}

TEST (SpectrumView, FrequencyLabelsUseKilohertzFromOneThousand)
{
    EXPECT_EQ (frequencyGridLabel (10), "10");
    EXPECT_EQ (frequencyGridLabel (500), "500");
    EXPECT_EQ (frequencyGridLabel (1000), "1k");
    EXPECT_EQ (frequencyGridLabel (20000), "20k");
}

TEST (SpectrumView, TooSmallAViewDrawsNothing)
{
    struct SizeCase
    {
        int width, height;
        bool drawn;
    };

    // These sizes match the plot-area limits: one pixel less in either direction leaves an empty
    // plot and nothing drawn.
    const SizeCase cases[] { { 57, 200, false }, { 200, 74, false }, { 58, 75, true } };

    for (const auto& sizeCase : cases)
    {
        SCOPED_TRACE (juce::String (sizeCase.width) + " x " + juce::String (sizeCase.height));
        SpectrumView view;
        view.setSize (sizeCase.width, sizeCase.height);
        view.setData (voiceSnapshot ({ { 440.0f, 1.0f, 4, 0.0f } }), 0);
        EXPECT_EQ (! isBlank (paintToImage (view)), sizeCase.drawn);
    }
}

// The view's fill colour as these tests expect it.
const juce::Colour viewBackground ((juce::uint8) 18, (juce::uint8) 25, (juce::uint8) 32);

TEST (SpectrumView, PaintsFrameAndGridOnTheAxes)
{
    SpectrumView view;
    view.setSize (300, 400);
    view.setData (voiceSnapshot ({}), 0);
    const auto image = paintToImage (view);
    const auto plot = view.plotArea();

    // The frame's rounded corner leaves the top-left pixel transparent.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    // x = 294 lies right of the plot, which ends at 45 + 243 = 288, inside the frame.
    EXPECT_TRUE (hasColour (image, 294, 200, viewBackground));

    // Grid lines, each sampled where no other line crosses it.
    const int between100And200Hz = juce::roundToInt (plot.getBottom() - std::log (150.0f / 8.0f) * plot.getHeight() / std::log (3000.0f));

    for (const float level : { -90.0f, -60.0f, -30.0f, 0.0f })
    {
        SCOPED_TRACE (level);
        // Level maps to x as right - width * level / -90, so -90 dB is the plot's left edge and 0
        // dB its right edge.
        const int x = juce::roundToInt (plot.getRight() - plot.getWidth() * level / -90.0f);
        EXPECT_TRUE (hasColour (image, x, between100And200Hz, palette::outline));
        // Two pixels further along is background again, so the grid line is narrow.
        EXPECT_TRUE (hasColour (image, x + 2, between100And200Hz, viewBackground));
    }

    for (const float frequency : { 10.0f, 100.0f, 1000.0f, 20000.0f })
    {
        SCOPED_TRACE (frequency);
        const int y = juce::roundToInt (plot.getBottom() - std::log (frequency / 8.0f) * plot.getHeight() / std::log (3000.0f));
        // 20% of the way across lies between the -90 and -60 dB lines, away from any vertical
        // line.
        const int x = juce::roundToInt (plot.getX() + plot.getWidth() * 0.2f);
        EXPECT_TRUE (hasColour (image, x, y, palette::outline));
        EXPECT_TRUE (hasColour (image, x, y + 2, viewBackground));
    }
}

juce::Point<int> pixelOf (juce::Point<float> position)
{
    // Flooring gives the pixel that contains the position, including for negative coordinates.
    return { (int) std::floor (position.x), (int) std::floor (position.y) };
}

TEST (SpectrumView, SelectedLayerIsDrawnOverTheOthers)
{
    // Layers 1 and 2 on the same partials, so their dots cover each other; whichever is
    // selected, earlier or later in point order, stays on top.
    const auto snapshot = voiceSnapshot ({ { 500.0f, 0.5f, 2, 0.0f }, { 500.0f, 0.5f, 2, 0.0f }, { 300.0f, 1.0f, 0, 0.0f } });

    for (const int selected : { 0, 1 })
    {
        SCOPED_TRACE (selected);
        SpectrumView view;
        view.setSize (300, 400);
        view.setData (snapshot, selected);
        ASSERT_EQ (view.pointCount, 9);
        const auto image = paintToImage (view);

        for (int i = 0; i < 8; ++i)
        {
            const auto dot = pixelOf (view.pointPosition (view.points[(size_t) i]));
            // Each shared spot shows accent, the selected layer's colour, whether the selected
            // layer's points come first or second in point order.
            EXPECT_TRUE (hasColour (image, dot.x, dot.y, palette::accent));
        }

        const auto other = pixelOf (view.pointPosition (view.points[8]));
        EXPECT_TRUE (hasColour (image, other.x, other.y, palette::secondaryAccent));

        if (selected == 0)
            saveScreenshot (image, "SpectrumView");
    }
}

TEST (SpectrumView, PlayANoteShowsOnlyWithoutAVoice)
{
    // Compared without the title, which also changes with the note.
    const auto plotPixels = [] (int note)
    {
        SpectrumView view;
        view.setSize (300, 400);
        view.setData (voiceSnapshot ({}, note), 0);
        const auto plot = view.plotArea().toNearestInt();
        // Only the plot area is kept, so differences in the title are left out.
        return paintToImage (view).getClippedImage (plot);
    };

    // With no voice, more than 20 plot pixels must differ from a sounding note's plot.
    EXPECT_GT (compareImages (plotPixels (-1), plotPixels (60)).pixels, 20);
}


// Forty layers at their own pitches and levels, each with its whole table, as a rich note
// gives them; `moment` moves every level, as the note's envelope does from one tick to the next.
SpectrumSnapshot richNote (float moment = 0.0f)
{
    std::vector<LayerSetting> layers;

    for (int i = 0; i < maxLayers; ++i)
        layers.push_back ({ 80.0f * std::pow (2.0f, (float) i / 50.0f), 0.9f / (1.0f + (float) i * 0.1f) * (1.0f - moment), 6,
                            0.0f, 0.0f });

    auto snapshot = voiceSnapshot (layers, 40);

    // A sawtooth's falling partials, so that the stems have every length.
    for (size_t j = 0; j < snapshot.partialsA.size(); ++j)
        snapshot.partialsA[j] = { 1.0f / (float) (j + 1), 0.0f };

    return snapshot;
}

// How two pictures of the view differ, with how far the middle of a differing pixel lies from
// the nearest dot of the view at most, and where.
struct PictureDifference
{
    ImageDifference pixels;
    float farthestFromADot = 0.0f;
    juce::Point<int> at;
};

PictureDifference comparePictures (const juce::Image& a, const juce::Image& b, const SpectrumView& view, juce::Point<int> offset)
{
    PictureDifference difference;
    // For each pixel the callback is given, the distance from the pixel's middle, moved into view
    // coordinates by subtracting offset, to the nearest point is found. The largest such distance
    // is kept together with its pixel.
    difference.pixels = compareImages (a, b, [&] (juce::Point<int> pixel, int)
    {
        float nearest = std::numeric_limits<float>::max();

        for (int i = 0; i < view.pointCount; ++i)
            nearest = std::min (nearest, view.pointPosition (view.points[(size_t) i])
                                             .getDistanceFrom ((pixel - offset).toFloat().translated (0.5f, 0.5f)));

        if (nearest > difference.farthestFromADot)
        {
            difference.farthestFromADot = nearest;
            difference.at = pixel;
        }
    });

    return difference;
}

// The view keeps a picture of itself and copies it; drawn shape by shape it must look the same:
// the stems, grid, labels and frame pixel for pixel, the dots' rims within a few steps of 255.
TEST (SpectrumView, PaintShowsWhatItsShapesDraw)
{
    SpectrumView view;
    view.setSize (248, 565);

    // On its own, and on a backdrop at an offset, where the frame's corners blend with the
    // parent; after a first picture, a second one with every point moved, and a new size.
    juce::Component parent;
    parent.setSize (300, 620);
    const juce::Point<int> offset (17, 23);

    const auto check = [&] (const char* what)
    {
        SCOPED_TRACE (what);
        // Dense pictures only: 40 layers of up to 64 partials give many overlapping dots.
        ASSERT_GT (view.pointCount, 2000);

        const auto copied = paintToImage (view);
        // A cleared transparent image, as paintToImage presumably starts from, so the corners
        // compare alike.
        juce::Image drawn (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        {
            juce::Graphics g (drawn);
            view.paintShapes (g);
        }

        auto difference = comparePictures (copied, drawn, view, {});


        EXPECT_LE (difference.pixels.largest, 4) << difference.pixels.describe();
        EXPECT_LT (difference.farthestFromADot, 2.5f) << "at " << difference.at.toString();

        view.setTopLeftPosition (offset);
        parent.addAndMakeVisible (view);
        juce::Image onParent (juce::Image::ARGB, parent.getWidth(), parent.getHeight(), true);
        juce::Image drawnOnParent (juce::Image::ARGB, parent.getWidth(), parent.getHeight(), true);
        {
            juce::Graphics g (onParent);
            g.fillAll (palette::background);
            parent.paintEntireComponent (g, true);
        }
        {
            juce::Graphics g (drawnOnParent);
            // As JUCE paints a child: clipped to its bounds, from its position.
            g.fillAll (palette::background);
            // The clip is set before the origin moves, so it is given in the parent's coordinates.
            g.reduceClipRegion (view.getBounds().withPosition (offset));
            g.setOrigin (offset);
            view.paintShapes (g);
        }
        // The view is detached and moved back so the next check starts from the same state as the
        // first.
        parent.removeChildComponent (&view);
        view.setTopLeftPosition (0, 0);

        difference = comparePictures (onParent, drawnOnParent, view, offset);
        EXPECT_LE (difference.pixels.largest, 4) << difference.pixels.describe();
        EXPECT_LT (difference.farthestFromADot, 2.5f) << "at " << difference.at.toString();
    };

    // Layer 3 is selected. The second call moves every level and the third resizes the view, so
    // the kept picture must follow both changes.
    view.setData (richNote(), 3);
    check ("first picture");
    view.setData (richNote (0.3f), 3);
    check ("moved points");
    view.setSize (230, 500);
    check ("another size");
}

// The picture's dots come from the raster's masks, which place each dot to the nearest 64th of
// a pixel: the rims of many of them differ from the renderer's by a step. Dots drawn another
// way, through Graphics or the raster's ellipses, give the shapes' pixels exactly, at the
// renderer's cost.
TEST (SpectrumView, DrawsItsDotsThroughTheRaster)
{
    SpectrumView view;
    view.setSize (248, 565);
    view.setData (richNote(), 3);
    ASSERT_GT (view.pointCount, 2000);

    const auto copied = paintToImage (view);
    juce::Image drawn (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    {
        juce::Graphics g (drawn);
        view.paintShapes (g);
    }

    const auto difference = comparePictures (copied, drawn, view, {});
    // More than a quarter of the points show a difference, which only the raster's masks, not the
    // renderer, would give.
    EXPECT_GT (difference.pixels.pixels, view.pointCount / 4)
        << "the dots look as the renderer draws them, not as the raster's masks do: " << difference.pixels.describe();
    EXPECT_LT (difference.farthestFromADot, 2.5f) << "at " << difference.at.toString();
}

// A context that scales what it draws gets the shapes at its own resolution, not a resampled copy.
TEST (SpectrumView, ScaledContextsGetTheShapes)
{
    SpectrumView view;
    view.setSize (248, 565);
    view.setData (richNote(), 0);

    const auto paintScaled = [&view] (bool shapes)
    {
        // 1.5 times the size with integer division: 248 by 565 becomes 372 by 847.
        juce::Image image (juce::Image::ARGB, view.getWidth() * 3 / 2, view.getHeight() * 3 / 2, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (1.5f));

        if (shapes)
            view.paintShapes (g);
        else
            view.paint (g);

        return image;
    };

    const auto painted = paintScaled (false);
    const auto shapes = paintScaled (true);
    // paint must draw the shapes again at 1.5 times scale rather than scaling up a kept picture,
    // so the two images must be identical.
    EXPECT_TRUE (sameImages (painted, shapes));
}

TEST (SpectrumView, RepaintsOnlyWhatItsPointsChanged)
{
    juce::Component parent;
    // The parent owns the recorder once it is set and is shown, so that repaints of its child
    // reach the recorder as well.
    auto* repaints = new RepaintRecorder (parent);
    parent.setCachedComponentImage (repaints);
    parent.setSize (248, 565);
    parent.setVisible (true);
    SpectrumView view;
    view.setSize (248, 565);
    parent.addAndMakeVisible (view);

    // Two layers, their partials from 100 Hz to 6 kHz.
    std::vector<LayerSetting> layers { { 100.0f, 0.5f, 2, 0.0f }, { 3000.0f, 0.5f, 1, 0.0f } };
    view.setData (voiceSnapshot (layers), 0);
    const auto plot = view.plotArea();
    const auto rowOf = [&] (float frequency) { return plot.getBottom() - std::log (frequency / 8.0f) * plot.getHeight() / std::log (3000.0f); };

    // Cleared after the first data, so only the repaints caused by later calls are recorded.
    repaints->areas.clear();
    view.setData (voiceSnapshot (layers), 0);
    EXPECT_TRUE (repaints->areas.isEmpty()) << "the same points";

    layers[0].amplitude = 0.25f;
    view.setData (voiceSnapshot (layers), 0);
    const auto repainted = repaints->areas;
    // All repaints stay inside the area where points can be drawn.
    EXPECT_TRUE (view.pointArea().contains (repainted.getBounds()));

    // Checked at x = 100, on the row of each point's frequency.
    for (const float frequency : { 100.0f, 200.0f, 300.0f, 400.0f, 3000.0f, 6000.0f })
        EXPECT_TRUE (repainted.containsPoint ({ 100, juce::roundToInt (rowOf (frequency)) })) << frequency << " Hz";

    // No point lies at 50 Hz or 12 kHz, so those rows must not be repainted.
    for (const float frequency : { 50.0f, 12000.0f })
        EXPECT_FALSE (repainted.containsPoint ({ 100, juce::roundToInt (rowOf (frequency)) })) << frequency << " Hz has no point";

    repaints->areas.clear();
    view.setData (voiceSnapshot (layers), 1);
    EXPECT_FALSE (repaints->areas.isEmpty()) << "another selected layer";

    repaints->areas.clear();
    view.setData (voiceSnapshot (layers, 62), 1);
    // A new note changes the title, so the whole view is repainted.
    EXPECT_EQ (repaints->areas.getBounds(), view.getLocalBounds()) << "another note changes the title";

    repaints->areas.clear();
    // Two calls with an empty snapshot clear the points and change the selection; the list is
    // cleared after them, so only the third call's repaints count.
    view.setData (SpectrumSnapshot {}, 1);
    view.setData (SpectrumSnapshot {}, 4);
    repaints->areas.clear();
    view.setData (SpectrumSnapshot {}, 2);
    EXPECT_TRUE (repaints->areas.isEmpty()) << "another selection without points";
}

} // namespace
} // namespace partiva::test
