#pragma once

#include "ComponentTestSupport.h"
#include "EditorTestAccess.h"

#include "editor/Editor.h"
#include "editor/Palette.h"
#include "processor/Processor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>

namespace partiva::test
{

using Access = EditorTestAccess;

// A processor and an editor on it, deleted in the order a wrapper deletes them.
struct EditorRig
{
    EditorRig() = default;

    ~EditorRig()
    {
        editor.reset();
        processor.reset();
    }

    // Puts the editor in a window of its own, so that it shows and its children can take the
    // keyboard focus.
    void showOnDesktop()
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    void tick() { editor->timerCallback(); }

    juce::String status() { return Access::statusLabel (*editor).getText(); }
    juce::Colour statusColour() { return Access::statusLabel (*editor).findColour (juce::Label::textColourId); }
    juce::String script() { return Access::scriptDocument (*editor).getAllContent(); }

    void setScript (const juce::String& text) { Access::scriptDocument (*editor).replaceAllContent (text); }

    // Types a script into the code editor and presses "Apply".
    void apply (const juce::String& text)
    {
        setScript (text);
        Access::applyButton (*editor).onClick();
    }

    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (*processor);
};

// The selected layer's knob of a per-layer kind.
inline ParameterSlider& knobOf (Editor& e, ParameterIndex kind)
{
    return Access::layerControl (e, juce::jmax (0, controlColumnOf (kind))).slider;
}

// A click as the button's own handling delivers it: a button that toggles changes its state and
// notifies, as JUCE's toggle action does; any other one runs its click callback.
inline void click (juce::Button& button)
{
    if (button.getClickingTogglesState())
        button.setToggleState (! button.getToggleState(), juce::sendNotification);
    else if (button.onClick)
        button.onClick();
}

// Key presses as the window delivers them: to the focused component's key listeners first.
inline bool pressKey (juce::Component& target, const juce::KeyPress& key)
{
    if (auto* peer = target.getPeer())
        return peer->handleKeyPress (key);

    ADD_FAILURE() << "the component is not on the desktop";
    return false;
}

inline const juce::KeyPress ctrlReturn { juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0 };
inline const juce::KeyPress plainReturn { juce::KeyPress::returnKey, juce::ModifierKeys(), '\n' };
inline const juce::KeyPress plainTab { juce::KeyPress::tabKey, juce::ModifierKeys(), '\t' };
inline const juce::KeyPress escapeKey { juce::KeyPress::escapeKey, juce::ModifierKeys(), 0 };

} // namespace partiva::test
