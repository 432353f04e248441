#pragma once

#include "engine/Waveform.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace partiva
{

// Draws one waveform (A or B) with the other faintly behind it, and edits its own copy:
// freehand strokes paint the samples, points mode adds, moves and removes anchors. A finished
// edit is handed to onChange; the view never changes a waveform's mode.
class WaveEditor : public juce::Component
{
public:
    WaveEditor();
    ~WaveEditor() override;

    // Takes the processor's copies; ignored while an edit gesture is under way.
    void setWaveforms (const Waveform& edited, const Waveform& other, int slot);

    // Geometry, from the current local bounds. Waveform coordinates run from x 0 to 1 and
    // from y -1 (bottom) to +1 (top).
    juce::Rectangle<float> plotArea() const;
    juce::Point<float> toScreenPoint (juce::Point<float> waveformPoint) const;
    juce::Point<float> toWaveformPoint (juce::Point<float> position) const;
    int anchorIndexAt (juce::Point<float> position) const;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    std::function<void (Waveform)> onChange;

private:
    int anchorCount() const noexcept;
    void strokeTo (juce::Point<float> point);
    int insertAnchor (juce::Point<float> point);
    bool removeInnerAnchor (int index);
    void moveActiveAnchor (juce::Point<float> point);
    juce::Path waveformPath (const Waveform& shown) const;
    void paintFrame (juce::Graphics& g) const;
    void paintGrid (juce::Graphics& g) const;
    void paintAnchors (juce::Graphics& g, juce::Colour colour) const;

    Waveform waveform;
    Waveform otherWaveform;
    juce::Point<float> lastPosition;
    int activeAnchor = -1;
    int slot = 0;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveEditor)
};

} // namespace partiva
