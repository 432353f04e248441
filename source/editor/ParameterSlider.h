#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace partiva
{

// A slider bound to one host parameter. While a script formula drives the parameter the slider
// is locked: drags, wheel, keys and double clicks are refused. A middle click resets the
// parameter to its default; a right click without drag is handed to onRightClick on release.
class ParameterSlider : public juce::Slider
{
public:
    ParameterSlider() = default;
    ~ParameterSlider() override = default;

    void setLocked (bool shouldBeLocked);
    void resetToDefault();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;

    juce::RangedAudioParameter* parameter = nullptr;
    std::function<void (const juce::MouseEvent&)> onRightClick;
    bool locked = false;
    bool leftDragActive = false;
    bool rightPressed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};

// One per-layer knob with its caption.
struct LayerControl
{
    ParameterSlider slider;
    juce::Label label;
};

} // namespace partiva
