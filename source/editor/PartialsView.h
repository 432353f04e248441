#pragma once

#include "../common/ParameterTable.h"
#include "../common/PartialTables.h"
#include "../common/PartialsSnapshot.h"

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

    // Recomputes the points from a snapshot; allocates nothing, so the editor may call it on
    // every timer tick.
    void setData (const SpectrumSnapshot& snapshot, int selectedLayer);

    juce::Rectangle<float> plotArea() const;
    juce::Point<float> pointPosition (const SpectrumPoint& point) const;
    void updateTooltip (juce::Point<float> position);

    void mouseMove (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    std::array<SpectrumPoint, maxPoints> points {};
    int pointCount = 0;
    int selectedLayer = 0;
    int note = -1;

private:
    void paintGrid (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintPoints (juce::Graphics& g, juce::Rectangle<float> plot, bool selectedPass) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};

// The octave number of middle C (MIDI note 60) in the editor's note names: C4.
constexpr int middleCOctave = 4;

// The view's title: "Additive partials", with the note's name while a voice sounds.
juce::String spectrumTitle (int note);

// A frequency grid label: the number below 1000 Hz, else whole kilohertz with "k".
juce::String frequencyGridLabel (int frequency);

} // namespace partiva
