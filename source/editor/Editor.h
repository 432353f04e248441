#pragma once

#include "CodeViewButton.h"
#include "Divider.h"
#include "EditorTooltipWindow.h"
#include "LayerOverview.h"
#include "Look.h"
#include "ParameterSlider.h"
#include "SpectrumView.h"
#include "ScriptCodeEditor.h"
#include "ScriptTokeniser.h"
#include "WaveEditor.h"
#include "common/ParameterTable.h"
#include "common/SpectrumSnapshot.h"
#include "engine/Waveform.h"
#include "processor/Processor.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>

namespace partiva
{

// The instrument's window. It polls the processor on a 30 Hz timer and changes it only through
// the processor's message-thread operations and its parameter tree. Its members are defined over
// the Editor*.cpp files, one part each; the headings below follow them file by file.
class Editor : public juce::AudioProcessorEditor,
               public juce::Timer,
               public juce::KeyListener,
               public juce::CodeDocument::Listener
{
public:
    // The views and controls are classes of their own files, which need no editor to be built and
    // tested; these names only say that they belong to the editor.
    using Look = partiva::Look;
    using ParameterSlider = partiva::ParameterSlider;
    using Divider = partiva::Divider;
    using CodeViewButton = partiva::CodeViewButton;

    // The window's first size and the limits it may be resized within while no spectrum shows.
    static constexpr int initialWidth = 1150;
    static constexpr int initialHeight = 720;
    static constexpr int minimumWidth = 950;
    static constexpr int minimumHeight = 620;
    static constexpr int maximumWidth = 1600;
    static constexpr int maximumHeight = 1000;

private:
    // The preset box's item that opens a preset or script file; factory presets count from 1.
    static constexpr int openPresetFileItemId = 10000;
    // Spaces per indent step, in both script views.
    static constexpr int indentWidth = 4;

    //============================================================================== EditorConstruction.cpp
public:
    explicit Editor (Processor& processor);
    ~Editor() override;

private:
    void styleLabels();
    void addChildren();
    void setUpViewsAndDividers();
    void setUpPresetControls();
    void setUpParameterSliders();
    void setUpWaveformControls();
    void setUpScriptEditors();
    void setUpScriptButtons();
    void setUpKeyboard();
    std::array<juce::Component*, 4> keyListenedComponents();
    // The children that code-only mode hides, besides the layer controls and the spectrum panel.
    std::array<juce::Component*, 21> mainViewComponents();
    void setUpLayerControl (LayerControl& control, ParameterIndex kind);

public:
    void paint (juce::Graphics& g) override;

    //============================================================================== EditorHelp.cpp
private:
    void showHelp();

    //============================================================================== EditorKeys.cpp
public:
    using juce::AudioProcessorEditor::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originator) override;

    //============================================================================== EditorLayout.cpp
    void resized() override;

private:
    void layoutTopStrip (juce::Rectangle<int> top);
    void layoutLayerColumn (juce::Rectangle<int> column);
    void layoutCentreColumn (juce::Rectangle<int> centre, int controlsHeight);
    void layoutWaveformPanel (juce::Rectangle<int> inner);
    void layoutLayerControls (juce::Rectangle<int> inner);
    void layoutScriptPanel();
    void setCodeOnly (bool on);
    void setSpectrumVisible (bool show);
    static juce::String spectrumButtonText (bool shown);
    void resizeForSpectrum (int baseWidth);
    int spectrumExtraWidth() const;
    void layerViewDividerMoved (int delta);
    void scriptDividerMoved (int delta);
    void controlsDividerMoved (int delta);
    void spectrumDividerMoved (int delta);

    //============================================================================== EditorParameterMenu.cpp
    void installParameterMenu (ParameterSlider& slider);
    void showParameterMenu (ParameterSlider& slider, const juce::MouseEvent& event);
    juce::PopupMenu makeParameterMenu (ParameterSlider& slider) const;

    //============================================================================== EditorPresetCommands.cpp
public:
    // The folder the preset dialogs start in: "Partiva Presets" in the given documents folder,
    // created when missing, or the documents folder itself when it cannot be created.
    static juce::File defaultPresetFolder (const juce::File& documentsFolder);

private:
    void presetBoxChanged();
    void openPresetChooser (bool save);
    void presetChooserFinished (bool save, const juce::FileChooser& chooser);
    void presetFileChosen (bool save, juce::File file);
    void presetSaveChosen (juce::File file);
    void askBeforeReplacing (const juce::File& file);
    void writePresetFile (const juce::File& file);
    void presetLoaded (const juce::String& name);

