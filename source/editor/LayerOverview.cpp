/*
 * Draws a table of per-layer values: a header of turned column names, a number column, and one
 * cell per layer and layer control with a bar scaled to that column's range across the layers.
 * setValues takes each new snapshot and selected layer, returns early when nothing changed and
 * otherwise repaints either everything or only the cells that changed; updateScrollBar keeps
 * firstVisibleRow in range and the selection in view. Rows share the height below the header
 * within 18 to 30 pixels, and rows that do not fit are reached through the scroll bar or the
 * wheel. Clicks and arrow keys only report a row through onSelect; the selection moves when
 * setValues is next called.
 */
#include "LayerOverview.h"

#include "Fonts.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace partiva
{
namespace
{
constexpr int headerHeight = 75;
constexpr int numberColumnWidth = 26;
constexpr int scrollBarWidth = 10;
constexpr int minimumRowHeight = 18;
constexpr int maximumRowHeight = 30;
// One value column per entry in layerControlOrder, in that order.
constexpr int columnCount = static_cast<int> (layerControlOrder.size());

constexpr float fontHeight = 13.0f;
constexpr int outlineThickness = 1;
// The header's names are drawn into a box this long, centred on the cell, then turned upwards.
constexpr int headerTextLength = 69;
// Turned a quarter turn about the header's middle (75 / 2 = 37.5), the 69-pixel box spans roughly
// 3 to 72 pixels down the 75-pixel header.
constexpr int headerTextHalfLength = 34;
constexpr int headerTextCentreY = 37;
constexpr float headerTurnCentreY = 37.5f;
// One unit of wheel movement scrolls six rows.
constexpr int wheelRowsPerUnit = 6;

const juce::Colour headerFill = palette::control;
const juce::Colour valueFill = palette::panel;
const juce::Colour cellOutline = palette::layerOverview::cellOutline;
const juce::Colour selectedNumberFill = palette::accent;
const juce::Colour selectedNumberText = valueFill;
const juce::Colour positiveBar = palette::accent;
const juce::Colour negativeBar = palette::layerOverview::negativeBar;
const juce::Colour cellText = palette::text;
constexpr float barAlpha = 0.9f;
constexpr float selectedRowBrightening = 0.15f;

// How much of its cell the bar of value u fills, in a column whose values span lo to hi.
// Positive bars grow from max(lo, 0) towards hi, negative ones from min(hi, 0) towards lo.
float barFraction (float u, float lo, float hi)
{
    // Zero and non-finite values draw no bar.
    if (! std::isfinite (u) || u == 0.0f)
        return 0.0f;

    const bool positive = u > 0.0f;
    // With lo = -1, hi = 1 and u = 0.5 the bar runs from 0 to 1 and fills half; with lo = 2, hi =
    // 4 and u = 3 it runs from 2 and fills half, so a column's smallest positive value shows an
    // empty bar; with lo = -4, hi = -2 and u = -3 it fills (-3 + 2) / (-4 + 2) = 0.5.
    const float start = positive ? std::max (lo, 0.0f) : std::min (hi, 0.0f);
    const float end = positive ? hi : lo;

    if (positive ? end <= 0.0f : end >= 0.0f)
        return 0.0f;

    // A column whose values are all equal, say 0.7, fills the whole cell instead of dividing by
    // zero.
    if (end == start)
        return (positive ? u >= end : u <= end) ? 1.0f : 0.0f;

    return juce::jlimit (0.0f, 1.0f, (u - start) / (end - start));
}

void paintBar (juce::Graphics& g, juce::Rectangle<int> cell, float u, float lo, float hi)
{
    // The bar sits one pixel inside the cell's outline; a cell too small for that gets zero size.
    const auto inner = juce::Rectangle<int> (cell.getX() + 1, cell.getY() + 1,
                                             std::max (cell.getWidth() - 2, 0), std::max (cell.getHeight() - 2, 0));
    const int width = std::min (juce::roundToInt (static_cast<float> (inner.getWidth()) * barFraction (u, lo, hi)),
                                inner.getWidth());

    if (width <= 0)
        return;

    g.setColour ((u >= 0.0f ? positiveBar : negativeBar).withAlpha (barAlpha));
    // Positive bars grow from the left edge, negative ones from the right.
    g.fillRect (u >= 0.0f ? inner.withWidth (width) : inner.withLeft (inner.getRight() - width));
}
} // namespace

LayerOverview::LayerOverview()
{
    setTitle ("Layer parameters");
    setWantsKeyboardFocus (true);

    // Added hidden: updateScrollBar shows it only when there are more layers than rows.
    addChildComponent (scrollBar, -1);
    scrollBar.setAutoHide (false);
    // One step of the scroll bar is one row.
    scrollBar.setSingleStepSize (1.0);
    scrollBar.addListener (this);
}

LayerOverview::~LayerOverview()
{
    scrollBar.removeListener (this);
}

//==============================================================================
void LayerOverview::setValues (const ParameterSnapshot& newSnapshot, int newSelectedLayer)
{
    const bool countChanged = newSnapshot.layerCount != snapshot.layerCount;
    const bool selectionChanged = newSelectedLayer != selectedLayer;

    // The refresh calls this on every tick: only a real change may cost a repaint. A NaN
    // compares unequal to everything, itself included, so it always counts as a change.
    if (! countChanged && ! selectionChanged && newSnapshot.values == snapshot.values)
        return;

    const auto oldRanges = columnRanges();
    const auto oldSelection = selectedLayer;
    const auto oldFirstRow = firstVisibleRow;
    const auto oldScrollBar = scrollBar.isVisible();
    // One flag per layer and column for all maxLayers layers, though only visible rows are read
    // later.
    CellFlags valueChanged {};

    for (int layer = 0; layer < maxLayers; ++layer)
        for (size_t column = 0; column < layerControlOrder.size(); ++column)
            valueChanged[(size_t) layer][column] = ! (newSnapshot.layerValue (layer, layerControlOrder[column])
                                                      == snapshot.layerValue (layer, layerControlOrder[column]));

    snapshot = newSnapshot;
    selectedLayer = newSelectedLayer;

    // A changed selection scrolls it into view; a changed count clamps the scroll position again.
    if (countChanged || selectionChanged)
        updateScrollBar (selectionChanged);

    // Other rows, another scroll position or another table width move every cell.
    if (countChanged || firstVisibleRow != oldFirstRow || scrollBar.isVisible() != oldScrollBar)
    {
        repaint();
        return;
    }

    // Otherwise the layout is unchanged and only cells whose look changed are repainted.
    repaintChangedCells (oldRanges, valueChanged, oldSelection);
}

// A cell shows its value against its column's range and its row's selection, the number cell
// only the selection; the header never changes here.
void LayerOverview::repaintChangedCells (const ColumnRanges& oldRanges, const CellFlags& valueChanged, int oldSelection)
{
    const auto newRanges = columnRanges();
    const int first = std::max (firstVisibleRow, 0);
    const int end = std::min (firstVisibleRow + visibleRowCount(), layerCount());

    // Both the old and the new selected row are repainted from the number cell to the last column,
    // unless outside the visible rows.
    if (oldSelection != selectedLayer)
        for (const int row : { oldSelection, selectedLayer })
            if (row >= first && row < end)
                repaint (cellBounds (row, -1).getUnion (cellBounds (row, columnCount - 1)));

    // Per column, one area from its first changed cell to its last: the window paints what
    // lies behind the table under it too, and fewer, larger pieces cost it less.
    for (int column = 0; column < columnCount; ++column)
    {
        const auto c = (size_t) column;
        // A column whose lowest or highest value moved rescales every bar in it, so all its
        // visible cells count as changed.
        const bool rangeMoved = ! (oldRanges.lowest[c] == newRanges.lowest[c] && oldRanges.highest[c] == newRanges.highest[c]);
        // Starts as an empty span (top past bottom) so an unchanged column adds no repaint.
        int top = end, bottom = first - 1;

        for (int row = first; row < end; ++row)
        {
            if (rangeMoved || valueChanged[(size_t) row][c])
            {
                top = std::min (top, row);
                bottom = row;
            }
        }

        if (bottom >= top)
            repaint (cellBounds (top, column).getUnion (cellBounds (bottom, column)));
    }
}

void LayerOverview::updateScrollBar (bool keepSelectionVisible)
{
    const int rows = shownRowCount();
    const int count = layerCount();

    if (keepSelectionVisible)
    {
        // With 5 rows shown, firstVisibleRow 2 and layer 9 selected, it becomes 9 - 5 + 1 = 5,
        // showing rows 5 to 9.
        if (selectedLayer < firstVisibleRow)
            firstVisibleRow = selectedLayer;
        else if (firstVisibleRow < selectedLayer - rows + 1)
            firstVisibleRow = selectedLayer - rows + 1;
    }

    // Clamped so the last page stays full: with 12 layers and 5 rows the first row is at most 7,
    // and never below 0.
    if (firstVisibleRow > count - rows)
        firstVisibleRow = count - rows;
    else if (firstVisibleRow < 0)
        firstVisibleRow = 0;

    scrollBar.setVisible (rows < count);
    // Limits span all layers and the visible part spans the shown rows, so the thumb's length is
    // rows / count of the bar.
    scrollBar.setRangeLimits (0.0, static_cast<double> (count), juce::dontSendNotification);
    scrollBar.setCurrentRange (static_cast<double> (firstVisibleRow), static_cast<double> (rows), juce::dontSendNotification);
}

//==============================================================================
int LayerOverview::layerCount() const noexcept
{
    // A count outside 1 to 40 would divide by zero or read past the rows.
    return juce::jlimit (1, maxLayers, static_cast<int> (snapshot.layerCount));
}

int LayerOverview::rowHeight() const
{
    // With 375 pixels, 300 below the header: 10 layers give 30 pixels each, 40 layers give 7,
    // raised to 18.
    return juce::jlimit (minimumRowHeight, maximumRowHeight, (getHeight() - headerHeight) / layerCount());
}

int LayerOverview::visibleRowCount() const
{
    // At least one, so the table never shows no rows at all.
    return std::max ((getHeight() - headerHeight) / rowHeight(), 1);
}

int LayerOverview::shownRowCount() const
{
    return std::min (visibleRowCount(), layerCount());
}

int LayerOverview::tableWidth() const
{
    return scrollBar.isVisible() ? getWidth() - scrollBarWidth : getWidth();
}

juce::Rectangle<int> LayerOverview::cellBounds (int row, int column) const
{
    int x = 0;
    int width = numberColumnWidth;

    if (column >= 0)
    {
        const int valuesWidth = tableWidth() - numberColumnWidth;
        // Each edge comes from the same formula, so neighbouring cells meet exactly: 100 pixels
        // over 3 columns give edges 0, 33, 66 and 100, widths 33, 33 and 34.
        x = numberColumnWidth + valuesWidth * column / columnCount;
        width = numberColumnWidth + valuesWidth * (column + 1) / columnCount - x;
    }

    // Row -1 is the header and column -1 the number column.
    if (row < 0)
        return { x, 0, width, headerHeight };

    const int height = rowHeight();
    // Rows above firstVisibleRow get a y above the header, so they fall outside the visible area.
    return { x, headerHeight + (row - firstVisibleRow) * height, width, height };
}

int LayerOverview::rowAt (juce::Point<int> position) const
{
    if (position.x < 0 || position.x >= tableWidth() || position.y < headerHeight)
        return -1;

    const int row = firstVisibleRow + (position.y - headerHeight) / rowHeight();
    // Below the last layer, or past the visible rows, no row is hit.
    return row < std::min (firstVisibleRow + visibleRowCount(), layerCount()) ? row : -1;
}

void LayerOverview::resized()
{
    scrollBar.setBounds (getWidth() - scrollBarWidth, headerHeight, scrollBarWidth, std::max (getHeight() - headerHeight, 0));
    // A resize changes how many rows fit, so the selection is brought back into view.
    updateScrollBar (true);
}

//==============================================================================
void LayerOverview::paint (juce::Graphics& g)
{
    // Too small for any value column or any row: nothing is drawn.
    if (getWidth() <= numberColumnWidth || getHeight() <= headerHeight)
        return;

    g.setFont (uiFont (fontHeight));
    // Computed once per paint and shared by every row.
    const auto ranges = columnRanges();

    // A repaint of a few cells leaves the header and the other rows, whose turned and fitted
    // texts cost the most, as they are.
    if (g.clipRegionIntersects (cellBounds (-1, -1).getUnion (cellBounds (-1, columnCount - 1))))
        paintHeader (g);

    // Only the visible rows; the area below the last one is left unpainted.
    const int end = std::min (firstVisibleRow + visibleRowCount(), layerCount());

    for (int row = std::max (firstVisibleRow, 0); row < end; ++row)
        if (g.clipRegionIntersects (cellBounds (row, -1).getUnion (cellBounds (row, columnCount - 1))))
            paintRow (g, row, ranges);
}

LayerOverview::ColumnRanges LayerOverview::columnRanges() const
{
    ColumnRanges ranges;

    for (int column = 0; column < columnCount; ++column)
    {
        bool any = false;

        // A value that is not finite has no place on a bar and must not stretch the others.
        for (int layer = 0; layer < layerCount(); ++layer)
        {
            const float value = snapshot.layerValue (layer, layerControlOrder[(size_t) column]);

            if (! std::isfinite (value))
                continue;

            ranges.lowest[(size_t) column] = any ? std::min (ranges.lowest[(size_t) column], value) : value;
            ranges.highest[(size_t) column] = any ? std::max (ranges.highest[(size_t) column], value) : value;
            any = true;
        }
    }

    return ranges;
}

void LayerOverview::paintHeader (juce::Graphics& g) const
{
    // Column -1 is the number column, headed "Layer".
    for (int column = -1; column < columnCount; ++column)
    {
        const auto cell = cellBounds (-1, column);
        const int x = cell.getX();
        const int w = cell.getWidth();

        g.setColour (headerFill);
        g.fillRect (cell);
        g.setColour (cellOutline);
        g.drawRect (cell, outlineThickness);

        // The turn applies to this cell's text alone; the saved state undoes it before the next
        // column.
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi,
                                                         static_cast<float> (x) + static_cast<float> (w) * 0.5f,
                                                         headerTurnCentreY));
        g.setColour (cellText);
        g.drawFittedText (column < 0 ? juce::String ("Layer") : juce::String (parameterInfos[(size_t) layerControlOrder[(size_t) column]].name),
                          { x + w / 2 - headerTextHalfLength, headerTextCentreY - w / 2, headerTextLength, w },
                          juce::Justification::centred, 1);
    }
}

