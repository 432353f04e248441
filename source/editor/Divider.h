#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace partiva
{

// A focusable bar between two panes. It reports movements across itself in pixels (negative =
// left or up) and leaves the resizing to the layout.
class Divider : public juce::Component
{
public:
    Divider (bool vertical, const juce::String& title);
    ~Divider() override = default;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    static constexpr int arrowStep = 8;

    std::function<void (int)> onMove;
    bool vertical;
    int lastPosition = 0;

private:
    int positionAcross (const juce::MouseEvent& event) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Divider)
};

} // namespace partiva
