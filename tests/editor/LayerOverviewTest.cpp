/*
 * Exercises LayerOverview, a table with a header, a layer-number column and eight value columns,
 * through its public calls. setValues feeds it a ParameterSnapshot and a selected layer. The tests
 * then read back the laid-out geometry (rowHeight, visibleRowCount, cellBounds, rowAt), the
 * repainted areas, the allocations, the scroll position and the painted pixels. Input goes in
 * through mouseDown, keyPressed, mouseWheelMove and mouseMove, and the answers are checked on
 * onSelect and on the tooltip. The fixture's overview lives for a single test, so most tests begin
 * with show(), which sizes it and loads a fresh layer count.
 */
#include "ComponentTestSupport.h"
#include "RepaintRecorder.h"

#include "editor/LayerOverview.h"
#include "editor/Palette.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace partiva::test
{
namespace
{

// 234 px leave 208 px for the eight value columns: 26 px each, 24 inside their outline.
constexpr int overviewWidth = 234;
constexpr int columnWidth = 26;
// Height of the header strip above the first row; firstVisibleRow measures scrolling from it.
constexpr int headerHeight = 75;

// Outline colour the painting tests expect around each cell, the number cells included.
const juce::Colour cellOutline { (juce::uint8) 54, (juce::uint8) 69, (juce::uint8) 82 };
// Colour of a bar for a value below zero; barIn expects it at 90% opacity over the cell's fill.
const juce::Colour negativeBar { (juce::uint8) 249, (juce::uint8) 86, (juce::uint8) 103 };

// A snapshot with only its layer count set; every layer value keeps the snapshot's default.
ParameterSnapshot layersOf (int count)
{
    ParameterSnapshot snapshot;
    snapshot.layerCount = count;
    return snapshot;
}

// Fills one parameter column for the first values.size() layers; any layer past that keeps its
// default.
ParameterSnapshot withColumn (int count, ParameterIndex kind, const std::vector<float>& values)
{
    auto snapshot = layersOf (count);

    for (size_t layer = 0; layer < values.size(); ++layer)
        snapshot.layerValue ((int) layer, kind) = values[layer];

    return snapshot;
}

// Each test gets a fresh LayerOverview at 234 by 375 px, plus a list that onSelect callbacks can
// fill.
class LayerOverviewTest : public ::testing::Test
{
protected:
    LayerOverviewTest()
    {
        overview.setBounds (0, 0, overviewWidth, 375);
    }

    // Sets the size first and the values second, so the layout reflects both the height and the
    // new layer count.
    void show (int count, int selected = 0, int height = 375)
    {
        overview.setSize (overviewWidth, height);
        overview.setValues (layersOf (count), selected);
    }

    // The scroll bar is expected to be the overview's first child; a missing one fails the test
    // here.
    juce::ScrollBar& scrollBar()
    {
        auto* bar = dynamic_cast<juce::ScrollBar*> (overview.getChildComponent (0));
        EXPECT_NE (bar, nullptr);
        return *bar;
    }

    // The layer in the top row, as the rows are laid out.
    int firstVisibleRow() const
    {
        // Row 0 sits above the header by the rows scrolled out of view. Scrolled to 15 with 18 px
        // rows, it starts at 75 - 270 = -195, and (75 + 195) / 18 gives 15.
        return (headerHeight - overview.cellBounds (0, 0).getY()) / overview.rowHeight();
    }

    // Sends a wheel event at (100, 100), inside the rows, with only a vertical delta.
    void wheel (float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        overview.mouseWheelMove (makeMouseEvent (overview, 100.0f, 100.0f, noButton), details);
    }

    LayerOverview overview;
    // Layers handed to onSelect, in call order, for the input tests.
    std::vector<int> selections;
};

//============================================================================== geometry

TEST_F (LayerOverviewTest, RowHeightAndScrollBarFollowHeightAndLayerCount)
{
    struct Case
    {
        int layers;
        int height;
        int rowHeight;
        int visibleRows;
        bool scrollBarShown;
    };

    // The cases fit a row height equal to the height below the header shared among the layers,
    // held between 18 and 30 px. For example, 5 layers at 175 share 100 px as 20 px rows. 40
    // layers at 794 leave 719 px, which is 39 rows of 18, one short, so the scroll bar appears.
    // Even at a height of 60, one row counts as visible.
    const Case cases[] {
        { 40, 375, 18, 16, true },
        { 1, 105, 30, 1, false },
        { 1, 600, 30, 17, false },
        { 5, 175, 20, 5, false },
        { 40, 795, 18, 40, false },
        { 40, 794, 18, 39, true },
        { 10, 60, 18, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.layers) + " layers at height " + juce::String (c.height));
        // A one-layer table in between makes each case a change of layer count from the same
        // state, not from the previous case.
        show (1);
        show (c.layers, 0, c.height);

        EXPECT_EQ (overview.rowHeight(), c.rowHeight);
        EXPECT_EQ (overview.visibleRowCount(), c.visibleRows);
        EXPECT_EQ (scrollBar().isVisible(), c.scrollBarShown);
        // The 10 px scroll bar narrows the table only while it is shown; its bounds are set either
        // way, from the header down to the bottom.
        EXPECT_EQ (overview.tableWidth(), c.scrollBarShown ? overviewWidth - 10 : overviewWidth);
        EXPECT_EQ (scrollBar().getBounds(), juce::Rectangle<int> (overviewWidth - 10, 75, 10, std::max (c.height - 75, 0)));
    }
}

TEST_F (LayerOverviewTest, CellsSplitTheTableIntoANumberColumnAndEightValueColumns)
{
    show (3);
    // Row -1 is the header and column -1 the number column, so (-1, -1) is the header's number
    // cell.
    EXPECT_EQ (overview.cellBounds (-1, -1), juce::Rectangle<int> (0, 0, 26, 75));
    EXPECT_EQ (overview.cellBounds (-1, 7), juce::Rectangle<int> (208, 0, 26, 75));
    EXPECT_EQ (overview.cellBounds (0, -1), juce::Rectangle<int> (0, 75, 26, 30));
    // Row 2 of 30 px rows starts at 75 + 2 * 30 = 135; column 3 starts at 26 + 3 * 26 = 104.
    EXPECT_EQ (overview.cellBounds (2, 3), juce::Rectangle<int> (104, 135, 26, 30));

    // Behind a scroll bar 198 px remain, and each column edge is truncated on its own.
    show (40);
    // Each column gets 198 / 8 = 24.75 px, so edge j is 26 + 24.75 * j truncated: 50.75 gives 50
    // and 75.5 gives 75. The last edge lands on 224, where the bar begins.
    const int edges[] { 26, 50, 75, 100, 125, 149, 174, 199, 224 };

    for (int j = 0; j < 8; ++j)
    {
        EXPECT_EQ (overview.cellBounds (0, j).getX(), edges[j]) << "column " << j;
        EXPECT_EQ (overview.cellBounds (0, j).getRight(), edges[j + 1]) << "column " << j;
    }

    // Forty layers shrink the rows to 18 px.
    EXPECT_EQ (overview.cellBounds (4, 0).getY(), 75 + 4 * 18);
}

TEST_F (LayerOverviewTest, RowAtFindsTheLayerOfAShownRowOnly)
{
    show (40);

    struct Case
    {
        juce::Point<int> position;
        int row;
    };

    // With 16 rows of 18 px, the shown rows end at 75 + 16 * 18 = 363, and the table ends at x
    // 224, where the scroll bar begins.
    const Case cases[] {
        { { 10, 80 }, 0 },
        { { 100, 75 + 3 * 18 + 1 }, 3 },
        { { 223, 362 }, 15 },
        { { 100, 74 }, -1 },   // header
        { { 100, 363 }, -1 },  // below the 16 shown rows
        { { 224, 100 }, -1 },  // over the scroll bar
        { { -1, 100 }, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (overview.rowAt (c.position), c.row) << c.position.toString();

    // Selecting layer 30 scrolls it to the bottom row, which makes layer 15 the top one.
    overview.setValues (layersOf (40), 30);
    EXPECT_EQ (overview.rowAt ({ 10, 80 }), 15);

    show (3);
    // Three 30 px rows end at 165: y 164 is still row 2, and y 165 holds no layer.
    EXPECT_EQ (overview.rowAt ({ 10, 75 + 2 * 30 + 29 }), 2);
    EXPECT_EQ (overview.rowAt ({ 10, 75 + 3 * 30 }), -1);
}

//============================================================================== refresh

TEST_F (LayerOverviewTest, SetValuesRepaintsOnlyOnARealChange)
{
    // setCachedComponentImage takes ownership of the counter, so the test keeps only a reference
    // to its count.
    auto* counter = new RepaintCounter();
    overview.setCachedComponentImage (counter);
    auto& repaints = counter->repaints;
    // Only a visible component passes repaint requests on to its cached image; without this, every
    // count would stay zero.
    overview.setVisible (true);

    auto snapshot = withColumn (3, gain, { 0.1f, 0.2f, 0.3f });
    overview.setValues (snapshot, 1);
    // The first call counts as a change from the empty table, so counting starts after it.
    repaints = 0;

    overview.setValues (snapshot, 1);
    EXPECT_EQ (repaints, 0) << "unchanged";

    // Release is a different column from the one withColumn filled, so a value in any column
    // counts.
    snapshot.layerValue (2, release) = 4.0f;
    overview.setValues (snapshot, 1);
    EXPECT_GT (repaints, 0) << "a value";

    repaints = 0;
    overview.setValues (snapshot, 2);
    EXPECT_GT (repaints, 0) << "the selection";

    repaints = 0;
    snapshot.layerCount = 4;
    overview.setValues (snapshot, 2);
    EXPECT_GT (repaints, 0) << "the layer count";

    // A NaN equals nothing, not even itself, so it never counts as unchanged.
    snapshot.layerValue (0, pan) = std::numeric_limits<float>::quiet_NaN();
    // The first NaN is a real change; the repeat with the same NaN is the case under test.
    overview.setValues (snapshot, 2);
    repaints = 0;
    overview.setValues (snapshot, 2);
    EXPECT_GT (repaints, 0) << "a NaN";
}

TEST_F (LayerOverviewTest, RepaintsOnlyTheCellsThatChanged)
{
    // The recorder collects each repainted rectangle, and the overview owns it once it is set as
    // the cached image.
    auto* repaints = new RepaintRecorder (overview);
    overview.setCachedComponentImage (repaints);
    overview.setVisible (true);

    auto snapshot = withColumn (4, gain, { 0.1f, 0.2f, 0.3f, 0.4f });
    // Gain spans 0.1 to 0.4, and layer 1 is selected before the cases run.
    overview.setValues (snapshot, 1);
    // cell maps a parameter to its value column through controlColumnOf; row joins the number cell
    // and the last value cell of a row into the whole row.
    const auto cell = [this] (int row, ParameterIndex kind) { return overview.cellBounds (row, controlColumnOf (kind)); };
    const auto row = [this] (int r) { return overview.cellBounds (r, -1).getUnion (overview.cellBounds (r, 7)); };

    struct ChangeCase
    {
        const char* name;
        std::function<void()> change;
        std::function<juce::RectangleList<int>()> expected;
    };

    // The cases run in order on shared state. Moving 0.2 to 0.25 stays inside 0.1 to 0.4, so only
    // that cell changes. Moving 0.1 to 0.05 lowers the minimum and moves every bar. The selection
    // then goes from layer 1 to 3, and a fifth layer changes the whole layout.
    const ChangeCase cases[] {
        { "a value inside its column's range",
          [&] { snapshot.layerValue (2, gain) = 0.25f; overview.setValues (snapshot, 1); },
          [&] { return juce::RectangleList<int> (cell (2, gain)); } },
        { "a value that widens its column's range moves every bar of the column",
          [&] { snapshot.layerValue (0, gain) = 0.05f; overview.setValues (snapshot, 1); },
          [&]
          {
              juce::RectangleList<int> column;
              for (int r = 0; r < 4; ++r)
                  column.add (cell (r, gain));
              return column;
          } },
        { "the selection",
          [&] { overview.setValues (snapshot, 3); },
          [&]
          {
              juce::RectangleList<int> rows (row (1));
              rows.add (row (3));
              return rows;
          } },
        { "the layer count",
          [&] { snapshot.layerCount = 5; overview.setValues (snapshot, 3); },
          [&] { return juce::RectangleList<int> (overview.getLocalBounds()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        repaints->areas.clear();
        c.change();
        // The expected areas are built after the change, from the layout that change left.
        const auto expected = c.expected();

        // The match is checked both ways: no repaint lies outside the expected areas, and every
        // expected rectangle was repainted.
        for (const auto& area : repaints->areas)
            EXPECT_TRUE (expected.containsRectangle (area)) << "repainted " << area.toString();

        for (const auto& area : expected)
            EXPECT_TRUE (repaints->areas.containsRectangle (area)) << "not repainted " << area.toString();
    }

    // A repaint of one cell paints it as the whole table does.
    overview.setCachedComponentImage (nullptr);
    // With the recorder removed, the full paint and a paint clipped to layer 2's gain cell are
    // compared pixel for pixel within that cell.
    const auto whole = paintToImage (overview);
    juce::Image one (juce::Image::ARGB, overview.getWidth(), overview.getHeight(), true);
    {
        juce::Graphics g (one);
        g.reduceClipRegion (cell (2, gain));
        overview.paintEntireComponent (g, true);
    }

    EXPECT_TRUE (sameImages (one.getClippedImage (cell (2, gain)), whole.getClippedImage (cell (2, gain))));
}

TEST_F (LayerOverviewTest, SetValuesAllocatesNothing)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under sanitizers";

    overview.setVisible (true);

    // Every kind of refresh: values, selection and a layer count that shows and hides the scroll bar.
    std::vector<std::pair<ParameterSnapshot, int>> refreshes;
    // Each pair differs from the one before in one way: a value, the selection, a switch to 5
    // layers that fit without a scroll bar, an unchanged repeat, and then back to 40 layers.
    refreshes.push_back ({ withColumn (40, gain, { 0.1f, 0.2f }), 0 });
    refreshes.push_back ({ withColumn (40, gain, { 0.1f, 0.3f }), 0 });
    refreshes.push_back ({ withColumn (40, gain, { 0.1f, 0.3f }), 30 });
    refreshes.push_back ({ withColumn (5, pitch, { -3.0f }), 4 });
    refreshes.push_back ({ withColumn (5, pitch, { -3.0f }), 4 });
    refreshes.push_back ({ withColumn (40, pan, { 0.5f, -0.5f }), 0 });

    // Counting starts only after the snapshots are built, so their own allocations stay out of it.
    const AllocationCounter counter;

    // Three rounds repeat every transition, including the step from 40 pan layers back to 40 gain
    // layers at the start of each later round.
    for (int round = 0; round < 3; ++round)
        for (const auto& [snapshot, selected] : refreshes)
            overview.setValues (snapshot, selected);

    EXPECT_EQ (counter.allocations(), 0u);
}

TEST_F (LayerOverviewTest, ScrollingKeepsANewSelectionVisible)
{
    // 16 rows are shown, so layer 30 as the bottom row puts layer 15 on top and ends at 75 + 16 *
    // 18 = 363.
    show (40, 30);
    EXPECT_EQ (firstVisibleRow(), 15) << "a selection below the rows becomes the bottom row";
    EXPECT_EQ (overview.cellBounds (30, 0).getBottom(), 75 + 16 * 18);

    overview.setValues (layersOf (40), 5);
    EXPECT_EQ (firstVisibleRow(), 5) << "a selection above them becomes the top row";

    // Layer 12 lies within rows 5 to 20, so nothing moves.
    overview.setValues (layersOf (40), 12);
    EXPECT_EQ (firstVisibleRow(), 5) << "a visible selection scrolls nothing";

    // Moving the scroll bar itself scrolls the rows, synchronously.
    scrollBar().setCurrentRangeStart (20.0, juce::sendNotificationSync);
    EXPECT_EQ (firstVisibleRow(), 20);
    EXPECT_EQ (scrollBar().getCurrentRangeStart(), 20.0);

    overview.setValues (withColumn (40, gain, { 0.5f }), 12);
    EXPECT_EQ (firstVisibleRow(), 20) << "new values keep the scroll position";

    // 39 layers with 16 shown allow a top row of up to 23, so 20 stays.
    overview.setValues (withColumn (39, gain, { 0.5f }), 12);
    EXPECT_EQ (firstVisibleRow(), 20) << "so does a new layer count while the selection stays";

    // 125 px below the header hold six 18 px rows. Rows 20 to 25 no longer include layer 12, which
    // lies above them and so becomes the top row.
    overview.setSize (overviewWidth, 200);
    EXPECT_EQ (overview.visibleRowCount(), 6);
    EXPECT_EQ (firstVisibleRow(), 12) << "a resize brings the selection back";

    // Four layers fit, so the rows return to the top and the bar hides.
    overview.setValues (layersOf (4), 3);
    EXPECT_EQ (firstVisibleRow(), 0);
    EXPECT_FALSE (scrollBar().isVisible());
}

//============================================================================== painting

TEST_F (LayerOverviewTest, PaintsNothingWithoutRoomForANumberColumnOrHeader)
{
    // A width of 26 leaves nothing past the number column, and a height of 75 leaves nothing below
    // the header; 10 by 10 fits neither.
    const juce::Point<int> sizes[] { { 26, 300 }, { 200, 75 }, { 10, 10 } };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.toString());
        // The values are set before each resize, so the resize alone has to produce the blank
        // image.
        overview.setValues (withColumn (3, gain, { 0.2f, 0.5f, 1.0f }), 0);
        overview.setSize (size.x, size.y);
        const auto image = paintToImage (overview);

        ASSERT_TRUE (isBlank (image));
    }

    // One pixel more in each direction is enough for the header's number cell to paint in the
    // control colour.
    overview.setSize (27, 76);
    EXPECT_TRUE (hasColour (paintToImage (overview), 2, 2, palette::control));
}

TEST_F (LayerOverviewTest, SelectedRowShowsAnAccentNumberCellAndBrighterValueCells)
{
    show (3, 1);
    const auto image = paintToImage (overview);

    // Row 1 spans y 105 to 135; row 0 above it is not selected.
    EXPECT_TRUE (hasColour (image, 3, 108, palette::accent));
    EXPECT_TRUE (hasColour (image, 30, 110, palette::panel.brighter (0.15f)));
    EXPECT_TRUE (hasColour (image, 230, 130, palette::panel.brighter (0.15f)));
    EXPECT_TRUE (hasColour (image, 3, 78, palette::control));
    EXPECT_TRUE (hasColour (image, 30, 80, palette::panel));

    // Column 0 starts at x 26, so x 25 is the number cell's last pixel and x 26 the value cell's
    // first; each carries its own outline.
    EXPECT_TRUE (hasColour (image, 26, 80, cellOutline)) << "a value cell's outline";
    EXPECT_TRUE (hasColour (image, 25, 80, cellOutline)) << "the number cell's outline";
    EXPECT_TRUE (hasColour (image, 30, 5, palette::control)) << "the header";
    // Three 30 px rows end at 165, so y 200 is left transparent.
    EXPECT_EQ (image.getPixelAt (30, 200).getAlpha(), 0) << "below the last row";

    saveScreenshot (image, "LayerOverview-selected");
}

// Where a bar lies in its cell: the first covered pixel inside the outline and how many follow,
// along the cell's middle, with the colour they were painted in.
struct Bar
{
    int start = 0;
    int width = 0;
    // Taken from the last bar pixel scanned.
    bool negative = false;
};

// The expected bar colours are the accent or the negative colour at 90% opacity over the fill,
// allowing 3 per channel. Every pixel outside a bar must match the fill.
Bar barIn (const juce::Image& image, juce::Rectangle<int> cell, juce::Colour fill)
{
    const auto positive = fill.overlaidWith (palette::accent.withAlpha (0.9f));
    const auto negative = fill.overlaidWith (negativeBar.withAlpha (0.9f));
    const int y = cell.getCentreY();
    Bar bar;

    // Covers the first to the last pixel inside the outline: 24 pixels for a 26 px cell.
    for (int x = cell.getX() + 1; x < cell.getRight() - 1; ++x)
    {
        const auto pixel = image.getPixelAt (x, y);
        const bool isPositive = channelsWithin (pixel, positive, 3);
        const bool isNegative = channelsWithin (pixel, negative, 3);

        if (! isPositive && ! isNegative)
        {
            EXPECT_TRUE (isNearColour (pixel, fill)) << "pixel " << x;
            continue;
        }

        // start is relative to the first inner pixel and is taken from the first bar pixel found.
        if (bar.width == 0)
            bar.start = x - (cell.getX() + 1);

        ++bar.width;
        bar.negative = isNegative;
    }

    return bar;
}

TEST_F (LayerOverviewTest, BarsAreScaledToTheirColumn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    // widths: the bar of each layer in pixels of the 24 inside the cell; negative for a bar
    // painted in the negative colour, which ends at the right inner edge.
    struct Case
    {
        const char* what;
        ParameterIndex kind;
        std::vector<float> values;
        std::vector<int> widths;
    };

    // Three layers at 375 px show no scroll bar, so each cell has 24 px inside. From the minimum
    // 0.2, the value 0.4 fills 0.2 / 0.4 of 24 = 12. From the maximum -12, the value -24 fills 12
    // / 36 of 24 = 8. With both signs, -1 and 0.5 are the extremes, so -0.5 fills 12. Dropping
    // -infinity leaves -12 to -24, so -24 is full.
    const Case cases[] {
        { "a single positive layer is full", gain, { 0.5f }, { 24 } },
        { "a single negative layer is full", pitch, { -12.0f }, { -24 } },
        { "all equal", sustain, { 0.65f, 0.65f, 0.65f }, { 24, 24, 24 } },
        { "all zero", pan, { 0.0f, 0.0f, 0.0f }, { 0, 0, 0 } },
        { "all above zero: from the minimum", gain, { 0.2f, 0.4f, 0.6f }, { 0, 12, 24 } },
        { "minimum at zero: from zero", gain, { 0.0f, 0.5f, 1.0f }, { 0, 12, 24 } },
        { "all below zero: from the maximum", pitch, { -12.0f, -24.0f, -48.0f }, { 0, -8, -24 } },
        { "both signs: each from zero", pan, { -0.5f, -1.0f, 0.5f }, { -12, -24, 24 } },
        // A value that is not finite draws no bar and leaves the others' scale alone.
        { "a NaN", gain, { nan, 0.5f, 1.0f }, { 0, 0, 24 } },
        { "an infinity", gain, { 0.25f, infinity, 0.5f }, { 0, 0, 24 } },
        { "a negative infinity", pitch, { -12.0f, -24.0f, -infinity }, { 0, -24, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int layers = (int) c.values.size();
        overview.setValues (withColumn (layers, c.kind, c.values), 0);
        const auto image = paintToImage (overview);

        for (int layer = 0; layer < layers; ++layer)
        {
            SCOPED_TRACE ("layer " + juce::String (layer + 1));
            // setValues selected layer 0, whose row is painted with the brighter fill.
            const auto fill = layer == 0 ? palette::panel.brighter (0.15f) : palette::panel;
            const auto bar = barIn (image, overview.cellBounds (layer, controlColumnOf (c.kind)), fill);
            const int width = std::abs (c.widths[(size_t) layer]);
            EXPECT_EQ (bar.width, width);

            if (width > 0)
            {
                EXPECT_EQ (bar.negative, c.widths[(size_t) layer] < 0);
                // Positive bars start at the left inner edge; negative ones end at the right, so
                // they start at 24 minus their width.
                EXPECT_EQ (bar.start, bar.negative ? 24 - width : 0);
            }
        }
    }
}

TEST_F (LayerOverviewTest, ScreenshotOfAFullTable)
{
    // Each column gets its own curve over 30 layers, so the screenshot shows rising, falling,
    // mixed-sign and constant columns.
    auto snapshot = layersOf (30);

    for (int layer = 0; layer < 30; ++layer)
    {
        const float phase = (float) layer / 29.0f;
        snapshot.layerValue (layer, pitch) = -24.0f + 48.0f * phase;
        snapshot.layerValue (layer, layerMorph) = phase;
        snapshot.layerValue (layer, gain) = 0.7f - 0.5f * phase;
        snapshot.layerValue (layer, pan) = std::sin (phase * 6.0f);
        snapshot.layerValue (layer, attack) = 0.025f + phase;
        snapshot.layerValue (layer, decay) = 0.22f;
        snapshot.layerValue (layer, sustain) = 0.65f * (1.0f - phase);
        snapshot.layerValue (layer, release) = 0.32f + 2.0f * phase * phase;
    }

    // 534 - 75 = 459 px hold 25 rows of 18 px, fewer than 30 layers, so the scroll bar must show.
    overview.setSize (207, 534);
    overview.setValues (snapshot, 4);
    EXPECT_TRUE (scrollBar().isVisible());
    saveScreenshot (paintToImage (overview), "LayerOverview-table");
}

TEST_F (LayerOverviewTest, HeaderNamesReadUpwards)
{
    show (3);
    const auto image = paintToImage (overview);
    const auto cell = overview.cellBounds (-1, controlColumnOf (release));

    // The ink of "Release" inside the cell's outline: tall and narrow once turned.
    juce::Rectangle<int> ink;

    // A pixel counts as ink when its green channel passes 120; the bounding box of all such pixels
    // grows one pixel at a time.
    for (int y = cell.getY() + 1; y < cell.getBottom() - 1; ++y)
        for (int x = cell.getX() + 1; x < cell.getRight() - 1; ++x)
            if (image.getPixelAt (x, y).getGreen() > 120)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GT (ink.getHeight(), 2 * ink.getWidth());
    // The ink must be centred within 3 px of y 37, the middle of the 75 px header.
    EXPECT_LE (std::abs (ink.getCentreY() - 37), 3);
}

//============================================================================== input

TEST_F (LayerOverviewTest, LeftClickOnARowAsksForItsLayer)
{
    overview.onSelect = [this] (int layer) { selections.push_back (layer); };
    show (5);

    struct Case
    {
        juce::Point<float> position;
        juce::ModifierKeys buttons;
        std::vector<int> selected;
    };

    // Five 30 px rows end at 225. y 170 is in row 3 and y 230 is below all rows. y 30 is in the
    // header, and x 5 is in the number column, which selects as well.
    const Case cases[] {
        { { 100.0f, 75.0f + 3 * 30 + 5 }, leftButton, { 3 } },
        { { 5.0f, 80.0f }, leftButton, { 0 } },
        { { 100.0f, 75.0f + 3 * 30 + 5 }, rightButton, {} },
        { { 100.0f, 30.0f }, leftButton, {} },
        { { 100.0f, 75.0f + 5 * 30 + 5 }, leftButton, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position.toString());
        selections.clear();
        overview.mouseDown (makeMouseEvent (overview, c.position.x, c.position.y, c.buttons));
        EXPECT_EQ (selections, c.selected);
    }

    // Rows scrolled out of sight shift the layers under the mouse.
    show (40, 30);
    selections.clear();
    // Selecting layer 30 leaves 15 as the top row, so y 80 in the first shown row means layer 15.
    overview.mouseDown (makeMouseEvent (overview, 100.0f, 80.0f));
    EXPECT_EQ (selections, std::vector<int> { 15 });

    // With no callback, a click has to go through without calling anything.
    overview.onSelect = nullptr;
    overview.mouseDown (makeMouseEvent (overview, 100.0f, 80.0f));
}

TEST_F (LayerOverviewTest, UpAndDownKeysAskForTheNeighbouringLayer)
{
    overview.onSelect = [this] (int layer) { selections.push_back (layer); };

    struct Case
    {
        int selected;
        juce::KeyPress key;
        int target;
    };

    // At the first and last of five layers, the key still asks for the same layer instead of going
    // past it. Shift and command make no difference.
    const Case cases[] {
        { 2, juce::KeyPress (juce::KeyPress::upKey), 1 },
        { 2, juce::KeyPress (juce::KeyPress::downKey), 3 },
        { 0, juce::KeyPress (juce::KeyPress::upKey), 0 },
        { 4, juce::KeyPress (juce::KeyPress::downKey), 4 },
        { 2, juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), 1 },
        { 2, juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::commandModifier, 0), 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription() + " on layer " + juce::String (c.selected + 1));
        show (5, c.selected);
        selections.clear();
        // Up and down are consumed whenever onSelect is set, even when the layer does not change.
        EXPECT_TRUE (overview.keyPressed (c.key));
        EXPECT_EQ (selections, std::vector<int> { c.target });
    }

    selections.clear();
    // Other keys are left for other handlers and select nothing.
    EXPECT_FALSE (overview.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_FALSE (overview.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (selections.empty());

    // With no callback, even up and down are not consumed.
    overview.onSelect = nullptr;
    EXPECT_FALSE (overview.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_FALSE (overview.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
}

TEST_F (LayerOverviewTest, WheelScrollsOnlyWhileRowsAreHidden)
{
    // Five layers fit, so the wheel leaves the rows where they are.
    show (5);
    wheel (-1.0f);
    EXPECT_EQ (firstVisibleRow(), 0);

    // 40 layers with 16 shown allow top rows 0 to 24.
    show (40);

    struct Step
    {
        float deltaY;
        int firstRow;
    };

    // Six rows per wheel unit, at least one, down for a negative delta; the bar keeps it in range.
    const Step steps[] {
        { -0.5f, 3 },
        { 0.05f, 2 },
        { 0.0f, 2 },
        { -0.25f, 4 },
        { -100.0f, 24 },
        { std::numeric_limits<float>::infinity(), 24 },
        { 100.0f, 0 },
        { -1.0e30f, 24 },
        { 1.0e30f, 0 },
    };

    // Traced from row 0: -0.5 moves 3 rows down. 0.05 gives 0.3 of a row, raised to one row up,
    // reaching 2. 0 moves nothing. -0.25 gives 1.5, moving 2 rows down to 4. -100 and -1e30 stop
    // at 24, and 100 and 1e30 stop at 0. An infinite delta leaves the rows at 24.
    for (const auto& step : steps)
    {
        wheel (step.deltaY);
        EXPECT_EQ (firstVisibleRow(), step.firstRow) << "after " << step.deltaY;
    }
}

TEST_F (LayerOverviewTest, TooltipNamesTheLayerKindAndValueUnderTheMouse)
{
    // Layers 1 and 3 both hold 0.7 in other columns than the one asked, and only layer 2 has a
    // pitch, so each tooltip must come from the cell under the mouse. Release, never set, reads
    // 0.000.
    auto snapshot = withColumn (3, gain, { 0.7f, 0.7f, 0.25f });
    snapshot.layerValue (1, pitch) = -12.0f;
    snapshot.layerValue (0, layerMorph) = 0.7f;
    overview.setValues (snapshot, 0);

    struct Case
    {
        juce::Point<float> position;
        const char* tooltip;
    };

    const auto inCell = [this] (int row, ParameterIndex kind)
    {
        return overview.cellBounds (row, controlColumnOf (kind)).getCentre().toFloat();
    };

    const Case cases[] {
        { inCell (2, gain), "Layer 3 Gain = 0.250" },
        { inCell (1, pitch), "Layer 2 Pitch = -12.000" },
        { inCell (0, layerMorph), "Layer 1 Morph = 0.700" },
        { inCell (0, release), "Layer 1 Release = 0.000" },
        { { 10.0f, 80.0f }, "" },     // number column
        { { 100.0f, 30.0f }, "" },    // header
        { { 100.0f, 300.0f }, "" },   // below the rows
    };

    for (const auto& c : cases)
    {
        // A stale tooltip set first shows that a move outside the value cells clears it instead of
        // leaving it in place.
        overview.setTooltip ("stale");
        overview.mouseMove (makeMouseEvent (overview, c.position.x, c.position.y, noButton));
        // The layer number, the column's name and the value with three decimals make up the
        // tooltip.
        EXPECT_EQ (overview.getTooltip(), juce::String (c.tooltip)) << c.position.toString();
    }
}

} // namespace
} // namespace partiva::test
