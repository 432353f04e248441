/*
 * Checks the editor's layout to the pixel. It covers every child at the default 1150 x 720, the
 * top and waveform rows at the largest size and at a forced 400 x 200, the resize limits, the
 * three dividers and their clamps, the spectrum panel that widens the window, and code-only mode.
 * Tables pair a name with a lambda that reads bounds from an editor, so a failure names the child
 * it concerns. Each test builds its own EditorRig. Dragged column widths and the layer controls'
 * height are kept in the editor and survive a resize, and a window at or above its limits clamps
 * them for good.
 */
#include "EditorTestRig.h"

#include <functional>
#include <set>
#include <vector>

namespace partiva::test
{
namespace
{
using Bounds = juce::Rectangle<int>;

// One row of the default-size table: the name printed on a mismatch, how to read the bounds, and
// the bounds expected.
struct ChildBounds
{
    const char* name;
    std::function<Bounds (Editor&)> bounds;
    Bounds expected;
};

// Children are read through this; the three panels come from Access as rectangles already, so
// their lambdas return them directly.
Bounds of (juce::Component& component) { return component.getBounds(); }

// Every child and panel at the first size, spectrum hidden.
const std::vector<ChildBounds>& initialLayout()
{
    // Built once as a function-local static; the spectrum test copies it before erasing a row. The
    // main area runs from x 18 to 1132: overview 207, divider 10, centre column 404, divider 10
    // and script panel 483, so 18 + 207 + 10 + 404 + 10 + 483 = 1132, with 18 left to the window's
    // edge at 1150.
    static const std::vector<ChildBounds> table {
        { "presetBox", [] (Editor& e) { return of (Access::presetBox (e)); }, { 575, 25, 150, 28 } },
        { "savePresetButton", [] (Editor& e) { return of (Access::savePresetButton (e)); }, { 730, 25, 88, 28 } },
        { "outputLabel", [] (Editor& e) { return of (Access::outputLabel (e)); }, { 830, 14, 47, 50 } },
        { "outputSlider", [] (Editor& e) { return of (Access::outputSlider (e)); }, { 877, 23, 143, 32 } },
        { "spectrumButton", [] (Editor& e) { return of (Access::spectrumButton (e)); }, { 1032, 25, 100, 28 } },
        { "keyboard", [] (Editor& e) { return of (Access::keyboard (e)); }, { 18, 650, 1114, 56 } },
        { "layersLabel", [] (Editor& e) { return of (Access::layersLabel (e)); }, { 23, 75, 54, 27 } },
        { "layerCountSlider", [] (Editor& e) { return of (Access::layerCountSlider (e)); }, { 77, 75, 105, 27 } },
        { "layerOverview", [] (Editor& e) { return of (Access::layerOverview (e)); }, { 18, 104, 207, 534 } },
        { "layerViewDivider", [] (Editor& e) { return of (Access::layerViewDivider (e)); }, { 225, 73, 10, 565 } },
        { "waveformPanel", [] (Editor& e) { return Access::waveformPanel (e); }, { 235, 73, 404, 339 } },
        { "controlsDivider", [] (Editor& e) { return of (Access::controlsDivider (e)); }, { 235, 412, 404, 10 } },
        { "layerControlsPanel", [] (Editor& e) { return Access::layerControlsPanel (e); }, { 235, 422, 404, 216 } },
        { "scriptDivider", [] (Editor& e) { return of (Access::scriptDivider (e)); }, { 639, 73, 10, 565 } },
        { "scriptPanel", [] (Editor& e) { return Access::scriptPanel (e); }, { 649, 73, 483, 565 } },
        { "waveformsLabel", [] (Editor& e) { return of (Access::waveformsLabel (e)); }, { 247, 85, 380, 21 } },
        { "waveAButton", [] (Editor& e) { return of (Access::waveAButton (e)); }, { 247, 110, 32, 26 } },
        { "waveBButton", [] (Editor& e) { return of (Access::waveBButton (e)); }, { 282, 110, 32, 26 } },
        { "freehandButton", [] (Editor& e) { return of (Access::freehandButton (e)); }, { 326, 110, 70, 26 } },
        { "pointsButton", [] (Editor& e) { return of (Access::pointsButton (e)); }, { 399, 110, 55, 26 } },
        { "smoothButton", [] (Editor& e) { return of (Access::smoothButton (e)); }, { 459, 110, 63, 26 } },
        { "shapeBox", [] (Editor& e) { return of (Access::shapeBox (e)); }, { 525, 110, 102, 26 } },
        { "waveEditor", [] (Editor& e) { return of (Access::waveEditor (e)); }, { 247, 145, 380, 255 } },
        { "layerLabel", [] (Editor& e) { return of (Access::layerLabel (e)); }, { 245, 429, 110, 24 } },
        { "first caption", [] (Editor& e) { return of (Access::layerControl (e, 0).label); }, { 245, 453, 96, 17 } },
        { "first knob", [] (Editor& e) { return of (Access::layerControl (e, 0).slider); }, { 251, 472, 84, 66 } },
        { "last caption", [] (Editor& e) { return of (Access::layerControl (e, 7).label); }, { 533, 542, 96, 17 } },
        { "last knob", [] (Editor& e) { return of (Access::layerControl (e, 7).slider); }, { 539, 561, 84, 66 } },
        { "scriptLabel", [] (Editor& e) { return of (Access::scriptLabel (e)); }, { 660, 84, 332, 28 } },
        { "wrapButton", [] (Editor& e) { return of (Access::wrapButton (e)); }, { 992, 84, 65, 28 } },
        { "helpButton", [] (Editor& e) { return of (Access::helpButton (e)); }, { 1062, 84, 26, 28 } },
        { "codeViewButton", [] (Editor& e) { return of (Access::codeViewButton (e)); }, { 1093, 84, 28, 28 } },
        { "codeEditor", [] (Editor& e) { return of (Access::codeEditor (e)); }, { 660, 121, 461, 434 } },
        { "wrappedEditor", [] (Editor& e) { return of (Access::wrappedEditor (e)); }, { 660, 121, 461, 434 } },
        { "statusLabel", [] (Editor& e) { return of (Access::statusLabel (e)); }, { 660, 597, 461, 30 } },
        { "applyButton", [] (Editor& e) { return of (Access::applyButton (e)); }, { 1055, 564, 66, 29 } },
        { "detachButton", [] (Editor& e) { return of (Access::detachButton (e)); }, { 991, 564, 60, 29 } },
        { "seedLabel", [] (Editor& e) { return of (Access::seedLabel (e)); }, { 660, 564, 34, 29 } },
        { "seedEditor", [] (Editor& e) { return of (Access::seedEditor (e)); }, { 694, 564, 86, 29 } },
    };
    return table;
}

// The rows of controls at two more sizes. At the largest size the rows laid out from the right
// move with the window; at a size below the limits, which a host may force, the rows run out of
// width and their last cells shrink to nothing.
struct RowBounds
{
    const char* name;
    std::function<Bounds (Editor&)> bounds;
    // Rows laid out from the right shift by the 450 px gained over the default width, so
    // spectrumButton goes from 1032 to 1482; rows laid out from the left stay where they were.
    Bounds largest;   // at 1600 x 1000
    // At 400 wide the top row is laid from the right edge at 382. spectrumButton, outputSlider and
    // outputLabel keep their widths, savePresetButton gets the 50 px left down to the margin at
    // 18, and presetBox gets nothing.
    Bounds forced;    // at 400 x 200
};

const std::vector<RowBounds>& rowLayouts()
{
    static const std::vector<RowBounds> table {
        { "layersLabel", [] (Editor& e) { return of (Access::layersLabel (e)); },
          { 23, 75, 54, 27 }, { 23, 75, 54, 27 } },
        { "layerCountSlider", [] (Editor& e) { return of (Access::layerCountSlider (e)); },
          { 77, 75, 105, 27 }, { 77, 75, 105, 27 } },
        { "presetBox", [] (Editor& e) { return of (Access::presetBox (e)); },
          { 1025, 25, 150, 28 }, { 18, 25, 0, 28 } },
        { "savePresetButton", [] (Editor& e) { return of (Access::savePresetButton (e)); },
          { 1180, 25, 88, 28 }, { 18, 25, 50, 28 } },
        { "outputLabel", [] (Editor& e) { return of (Access::outputLabel (e)); },
          { 1280, 14, 47, 50 }, { 80, 14, 47, 50 } },
        { "outputSlider", [] (Editor& e) { return of (Access::outputSlider (e)); },
          { 1327, 23, 143, 32 }, { 127, 23, 143, 32 } },
        { "spectrumButton", [] (Editor& e) { return of (Access::spectrumButton (e)); },
          { 1482, 25, 100, 28 }, { 282, 25, 100, 28 } },
        { "waveAButton", [] (Editor& e) { return of (Access::waveAButton (e)); },
          { 247, 110, 32, 26 }, { 247, 85, 32, 0 } },
        { "waveBButton", [] (Editor& e) { return of (Access::waveBButton (e)); },
          { 282, 110, 32, 26 }, { 282, 85, 32, 0 } },
        { "freehandButton", [] (Editor& e) { return of (Access::freehandButton (e)); },
          { 326, 110, 70, 26 }, { 326, 85, 34, 0 } },
        { "pointsButton", [] (Editor& e) { return of (Access::pointsButton (e)); },
          { 399, 110, 55, 26 }, { 360, 85, 0, 0 } },
        { "smoothButton", [] (Editor& e) { return of (Access::smoothButton (e)); },
          { 459, 110, 63, 26 }, { 360, 85, 0, 0 } },
        { "shapeBox", [] (Editor& e) { return of (Access::shapeBox (e)); },
          { 525, 110, 102, 26 }, { 360, 85, 0, 0 } },
        { "scriptLabel", [] (Editor& e) { return of (Access::scriptLabel (e)); },
          { 660, 84, 782, 28 }, { 393, 84, 0, 23 } },
        { "wrapButton", [] (Editor& e) { return of (Access::wrapButton (e)); },
          { 1442, 84, 65, 28 }, { 393, 84, 0, 23 } },
        { "helpButton", [] (Editor& e) { return of (Access::helpButton (e)); },
          { 1512, 84, 26, 28 }, { 393, 84, 0, 23 } },
        { "codeViewButton", [] (Editor& e) { return of (Access::codeViewButton (e)); },
          { 1543, 84, 28, 28 }, { 393, 84, 0, 23 } },
        { "seedLabel", [] (Editor& e) { return of (Access::seedLabel (e)); },
          { 660, 844, 34, 29 }, { 393, 107, 0, 0 } },
        { "seedEditor", [] (Editor& e) { return of (Access::seedEditor (e)); },
          { 694, 844, 86, 29 }, { 393, 107, 0, 0 } },
        { "detachButton", [] (Editor& e) { return of (Access::detachButton (e)); },
          { 1441, 844, 60, 29 }, { 393, 107, 0, 0 } },
        { "applyButton", [] (Editor& e) { return of (Access::applyButton (e)); },
          { 1505, 844, 66, 29 }, { 393, 107, 0, 0 } },
    };
    return table;
}

void expectLayout (Editor& editor, const std::vector<ChildBounds>& table)
{
    // EXPECT rather than ASSERT, so one test reports every child that is out of place, each tagged
    // with its name.
    for (const auto& child : table)
        EXPECT_EQ (child.bounds (editor), child.expected) << child.name;
}

int scriptWidth (Editor& e) { return Access::scriptPanel (e).getWidth(); }

// The stored column sizes and the script panel's share always fill the main area exactly.
void expectColumnsFill (Editor& e, int mainWidth)
{
    // The two 10s are the dividers. At the default size this is 207 + 10 + 404 + 10 + 483 = 1114.
    EXPECT_EQ (Access::layerViewWidth (e) + 10 + Access::centreColumnWidth (e) + 10 + scriptWidth (e), mainWidth);
}

// A divider dragged by a whole distance at once, as its mouse handling reports it.
void drag (Divider& divider, int delta)
{
    // An ASSERT in a void helper returns from the helper only: a divider with no callback fails
    // the test, but the caller goes on.
    ASSERT_TRUE (divider.onMove);
    // The whole distance arrives in a single call, so any clamp the editor applies is seen at once
    // and not step by step.
    divider.onMove (delta);
}

// A key press from its key code alone, with no modifiers and no character.
juce::KeyPress arrow (int keyCode) { return juce::KeyPress (keyCode); }
} // namespace

TEST (EditorLayout, InitialSizePlacesEveryChild)
{
    EditorRig rig;
    auto& editor = *rig.editor;

    EXPECT_EQ (editor.getWidth(), 1150);
    EXPECT_EQ (editor.getHeight(), 720);
    expectLayout (editor, initialLayout());
    // The key width is the keyboard's width divided by 29: 1114 / 29 ≈ 38.41.
    EXPECT_NEAR (Access::keyboard (editor).getKeyWidth(), 1114.0f / 29.0f, 1e-4f);
}

TEST (EditorLayout, RowsOfControlsAtTheLargestAndAForcedSmallSize)
{
    EditorRig rig;
    auto& e = *rig.editor;

    e.setSize (1600, 1000);
    for (const auto& row : rowLayouts())
        EXPECT_EQ (row.bounds (e), row.largest) << row.name << " at 1600 x 1000";

    // The size is below the limits checked in the next test; the second set of rows expects what
    // the layout does when a host forces it.
    e.setBounds (0, 0, 400, 200);
    for (const auto& row : rowLayouts())
        EXPECT_EQ (row.bounds (e), row.forced) << row.name << " at 400 x 200";
}

TEST (EditorLayout, ResizeLimitsHoldTheWindowBetween950x620And1600x1000)
{
    EditorRig rig;
    // The editor must have a constrainer; its limits are read back directly rather than by trying
    // to resize past them.
    auto* constrainer = rig.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 950);
    EXPECT_EQ (constrainer->getMinimumHeight(), 620);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1000);
}

