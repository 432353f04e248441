#pragma once

#include "common/ParameterSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace partiva
{

// The table of every active layer's eight knob values, each drawn as a bar scaled to its
// column, with the selected layer highlighted. Clicks and the up and down keys ask for a
// layer through onSelect; the editor selects it and hands it back through setValues.
class LayerOverview : public juce::Component,
                      public juce::SettableTooltipClient,
                      public juce::ScrollBar::Listener
{
public:
    LayerOverview();
    ~LayerOverview() override;

    // Called on every refresh; repaints only when something shown has changed.
    void setValues (const ParameterSnapshot& newSnapshot, int newSelectedLayer);

    // Geometry in pixels. Row -1 is the header, column -1 the layer-number column; rowAt gives
    // the layer of the shown row under a position left of the scroll bar, else -1.
    int rowHeight() const;
    int visibleRowCount() const;
    int tableWidth() const;
    juce::Rectangle<int> cellBounds (int row, int column) const;
    int rowAt (juce::Point<int> position) const;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    std::function<void (int)> onSelect;

private:
    // Each column's smallest and largest value over the active layers.
    struct ColumnRanges
    {
        std::array<float, layerControlOrder.size()> lowest {};
        std::array<float, layerControlOrder.size()> highest {};
    };

    using CellFlags = std::array<std::array<bool, layerControlOrder.size()>, maxLayers>;
    void repaintChangedCells (const ColumnRanges& oldRanges, const CellFlags& valueChanged, int oldSelection);

    int layerCount() const noexcept;
    int shownRowCount() const;
    void updateScrollBar (bool keepSelectionVisible);
    void paintHeader (juce::Graphics& g) const;
    ColumnRanges columnRanges() const;
    void paintRow (juce::Graphics& g, int row, const ColumnRanges& ranges) const;

    ParameterSnapshot snapshot;
    juce::ScrollBar scrollBar { true };
    std::int32_t selectedLayer = 0;
    std::int32_t firstVisibleRow = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerOverview)
};

} // namespace partiva
