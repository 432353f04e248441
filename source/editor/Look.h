#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace partiva
{

// The editor's look-and-feel: JUCE's dark V4 scheme recoloured with the palette, and the
// rotary knobs drawn in the palette's own colours. Its children inherit it from the editor.
class Look : public juce::LookAndFeel_V4
{
public:
    Look();
    ~Look() override = default;

    // Dims the value arc and pointer of a knob that is disabled (also through a parent) or a
    // locked ParameterSlider; track, body and outline stay as they are.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // An alert of the editor or of a dialog in it (the file dialog's question about replacing a
    // file) stands inside the editor, centred over what it belongs to. A window of its own is
    // placed by screen positions, and an editor inside a host's window never hears that window
    // move, so its screen position goes stale.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
};

} // namespace partiva