TEST (EditorLayout, SmallestWindowKeepsTheScriptPanelAt270)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.setSize (950, 620);

    // w = 914: the script panel has 914 - 207 - 10 - 404 - 10 = 283.
    EXPECT_EQ (scriptWidth (e), 283);
    // The keyboard keeps 18 px margins at the sides and ends 14 px above the bottom: 950 - 36 =
    // 914 wide, and 550 + 56 = 606 = 620 - 14.
    EXPECT_EQ (Access::keyboard (e).getBounds(), Bounds (18, 550, 914, 56));
    // The layer controls keep their default 216 px height even though the window is 100 px
    // shorter.
    EXPECT_EQ (Access::layerControlsPanel (e).getHeight(), 216);

    // The 500 px drag is clamped so that the script panel keeps 270 with the centre column at 404:
    // 914 - 10 - 404 - 10 - 270 = 220.
    drag (Access::layerViewDivider (e), 500);
    EXPECT_EQ (Access::layerViewWidth (e), 220);
    EXPECT_EQ (scriptWidth (e), 270);

    drag (Access::scriptDivider (e), 500);
    // 624 is 914 minus the two 10 px dividers and the script panel's 270, so with the overview at
    // 220 the centre column cannot grow past its 404.
    EXPECT_EQ (Access::centreColumnWidth (e), 404); // max (404, 624 - 220)
    EXPECT_EQ (scriptWidth (e), 270);
    expectColumnsFill (e, 914);
}