void LayerOverview::paintRow (juce::Graphics& g, int row, const ColumnRanges& ranges) const
{
    const bool selected = row == selectedLayer;

    // A repaint of some cells leaves the others, whose outlines and texts cost the most.
    const auto number = cellBounds (row, -1);

    if (g.clipRegionIntersects (number))
    {
        g.setColour (selected ? selectedNumberFill : headerFill);
        g.fillRect (number);
        g.setColour (selected ? selectedNumberText : cellText);
        g.drawText (juce::String (row + 1), number, juce::Justification::centred, true);
        g.setColour (cellOutline);
        g.drawRect (number, outlineThickness);
    }

    for (int column = 0; column < columnCount; ++column)
    {
        const auto cell = cellBounds (row, column);

        // A table squeezed narrower than its number column has no room for values.
        if (cell.getWidth() <= 0 || ! g.clipRegionIntersects (cell))
            continue;

        // The selected row's value cells are lightened so the row stands out beyond its number
        // cell.
        g.setColour (selected ? valueFill.brighter (selectedRowBrightening) : valueFill);
        g.fillRect (cell);
        paintBar (g, cell, snapshot.layerValue (row, layerControlOrder[(size_t) column]),
                  ranges.lowest[(size_t) column], ranges.highest[(size_t) column]);
        g.setColour (cellOutline);
        g.drawRect (cell, outlineThickness);
    }
}

