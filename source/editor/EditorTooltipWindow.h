#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace partiva
{

// The editor's tooltip window. JUCE shows tips only while it takes the program for the one in the
// foreground, which on Linux means while a window of JUCE's own has the keyboard focus. A
// plug-in's editor lives in a window of its host's, which keeps the focus in its own windows (its
// toolbar, its other windows), so no tip showed until a click gave the editor the focus. Here a
// tip also shows while the focus is in any window of this process.
class EditorTooltipWindow : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;

    juce::String getTipFor (juce::Component& component) override;
};

} // namespace partiva
