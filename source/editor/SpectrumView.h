#pragma once

#include "common/ParameterTable.h"
#include "common/PartialTables.h"
#include "common/SpectrumSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

namespace partiva
{

// One plotted partial of the newest voice.
struct SpectrumPoint
{
    float frequency = 0.0f;     // Hz: harmonic number times the layer's frequency
    float decibels = 0.0f;      // always above -90
    std::int32_t layer = 0;     // 0-based
    std::int32_t harmonic = 0;  // from 1
};

// The additive partials of the newest sounding voice: level across, logarithmic frequency up,
// the selected layer drawn over the others. Keeps its own copy of what it shows.
class SpectrumView : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    static constexpr int maxPoints = maxLayers * partialCount;

    SpectrumView();

    // Recomputes the points from a snapshot and repaints what they changed, nothing when they
    // are as they were; allocates nothing, so the editor may call it on every timer tick.
    void setData (const SpectrumSnapshot& snapshot, int selectedLayer);

    juce::Rectangle<float> plotArea() const;
    juce::Point<float> pointPosition (const SpectrumPoint& point) const;
    void updateTooltip (juce::Point<float> position);

    // The integer area that every stem and dot lies in: the plot and a margin for the dots.
    juce::Rectangle<int> pointArea() const;

    void mouseMove (const juce::MouseEvent& event) override;

    // Copies the view's picture, which it draws anew only when its size, note or points
    // changed. A context that scales or turns what it draws gets the shapes themselves.
    void paint (juce::Graphics& g) override;

    // The view drawn shape by shape through the graphics context, as paint shows it.
    void paintShapes (juce::Graphics& g) const;

    std::array<SpectrumPoint, maxPoints> points {};
    int pointCount = 0;
    int selectedLayer = 0;
    int note = -1;

private:
    void paintFrame (juce::Graphics& g) const;
    void paintBackground (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintGrid (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintPlayANote (juce::Graphics& g, juce::Rectangle<float> plot) const;
    template <typename Painter>
    void paintPoints (Painter& painter, juce::Rectangle<float> plot, bool selectedPass) const;

    bool canCopyPicture (juce::Graphics& g) const;
    std::array<juce::Rectangle<int>, 3> translucentFrameParts() const;
    void updatePicture();

    // The whole view as the shapes draw it into an image of its size, and the point area of
    // that picture before any point was drawn, to start again from when the points change.
    juce::Image picture;
    juce::Image plotWithoutPoints;
    bool backgroundDrawn = false;
    bool pointsDrawn = false;
    // The rows of the point area that hold points: those the last repaint asked for, and those
    // of the points the picture holds. A taller view counts every row as holding points.
    static constexpr int maxPointRows = 2048;
    using PointRows = std::array<bool, maxPointRows>;
    void markPointRows (PointRows& rows);
    void repaintRows (const PointRows& rows);
    PointRows shownRows {};
    PointRows drawnRows {};
    // Each point's height as markPointRows found it, on the plot it had then, for the drawing to
    // take rather than find again.
    std::array<float, maxPoints> pointHeights {};
    juce::Rectangle<float> heightsPlot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};

// The octave number of middle C (MIDI note 60) in the editor's note names: C4.
constexpr int middleCOctave = 4;

// The view's title: "Additive partials", with the note's name while a voice sounds.
juce::String spectrumTitle (int note);

// A frequency grid label: the number below 1000 Hz, else whole kilohertz with "k".
juce::String frequencyGridLabel (int frequency);

} // namespace partiva