//==============================================================================
void LayerOverview::mouseDown (const juce::MouseEvent& event)
{
    const int row = rowAt (event.getPosition());

    // Only the left button selects, and only when a handler is set.
    if (row >= 0 && event.mods.isLeftButtonDown() && onSelect)
        onSelect (row);
}

void LayerOverview::mouseMove (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    const int row = rowAt (position);

    if (row >= 0)
    {
        for (int column = 0; column < columnCount; ++column)
        {
            if (cellBounds (row, column).contains (position))
            {
                const auto kind = layerControlOrder[(size_t) column];
                // Hovering a value cell, for example on layer 3 with value 0.25, shows "Layer 3 "
                // followed by the column's name, " = " and 0.250.
                setTooltip ("Layer " + juce::String (row + 1) + " " + parameterInfos[(size_t) kind].name + " = "
                            + juce::String (snapshot.layerValue (row, kind), 3));
                return;
            }
        }
    }

    // Off the value cells the tooltip is cleared.
    setTooltip ({});
}

void LayerOverview::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const float delta = wheel.deltaY;

    if (! scrollBar.isVisible() || delta == 0.0f || ! std::isfinite (delta))
        return;

    // More than a table's worth of rows scrolls no further, and keeps the rounding in range.
    const float steps = std::min (std::abs (delta) * static_cast<float> (wheelRowsPerUnit), static_cast<float> (maxLayers));
    const int rows = std::max (juce::roundToInt (steps), 1);
    // A negative deltaY scrolls down the table; the synchronous notification runs scrollBarMoved
    // at once, which updates firstVisibleRow and repaints.
    scrollBar.setCurrentRangeStart (static_cast<double> (firstVisibleRow + (delta < 0.0f ? rows : -rows)),
                                    juce::sendNotificationSync);
}

bool LayerOverview::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    if (! onSelect || (code != juce::KeyPress::upKey && code != juce::KeyPress::downKey))
        return false;

    // A 64-bit sum cannot overflow at either end of int, and the clamp keeps the target within the
    // layers.
    const auto target = static_cast<juce::int64> (selectedLayer) + (code == juce::KeyPress::upKey ? -1 : 1);
    onSelect (static_cast<int> (juce::jlimit<juce::int64> (0, layerCount() - 1, target)));
    return true;
}

void LayerOverview::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    // The scroll bar's start is a double; rounding gives the first row drawn.
    firstVisibleRow = juce::roundToInt (newRangeStart);
    repaint();
}

} // namespace partiva