    //============================================================================== EditorRefresh.cpp
public:
    void timerCallback() override;

private:
    void followKeyboardState();
    void refreshFromProcessor();
    void refreshLayerOverview();
    void selectLayer (int layer);
    void showLayer (int layer);
    void attachLayerSliders();
    void selectWaveformSlot (int slot);
    void refreshWaveEditor();
    void editWaveform (const std::function<void (Waveform&)>& operation);
    void shapeBoxChanged();
    void layerCountDragStarted();
    void layerCountValueChanged();
    void layerCountDragEnded();

public:
    void mouseDown (const juce::MouseEvent& event) override;
    int getControlParameterIndex (juce::Component& component) override;
    void codeDocumentTextInserted (const juce::String& newText, int insertIndex) override;
    void codeDocumentTextDeleted (int startIndex, int endIndex) override;

private:
    void storeDraftText();
    void keepDraft (const juce::String& text);
    void showDraftKept (bool kept);

    //============================================================================== EditorScriptCommands.cpp
    void setStatus (const juce::String& text, bool error);
    void applyEditorScript();
    void applySeedText();
    void detachButtonClicked();
    void wrapButtonClicked();
    void setWrapMode (bool wrap);
    void syncWrappedText();

    //============================================================================== EditorValueTexts.cpp
    void setValueTextFunctions (ParameterSlider& slider, ParameterIndex kind);

    //============================================================================== members
    Processor& processorRef;
    Look look;

    ParameterSlider layerCountSlider;
    ParameterSlider outputSlider;
    juce::Label layersLabel, outputLabel, waveformsLabel, layerLabel, scriptLabel, seedLabel, statusLabel;
    std::array<LayerControl, layerControlOrder.size()> layerControls;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, layerControlOrder.size()> layerAttachments;
    std::unique_ptr<juce::ParameterAttachment> layerCountAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment;

    WaveEditor waveEditor;
    juce::TextButton waveAButton { "A" }, waveBButton { "B" }, freehandButton { "Freehand" },
        pointsButton { "Points" }, smoothButton { "Smooth" };
    juce::ComboBox shapeBox;
    juce::ComboBox presetBox;
    juce::TextButton savePresetButton { "Save preset" };
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<juce::AlertWindow> overwriteAlert;
    juce::File lastPresetFolder;

    juce::CodeDocument scriptDocument;
    ScriptTokeniser tokeniser;
    ScriptCodeEditor codeEditor { scriptDocument, &tokeniser };
    juce::TextEditor wrappedEditor;
    juce::ToggleButton wrapButton { "Wrap" };
    CodeViewButton codeViewButton;
    juce::TextButton applyButton { "Apply" }, detachButton { "Detach" }, helpButton { "?" };
    juce::TextEditor seedEditor;
    juce::MidiKeyboardComponent keyboard { processorRef.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard };

    SpectrumView spectrumView;
    juce::TextButton spectrumButton { "Spectrum" };
    LayerOverview layerOverview;
    Divider layerViewDivider { true, "Resize layer view" };
    Divider scriptDivider { true, "Resize script editor" };
    Divider controlsDivider { false, "Resize waveform and layer controls" };
    Divider spectrumDivider { true, "Resize spectrum" };
    EditorTooltipWindow tooltipWindow { this, 550 };

    juce::Rectangle<int> waveformPanel, layerControlsPanel, scriptPanel;
    std::int32_t selectedLayer = 0;
    std::int32_t waveformSlot = 0;
    std::int32_t layerViewWidth = 207;
    std::int32_t centreColumnWidth = 404;
    std::int32_t layerControlsHeight = 216;
    std::int32_t spectrumWidth = 248;
    bool syncingDocument = false;
    bool documentKept = true; // the processor's draft is the document's text, not an older one
    std::uint64_t seenDraftsBrought = 0; // the processor's count of drafts from presets and states
    bool spectrumShown = false;
    bool overviewShown = false;
    bool resizing = false;
    bool draggingLayerCount = false;
    bool codeOnly = false;
    SpectrumSnapshot spectrumSnapshot {};
    std::uint64_t seenStateVersion = 0;
    std::bitset<128> keysShownDown; // the audition keyboard's keys as last drawn

    friend struct EditorTestAccess; // tests drive the controls and read the layout

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace partiva