TEST (EditorLayout, LargestWindowWidensOnlyTheScriptPanel)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.setSize (1600, 1000);

    EXPECT_EQ (Access::layerViewWidth (e), 207);
    EXPECT_EQ (Access::centreColumnWidth (e), 404);
    // All 450 px of extra width go to the script panel; the overview and the centre column keep
    // their widths.
    EXPECT_EQ (scriptWidth (e), 483 + 450);
    // The 280 px of extra height go to the overview (534 + 280 = 814) and move the keyboard down
    // from 650 to 930.
    EXPECT_EQ (Access::layerOverview (e).getBounds(), Bounds (18, 104, 207, 814));
    EXPECT_EQ (Access::keyboard (e).getBounds(), Bounds (18, 930, 1564, 56));
    EXPECT_EQ (Access::spectrumButton (e).getBounds(), Bounds (1482, 25, 100, 28));
    // The extra height goes to the waveform panel; the layer controls keep their height.
    EXPECT_EQ (Access::layerControlsPanel (e), Bounds (235, 702, 404, 216));
    // The waveform panel's 339 + 280 = 619, and the layer controls move from y 422 to 702 with
    // their 216 px height unchanged.
    EXPECT_EQ (Access::waveformPanel (e), Bounds (235, 73, 404, 619));
}

