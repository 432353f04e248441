#pragma once

#include "ComponentTestSupport.h"

#include "editor/Editor.h"
#include "editor/Palette.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <memory>


namespace juce
{
// JUCE's own step of its message loop (the loop of a program's main function), declared by
// juce_events for its message manager.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace partiva
{

// The editor's private side, for tests that drive its controls and read its layout.
struct EditorTestAccess
{
    static ParameterSlider& layerCountSlider (Editor& e) { return e.layerCountSlider; }
    static ParameterSlider& outputSlider (Editor& e) { return e.outputSlider; }
    static juce::Label& layersLabel (Editor& e) { return e.layersLabel; }
    static juce::Label& outputLabel (Editor& e) { return e.outputLabel; }
    static juce::Label& waveformsLabel (Editor& e) { return e.waveformsLabel; }
    static juce::Label& layerLabel (Editor& e) { return e.layerLabel; }
    static juce::Label& scriptLabel (Editor& e) { return e.scriptLabel; }
    static juce::Label& seedLabel (Editor& e) { return e.seedLabel; }
    static juce::Label& statusLabel (Editor& e) { return e.statusLabel; }
    static LayerControl& layerControl (Editor& e, int k) { return e.layerControls[(size_t) k]; }

    static WaveEditor& waveEditor (Editor& e) { return e.waveEditor; }
    static juce::TextButton& waveAButton (Editor& e) { return e.waveAButton; }
    static juce::TextButton& waveBButton (Editor& e) { return e.waveBButton; }
    static juce::TextButton& freehandButton (Editor& e) { return e.freehandButton; }
    static juce::TextButton& pointsButton (Editor& e) { return e.pointsButton; }
    static juce::TextButton& smoothButton (Editor& e) { return e.smoothButton; }
    static juce::ComboBox& shapeBox (Editor& e) { return e.shapeBox; }
    static juce::ComboBox& presetBox (Editor& e) { return e.presetBox; }
    static juce::TextButton& savePresetButton (Editor& e) { return e.savePresetButton; }

    static juce::CodeDocument& scriptDocument (Editor& e) { return e.scriptDocument; }
    static juce::CodeEditorComponent& codeEditor (Editor& e) { return e.codeEditor; }
    static juce::TextEditor& wrappedEditor (Editor& e) { return e.wrappedEditor; }
    static juce::ToggleButton& wrapButton (Editor& e) { return e.wrapButton; }
    static CodeViewButton& codeViewButton (Editor& e) { return e.codeViewButton; }
    static juce::TextButton& applyButton (Editor& e) { return e.applyButton; }
    static juce::TextButton& detachButton (Editor& e) { return e.detachButton; }
    static juce::TextButton& helpButton (Editor& e) { return e.helpButton; }
    static juce::TextEditor& seedEditor (Editor& e) { return e.seedEditor; }
    static juce::MidiKeyboardComponent& keyboard (Editor& e) { return e.keyboard; }

    static SpectrumView& spectrumView (Editor& e) { return e.spectrumView; }
    static juce::TextButton& spectrumButton (Editor& e) { return e.spectrumButton; }
    static LayerOverview& layerOverview (Editor& e) { return e.layerOverview; }
    static Divider& layerViewDivider (Editor& e) { return e.layerViewDivider; }
    static Divider& scriptDivider (Editor& e) { return e.scriptDivider; }
    static Divider& controlsDivider (Editor& e) { return e.controlsDivider; }
    static Divider& spectrumDivider (Editor& e) { return e.spectrumDivider; }

    static juce::Rectangle<int> waveformPanel (const Editor& e) { return e.waveformPanel; }
    static juce::Rectangle<int> layerControlsPanel (const Editor& e) { return e.layerControlsPanel; }
    static juce::Rectangle<int> scriptPanel (const Editor& e) { return e.scriptPanel; }
    static int selectedLayer (const Editor& e) { return e.selectedLayer; }
    static int waveformSlot (const Editor& e) { return e.waveformSlot; }
    static int layerViewWidth (const Editor& e) { return e.layerViewWidth; }
    static int centreColumnWidth (const Editor& e) { return e.centreColumnWidth; }
    static int layerControlsHeight (const Editor& e) { return e.layerControlsHeight; }
    static int spectrumWidth (const Editor& e) { return e.spectrumWidth; }
    static std::uint64_t seenStateVersion (const Editor& e) { return e.seenStateVersion; }
    static bool codeOnly (const Editor& e) { return e.codeOnly; }
    static bool draggingLayerCount (const Editor& e) { return e.draggingLayerCount; }
    static bool fileChooserOpen (const Editor& e) { return e.fileChooser != nullptr; }
    static juce::File& lastPresetFolder (Editor& e) { return e.lastPresetFolder; }

    static void selectLayer (Editor& e, int layer) { e.selectLayer (layer); }
    static void openPresetChooser (Editor& e, bool save) { e.openPresetChooser (save); }
    static juce::FileChooser& chooser (Editor& e) { return *e.fileChooser; }
    static void finishChooser (Editor& e, bool save) { e.presetChooserFinished (save, *e.fileChooser); }
    static void presetFileChosen (Editor& e, bool save, const juce::File& file) { e.presetFileChosen (save, file); }
    static juce::PopupMenu parameterMenu (Editor& e, ParameterSlider& slider) { return e.makeParameterMenu (slider); }
};

namespace test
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

// Delivers what JUCE has posted to itself meanwhile, as the message loop would: a text editor's
// change and Return notifications, for example.
inline void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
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

} // namespace test
} // namespace partiva
