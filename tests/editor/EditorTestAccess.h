/*
 * Gives tests and the timer benchmark static accessors to the Editor's private members. They fall
 * into three groups: references to its controls and their labels, values copied from its layout
 * and state, and wrappers that call its private methods. The control accessors return the member
 * itself, so a test can change it, select items or run its callbacks as a user would. The layout
 * and state getters take a const editor and return plain values. The chooser accessors let a test
 * open, read and finish the preset file dialog, or skip it, without any window appearing.
 */
#pragma once

#include "editor/Editor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace partiva
{

// The editor's private side, for tests that drive its controls and read its layout, and for the
// benchmark of its timer (so no test framework here).
struct EditorTestAccess
{
    // These are the sliders and labels of the editor's top controls.
    static ParameterSlider& layerCountSlider (Editor& e) { return e.layerCountSlider; }
    static ParameterSlider& outputSlider (Editor& e) { return e.outputSlider; }
    static juce::Label& layersLabel (Editor& e) { return e.layersLabel; }
    static juce::Label& outputLabel (Editor& e) { return e.outputLabel; }
    static juce::Label& waveformsLabel (Editor& e) { return e.waveformsLabel; }
    static juce::Label& layerLabel (Editor& e) { return e.layerLabel; }
    static juce::Label& scriptLabel (Editor& e) { return e.scriptLabel; }
    static juce::Label& seedLabel (Editor& e) { return e.seedLabel; }
    static juce::Label& statusLabel (Editor& e) { return e.statusLabel; }
    // k is cast to size_t without any check, so it must index an existing layer control.
    static LayerControl& layerControl (Editor& e, int k) { return e.layerControls[(size_t) k]; }

    // These are the waveform editor and its mode, shape and preset controls.
    static WaveEditor& waveEditor (Editor& e) { return e.waveEditor; }
    static juce::TextButton& waveAButton (Editor& e) { return e.waveAButton; }
    static juce::TextButton& waveBButton (Editor& e) { return e.waveBButton; }
    static juce::TextButton& freehandButton (Editor& e) { return e.freehandButton; }
    static juce::TextButton& pointsButton (Editor& e) { return e.pointsButton; }
    static juce::TextButton& smoothButton (Editor& e) { return e.smoothButton; }
    static juce::ComboBox& shapeBox (Editor& e) { return e.shapeBox; }
    static juce::ComboBox& presetBox (Editor& e) { return e.presetBox; }
    static juce::TextButton& savePresetButton (Editor& e) { return e.savePresetButton; }

    // These are the script editing controls; the code editor and the wrapped editor are separate
    // components.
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

    // These are the spectrum view, the layer overview and the draggable dividers between the
    // panels.
    static SpectrumView& spectrumView (Editor& e) { return e.spectrumView; }
    static juce::TextButton& spectrumButton (Editor& e) { return e.spectrumButton; }
    static LayerOverview& layerOverview (Editor& e) { return e.layerOverview; }
    static Divider& layerViewDivider (Editor& e) { return e.layerViewDivider; }
    static Divider& scriptDivider (Editor& e) { return e.scriptDivider; }
    static Divider& controlsDivider (Editor& e) { return e.controlsDivider; }
    static Divider& spectrumDivider (Editor& e) { return e.spectrumDivider; }

    // The rectangles and sizes below are copies taken at call time, so a test must call again
    // after any layout change.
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
    // Reports whether a file chooser currently exists, by testing the pointer rather than any
    // window.
    static bool fileChooserOpen (const Editor& e) { return e.fileChooser != nullptr; }
    // Returns a raw pointer that is null when no overwrite alert exists; the editor keeps
    // ownership of the alert.
    static juce::AlertWindow* overwriteAlert (Editor& e) { return e.overwriteAlert.get(); }
    // Returned as a reference, so a test can also set the folder.
    static juce::File& lastPresetFolder (Editor& e) { return e.lastPresetFolder; }

    static void selectLayer (Editor& e, int layer) { e.selectLayer (layer); }
    static void openPresetChooser (Editor& e, bool save) { e.openPresetChooser (save); }
    // Dereferences the chooser, so call this only while fileChooserOpen is true.
    static juce::FileChooser& chooser (Editor& e) { return *e.fileChooser; }
    // Hands the editor's own chooser to presetChooserFinished as if the dialog had closed; the
    // same precondition as chooser applies.
    static void finishChooser (Editor& e, bool save) { e.presetChooserFinished (save, *e.fileChooser); }
    // Goes straight to the chosen file for saving or loading, bypassing the chooser.
    static void presetFileChosen (Editor& e, bool save, const juce::File& file) { e.presetFileChosen (save, file); }
    // Builds and returns the menu the editor would show for the given slider.
    static juce::PopupMenu parameterMenu (Editor& e, ParameterSlider& slider) { return e.makeParameterMenu (slider); }
    static void setSpectrumVisible (Editor& e, bool visible) { e.setSpectrumVisible (visible); }
};

} // namespace partiva