TEST (EditorLayout, NarrowingClampsTheColumnsForGood)
{
    EditorRig rig;
    auto& e = *rig.editor;

    // 207 + 200 = 407, below the 420 limit at this width (1114 - 10 - 404 - 10 - 270), so the drag
    // is taken whole.
    drag (Access::layerViewDivider (e), 200);
    EXPECT_EQ (Access::layerViewWidth (e), 407);
    e.setSize (950, 720);
    // At 950 the main area is 914, and 914 - 10 - 404 - 10 - 270 = 220, as in the smallest-window
    // test.
    EXPECT_EQ (Access::layerViewWidth (e), 220);

    // Widening again does not bring the wider column back.
    e.setSize (1150, 720);
    EXPECT_EQ (Access::layerViewWidth (e), 220);
    // With the overview kept at 220, the script panel takes the rest: 1114 - 220 - 10 - 404 - 10 =
    // 470.
    expectColumnsFill (e, 1114);
}

TEST (EditorLayout, DividersMoveBy8AndStopAtTheirClamps)
{
    struct DividerCase
    {
        const char* name;
        std::function<Divider& (Editor&)> divider;
        // The key that grows the measured size for the two column dividers, and that shrinks the
        // layer controls for the controls divider.
        int rightOrDownKey;
        std::function<int (Editor&)> size;
        int afterStep;      // one arrow step right or down from the initial layout
        int farForward;     // dragged 1000 px right or down
        int farBack;        // dragged 1000 px left or up
    };

    const std::vector<DividerCase> cases {
        { "layer view", [] (Editor& e) -> Divider& { return Access::layerViewDivider (e); }, juce::KeyPress::rightKey,
          [] (Editor& e) { return Access::layerViewWidth (e); }, 215, 420, 207 },
        { "script", [] (Editor& e) -> Divider& { return Access::scriptDivider (e); }, juce::KeyPress::rightKey,
          [] (Editor& e) { return Access::centreColumnWidth (e); }, 412, 617, 404 },
        // Down makes the layer controls shorter; the waveform panel keeps at least 130.
        { "controls", [] (Editor& e) -> Divider& { return Access::controlsDivider (e); }, juce::KeyPress::downKey,
          [] (Editor& e) { return Access::layerControlsHeight (e); }, 208, 158, 425 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig rig;
        auto& e = *rig.editor;
        auto& divider = c.divider (e);

        // keyPressed returns true only when the divider handles the key itself.
        EXPECT_TRUE (divider.keyPressed (arrow (c.rightOrDownKey)));
        EXPECT_EQ (c.size (e), c.afterStep);

        drag (divider, 1000);
        EXPECT_EQ (c.size (e), c.farForward);
        // -2000 from the forward clamp goes past the minimum, so farBack is the lower clamp
        // reached in one move.
        drag (divider, -2000);
        EXPECT_EQ (c.size (e), c.farBack);

        // Whatever clamps applied, the columns still add up to the 1114 px main area and the
        // minimums hold.
        expectColumnsFill (e, 1114);
        EXPECT_GE (scriptWidth (e), 270);
        EXPECT_GE (Access::waveformPanel (e).getHeight(), 130);
    }
}

TEST (EditorLayout, DividerFollowsTheLayoutAfterAMove)
{
    EditorRig rig;
    auto& e = *rig.editor;
    drag (Access::layerViewDivider (e), 8);

    // The divider is placed again from the stored width: 225 + 8 = 233. The centre column starts 8
    // px later and the script panel loses those 8 px (483 - 8 = 475).
    EXPECT_EQ (Access::layerViewDivider (e).getBounds(), Bounds (233, 73, 10, 565));
    EXPECT_EQ (Access::layerOverview (e).getWidth(), 215);
    EXPECT_EQ (Access::waveformPanel (e).getX(), 243);
    EXPECT_EQ (scriptWidth (e), 475);

    drag (Access::controlsDivider (e), 8);
    // The controls divider starts at the moved column's x of 243 and goes 8 px down to y 420; the
    // waveform panel above it grows from 339 to 347.
    EXPECT_EQ (Access::controlsDivider (e).getBounds(), Bounds (243, 420, 404, 10));
    EXPECT_EQ (Access::waveformPanel (e).getHeight(), 347);
}

TEST (EditorLayout, KnobRowsFollowTheLayerControlsHeight)
{
    struct RowCase
    {
        int height;
        int rowHeight;
        int knobHeight;
    };

    // At 158 the rows are 60 high (caption 17, knob 37); at 216 they are 89 (caption 17, knob 66).
    for (const auto& c : { RowCase { 158, 60, 37 }, RowCase { 216, 89, 66 } })
    {
        SCOPED_TRACE (c.height);
        EditorRig rig;
        auto& e = *rig.editor;
        // Down shrinks the layer controls, so the drag is 58 px for 158 and nothing for 216.
        drag (Access::controlsDivider (e), 216 - c.height);
        ASSERT_EQ (Access::layerControlsHeight (e), c.height);

        const auto panel = Access::layerControlsPanel (e);
        // 7 is the gap above the layer label and 24 is its height: at the default layout 422 + 7 +
        // 24 = 453, the first caption's y.
        const auto top = panel.getY() + 7 + 24;

        for (int i = 0; i < 8; ++i)
        {
            const auto& control = Access::layerControl (e, i);
            // i / 4 picks the row, controls 0 to 3 in the first and 4 to 7 in the second. Each row
            // is (height - 38) / 2, so (216 - 38) / 2 = 89.
            const auto rowTop = top + (i / 4) * c.rowHeight;
            EXPECT_EQ (control.label.getY(), rowTop) << i;
            EXPECT_EQ (control.label.getHeight(), 17) << i;
            // The knob starts 2 px below the 17 px caption and leaves 4 px at the bottom of its
            // row: 89 - 19 - 4 = 66 and 60 - 19 - 4 = 37.
            EXPECT_EQ (control.slider.getY(), rowTop + 19) << i;
            EXPECT_EQ (control.slider.getHeight(), c.knobHeight) << i;
            // Four equal cells of the 384 px inner width, each knob inset 6 at the sides.
            EXPECT_EQ (control.label.getX(), 245 + 96 * (i % 4)) << i;
            EXPECT_EQ (control.slider.getWidth(), 84) << i;
        }
    }
}

TEST (EditorLayout, SpectrumWidensTheWindowAndLeavesTheMainAreaAlone)
{
    EditorRig rig;
    auto& e = *rig.editor;
    click (Access::spectrumButton (e));

    EXPECT_TRUE (Access::spectrumView (e).isVisible());
    // The window grows by a 10 px divider plus a 248 px view: 1150 + 258 = 1408. The divider sits
    // at the old right edge of the main area, 1132.
    EXPECT_EQ (e.getWidth(), 1408);
    EXPECT_EQ (Access::spectrumDivider (e).getBounds(), Bounds (1132, 73, 10, 565));
    EXPECT_EQ (Access::spectrumView (e).getBounds(), Bounds (1142, 73, 248, 565));
    // spectrumButton moves right by the same 258 px, from 1032 to 1290.
    EXPECT_EQ (Access::spectrumButton (e).getBounds(), Bounds (1290, 25, 100, 28));
    EXPECT_EQ (Access::spectrumButton (e).getButtonText(), "Spectrum  " + juce::String::charToString (0x25c2));

    // A copy of the static table, so that erasing the moved button leaves the original intact for
    // the check after the panel closes.
    auto table = initialLayout();
    table.erase (std::remove_if (table.begin(), table.end(),
                                 [] (const ChildBounds& c) { return juce::String (c.name) == "spectrumButton"; }),
                 table.end());
    expectLayout (e, table);

    auto* constrainer = e.getConstrainer();
    // Both limits move by the same 258 px the panel adds to the window.
    EXPECT_EQ (constrainer->getMinimumWidth(), 950 + 258);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600 + 258);

    click (Access::spectrumButton (e));
    EXPECT_FALSE (Access::spectrumView (e).isVisible());
    EXPECT_FALSE (Access::spectrumDivider (e).isVisible());
    // Closing the panel takes the 258 px back off the window and restores both limits.
    EXPECT_EQ (e.getWidth(), 1150);
    EXPECT_EQ (constrainer->getMinimumWidth(), 950);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (Access::spectrumButton (e).getButtonText(), "Spectrum  " + juce::String::charToString (0x25b8));
    expectLayout (e, initialLayout());
}

TEST (EditorLayout, SpectrumDividerResizesTheViewAndTheWindow)
{
    EditorRig rig;
    auto& e = *rig.editor;
    click (Access::spectrumButton (e));

    drag (Access::spectrumDivider (e), 500);
    // The view is clamped at 400 wide, so the window gains 400 - 248 = 152 rather than the full
    // 500.
    EXPECT_EQ (Access::spectrumWidth (e), 400);
    EXPECT_EQ (e.getWidth(), 1408 + 152);
    EXPECT_EQ (Access::spectrumView (e).getBounds(), Bounds (1142, 73, 400, 565));
    // Widening the view grows the window to the right, so the main area and the divider do not
    // move.
    EXPECT_EQ (Access::spectrumDivider (e).getX(), 1132); // the divider itself stays put

    drag (Access::spectrumDivider (e), -1000);
    // The view is clamped at 180, so the window becomes 1150 + 10 + 180 = 1340, and the minimum
    // width takes the same 190 px.
    EXPECT_EQ (Access::spectrumWidth (e), 180);
    EXPECT_EQ (e.getWidth(), 1150 + 190);
    EXPECT_EQ (e.getConstrainer()->getMinimumWidth(), 950 + 190);
    expectColumnsFill (e, 1114);
}

TEST (EditorLayout, CodeOnlyModeGivesTheWholeWindowToTheScript)
{
    EditorRig rig;
    auto& e = *rig.editor;
    click (Access::spectrumButton (e));
    click (Access::codeViewButton (e));

    ASSERT_TRUE (Access::codeOnly (e));
    EXPECT_EQ (e.getWidth(), 1408); // the spectrum's width stays part of the window
    // The script panel fills the window inside a 14 px margin: 1408 - 28 = 1380 and 720 - 28 =
    // 692.
    EXPECT_EQ (Access::scriptPanel (e), Bounds (14, 14, 1380, 692));
    // The code editor is inset 11 px from the panel (14 + 11 = 25) and is 1380 - 22 = 1358 wide.
    EXPECT_EQ (Access::codeEditor (e).getBounds(), Bounds (25, 62, 1358, 561));
    EXPECT_EQ (Access::statusLabel (e).getBounds(), Bounds (25, 665, 1358, 30));
    EXPECT_EQ (Access::codeViewButton (e).getTitle(), "Restore full editor");
    EXPECT_EQ (Access::codeViewButton (e).getTooltip(), "Restore full editor (Escape)");

    // Hidden here are controls from each part of the main view: a sample of it, with the full set
    // checked in the next test.
    for (auto* hidden : std::initializer_list<juce::Component*> {
             &Access::layerOverview (e), &Access::keyboard (e), &Access::waveEditor (e), &Access::presetBox (e),
             &Access::spectrumButton (e), &Access::spectrumView (e), &Access::spectrumDivider (e),
             &Access::layerControl (e, 3).slider, &Access::layerControl (e, 3).label, &Access::scriptDivider (e) })
        EXPECT_FALSE (hidden->isVisible()) << hidden->getTitle();

    for (auto* shown : std::initializer_list<juce::Component*> {
             &Access::codeEditor (e), &Access::applyButton (e), &Access::seedEditor (e), &Access::statusLabel (e),
             &Access::wrapButton (e), &Access::helpButton (e), &Access::codeViewButton (e), &Access::detachButton (e) })
        EXPECT_TRUE (shown->isVisible()) << shown->getTitle();

    // Leaving restores the spectrum panel from the button, which code-only mode left on.
    click (Access::codeViewButton (e));
    EXPECT_FALSE (Access::codeOnly (e));
    // The spectrum button's toggle state survives code-only mode, and the view comes back at its
    // earlier 248 px width.
    EXPECT_TRUE (Access::spectrumButton (e).getToggleState());
    EXPECT_TRUE (Access::spectrumView (e).isVisible());
    EXPECT_EQ (Access::spectrumView (e).getBounds(), Bounds (1142, 73, 248, 565));
    EXPECT_EQ (Access::codeViewButton (e).getTitle(), "Show code only");
    EXPECT_EQ (Access::codeViewButton (e).getTooltip(), "Expand the script editor");
    EXPECT_TRUE (Access::keyboard (e).isVisible());
    // The script panel is back at its default bounds.
    EXPECT_EQ (Access::scriptPanel (e), Bounds (649, 73, 483, 565));
}

// Code-only mode hides every child but the script panel's and the window's resize corner, and
// leaving it shows again exactly what showed before: a control added to the main view but left
// out of the hidden ones, or hidden but never shown again, fails here.
TEST (EditorLayout, CodeOnlyModeShowsOnlyTheScriptPanelAndLeavingRestoresTheRest)
{
    EditorRig rig;
    auto& e = *rig.editor;
    // A set of the editor's direct children that are visible, so that comparing sets ignores their
    // order.
    const auto visibleChildren = [&e]
    {
        std::set<juce::Component*> shown;
        for (auto* child : e.getChildren())
            if (child->isVisible())
                shown.insert (child);
        return shown;
    };

    const auto before = visibleChildren();
    // More than 40 visible children, so that an empty or near-empty view cannot pass the
    // comparisons below.
    EXPECT_GT (before.size(), 40u) << "the main view and the layer controls show";

    click (Access::codeViewButton (e));
    // Asserted first because the set below dereferences the corner through get().
    ASSERT_NE (e.resizableCorner, nullptr);
    const std::set<juce::Component*> scriptPanelAndCorner {
        &Access::scriptLabel (e), &Access::wrapButton (e), &Access::helpButton (e), &Access::codeViewButton (e),
        &Access::codeEditor (e), &Access::seedLabel (e), &Access::seedEditor (e), &Access::detachButton (e),
        &Access::applyButton (e), &Access::statusLabel (e), e.resizableCorner.get()
    };
    EXPECT_EQ (visibleChildren(), scriptPanelAndCorner);

    click (Access::codeViewButton (e));
    // Every child visible before is visible again, and no child that was hidden before is left
    // showing.
    EXPECT_EQ (visibleChildren(), before);
}

TEST (EditorLayout, SizeBelowTheLimitsKeepsTheRememberedSizes)
{
    // JUCE's VST3 wrapper lays the editor out at 1 x 1 once, before the host's real size.
    for (const auto& small : { Bounds (0, 0, 1, 1), Bounds (0, 0, 0, 0) })
    {
        SCOPED_TRACE (small.toString());
        EditorRig rig;
        auto& e = *rig.editor;
        // Each size is below the limits; the stored widths and heights must come back unchanged
        // once the real size arrives.
        e.setBounds (small);
        e.setBounds (0, 0, 1150, 720);

        EXPECT_EQ (Access::layerViewWidth (e), 207);
        EXPECT_EQ (Access::centreColumnWidth (e), 404);
        EXPECT_EQ (Access::layerControlsHeight (e), 216);
        expectLayout (e, initialLayout());
    }

    // With the spectrum shown the limit is 1208 wide: one pixel less keeps a dragged column, the
    // limit itself clamps it for good.
    EditorRig rig;
    auto& e = *rig.editor;
    click (Access::spectrumButton (e));
    drag (Access::layerViewDivider (e), 40);
    // 207 + 40 = 247, which fits: at the default width the overview may grow to 420.
    ASSERT_EQ (Access::layerViewWidth (e), 247);

    e.setBounds (0, 0, 1207, 720);
    e.setBounds (0, 0, 1408, 720);
    // At 1207 the window is below the 1208 limit (950 + 258), so the stored 247 is kept for the
    // return to 1408.
    EXPECT_EQ (Access::layerViewWidth (e), 247);

    e.setBounds (0, 0, 1208, 720);
    e.setBounds (0, 0, 1408, 720);
    // At 1208 the main area is 1208 - 36 - 258 = 914, which clamps the overview to 220, and the
    // clamp lasts after widening again.
    EXPECT_EQ (Access::layerViewWidth (e), 220);
}

TEST (EditorLayout, WindowBelowItsLimitsDrawsNothingWithANegativeSize)
{
    EditorRig rig;
    auto& e = *rig.editor;
    // A host may force a size the limits would refuse; setBounds bypasses the constrainer.
    e.setBounds (0, 0, 400, 200);

    // Even when the window is too small, every panel's size is clamped at zero and never goes
    // negative.
    EXPECT_GE (Access::scriptPanel (e).getWidth(), 0);
    EXPECT_GE (Access::waveformPanel (e).getHeight(), 0);
    EXPECT_GE (Access::layerControlsPanel (e).getHeight(), 0);

    const auto image = paintToImage (e);
    // The pixel near the top left corner, inside the 18 px margin, is the palette's background
    // colour, so the forced size still paints.
    EXPECT_TRUE (hasColour (image, 5, 5, palette::background));
}

} // namespace partiva::test
