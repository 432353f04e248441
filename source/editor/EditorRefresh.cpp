#include "Editor.h"

#include "ScriptTextEdit.h"
#include "processor/ParameterLayout.h"

namespace partiva
{
namespace
{
// The sliders whose lock the refresh keeps in step, after the eight layer knobs.
constexpr ParameterIndex layerCountKind = ParameterIndex::layers;
constexpr ParameterIndex outputKind = ParameterIndex::output;

// While the document holds a text longer than the processor keeps as its draft.
const char* const longScriptStatus = "A script longer than 1 MiB is not kept with the session or in presets.";
} // namespace

void Editor::timerCallback()
{
    const auto spectrum = spectrumView.isShowing();
    const auto overview = layerOverview.isShowing();

    // The processor hears of a change of the visible views once, not on every tick.
    if (overview != overviewShown || spectrum != spectrumShown)
    {
        overviewShown = overview;
        spectrumShown = spectrum;
        processorRef.setSpectrumMode (spectrum || overview, spectrum);
    }

    const auto pulled = processorRef.pullSpectrumSnapshot (spectrumSnapshot);
    const auto changed = processorRef.stateVersion.load() != seenStateVersion;

    if (changed)
        refreshFromProcessor();
    else if (overviewShown)
        refreshLayerOverview();

    if (processorRef.takeInvalidValueFlag())
        setStatus ("A formula returned an invalid value. Using its applied value.", true);

    if (spectrumShown && (pulled || changed))
        spectrumView.setData (spectrumSnapshot, selectedLayer);

    followKeyboardState();
}

// What the keyboard's own timer would do: redraw each key whose note went on or off in the
// shared state, by MIDI or by the mouse, since the keyboard last showed it.
void Editor::followKeyboardState()
{
    const auto channels = keyboard.getMidiChannelsToDisplay();

    for (int note = keyboard.getRangeStart(); note <= keyboard.getRangeEnd(); ++note)
    {
        const bool down = processorRef.keyboardState.isNoteOnForChannels (channels, note);

        if (keysShownDown[(size_t) note] != down)
        {
            keysShownDown.set ((size_t) note, down);
            keyboard.repaint (keyboard.getRectangleForKey (note).getSmallestIntegerContainer());
        }
    }
}

void Editor::refreshFromProcessor()
{
    // Read first: a change that arrives during the refresh brings one more at the next tick.
    seenStateVersion = processorRef.stateVersion.load();

    for (size_t k = 0; k < layerControls.size(); ++k)
        layerControls[k].slider.setLocked (processorRef.isFormulaDriven (layerControlOrder[k]));

    layerCountSlider.setLocked (processorRef.isFormulaDriven (layerCountKind));
    layerCountSlider.setEnabled (! layerCountSlider.locked);
    outputSlider.setLocked (processorRef.isFormulaDriven (outputKind));

    detachButton.setEnabled (processorRef.isScriptActive());

    // Only a different text is written, so the caret, selection and undo history of a user who
    // is typing survive refreshes. A text too long for the processor to keep is newer than its
    // draft and stays, until a preset or a state brings a draft of its own.
    std::uint64_t draftsBrought = 0;
    const auto text = processorRef.getDraftText (draftsBrought);

    if (draftsBrought != seenDraftsBrought)
    {
        seenDraftsBrought = draftsBrought;
        showDraftKept (true);
    }

    if (documentKept && ! sameText (scriptDocument.getAllContent(), text))
    {
        const juce::ScopedValueSetter<bool> guard (syncingDocument, true);
        scriptDocument.replaceAllContent (text);
        scriptDocument.clearUndoHistory();

        // A new text shows from its first line and column, the caret at its start: the scroll
        // of the text it replaced could leave every line out of view.
        codeEditor.moveCaretTo (juce::CodeDocument::Position (scriptDocument, 0), false);
        codeEditor.scrollToLine (0);
        codeEditor.scrollToColumn (0);

        // The text editor keeps its caret's index and scrolls to it; emptied first, it has
        // nothing to scroll and shows the new text from the top.
        if (wrappedEditor.isVisible())
        {
            wrappedEditor.clear();
            wrappedEditor.setText (scriptDocument.getAllContent(), false);
        }
    }

    setWrapMode (processorRef.wrapCode);

    const auto fixed = processorRef.scriptSetsSeed();
    seedEditor.setEnabled (! fixed);
    seedEditor.setTooltip (fixed ? "The active script sets the seed." : "Seed for this patch");

    // A seed being typed is not overwritten while the field has the focus.
    if (fixed || ! seedEditor.hasKeyboardFocus (false))
        seedEditor.setText (juce::String (processorRef.getSeed()), false);

    refreshWaveEditor();
    refreshLayerOverview();
}

void Editor::refreshLayerOverview()
{
    const auto snapshot = processorRef.previewLayerValues (spectrumSnapshot);

    if (! draggingLayerCount)
        layerCountSlider.setValue ((double) snapshot.layerCount, juce::dontSendNotification);

    if (selectedLayer >= snapshot.layerCount)
        showLayer (snapshot.layerCount - 1);

    layerOverview.setValues (snapshot, selectedLayer);
}

void Editor::selectLayer (int layer)
{
    const auto count = processorRef.effectiveLayerCount();
    const auto target = layer > count - 1 ? count - 1 : juce::jmax (0, layer);

    if (target == selectedLayer)
        return;

    showLayer (target);
    refreshFromProcessor();

    if (spectrumView.isVisible())
        spectrumView.setData (spectrumSnapshot, selectedLayer);
}

// The knobs and their label follow the layer.
void Editor::showLayer (int layer)
{
    selectedLayer = layer;
    layerLabel.setText ("Layer " + juce::String (layer + 1), juce::dontSendNotification);
    attachLayerSliders();
}

void Editor::attachLayerSliders()
{
    for (size_t k = 0; k < layerControls.size(); ++k)
    {
        const auto kind = layerControlOrder[k];
        auto& slider = layerControls[k].slider;

        layerAttachments[k].reset();

        const auto id = parameterId (kind, selectedLayer);
        slider.parameter = processorRef.parameters.getParameter (id);
        layerAttachments[k] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processorRef.parameters, id, slider);

        // The attachment derives the double-click value from the normalised default, which the
        // skewed ranges round; the knob returns to the kind's default exactly.
        slider.setDoubleClickReturnValue (true, (double) parameterInfos[(size_t) kind].defaultValue);
        setValueTextFunctions (slider, kind);
    }
}

void Editor::selectWaveformSlot (int slot)
{
    waveformSlot = slot;
    refreshWaveEditor();
}

void Editor::refreshWaveEditor()
{
    const auto edited = processorRef.getWaveform (waveformSlot);
    const auto other = processorRef.getWaveform (1 - waveformSlot);
    waveEditor.setWaveforms (edited, other, waveformSlot);

    waveAButton.setToggleState (waveformSlot == 0, juce::dontSendNotification);
    waveBButton.setToggleState (waveformSlot == 1, juce::dontSendNotification);
    freehandButton.setToggleState (edited.mode == WaveformMode::freehand, juce::dontSendNotification);
    pointsButton.setToggleState (edited.mode == WaveformMode::points, juce::dontSendNotification);
}

void Editor::editWaveform (const std::function<void (Waveform&)>& operation)
{
    auto waveform = processorRef.getWaveform (waveformSlot);
    operation (waveform);
    processorRef.setWaveform (waveformSlot, waveform);
    refreshWaveEditor();
}

void Editor::shapeBoxChanged()
{
    const auto id = shapeBox.getSelectedId();

    if (id >= 1)
        editWaveform ([shape = id - 1] (Waveform& w) { setWaveformShape (w, shape); });

    // Back to "Load shape", so that choosing the same shape again applies it again.
    shapeBox.setSelectedId (0, juce::dontSendNotification);
}

void Editor::layerCountDragStarted()
{
    draggingLayerCount = true;

    if (layerCountAttachment != nullptr)
        layerCountAttachment->beginGesture();
}

void Editor::layerCountValueChanged()
{
    const auto value = (float) layerCountSlider.getValue();

    if (layerCountAttachment != nullptr)
    {
        if (draggingLayerCount)
            layerCountAttachment->setValueAsPartOfGesture (value);
        else
            layerCountAttachment->setValueAsCompleteGesture (value);
    }

    refreshLayerOverview();
}

void Editor::layerCountDragEnded()
{
    if (layerCountAttachment != nullptr)
        layerCountAttachment->endGesture();

    draggingLayerCount = false;
}

void Editor::mouseDown (const juce::MouseEvent& event)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr || ! isParentOf (focused))
        return;

    if (dynamic_cast<juce::TextEditor*> (focused) == nullptr && dynamic_cast<juce::CodeEditorComponent*> (focused) == nullptr)
        return;

    // A press anywhere else ends text editing; for the seed field that applies the typed seed.
    auto* pressed = event.eventComponent;
    if (pressed != focused && ! focused->isParentOf (pressed))
        focused->giveAwayKeyboardFocus();
}

int Editor::getControlParameterIndex (juce::Component& component)
{
    for (auto* c = &component; c != nullptr && c != this; c = c->getParentComponent())
        if (auto* slider = dynamic_cast<ParameterSlider*> (c))
            return slider->parameter != nullptr ? slider->parameter->getParameterIndex() : -1;

    return -1;
}

void Editor::codeDocumentTextInserted (const juce::String&, int)
{
    storeDraftText();
}

void Editor::codeDocumentTextDeleted (int, int)
{
    storeDraftText();
}

void Editor::storeDraftText()
{
    if (! syncingDocument)
        keepDraft (scriptDocument.getAllContent());
}

void Editor::keepDraft (const juce::String& text)
{
    showDraftKept (processorRef.setDraftText (text));
}

// The document keeps a text the processor does not; the status line says so while it lasts.
void Editor::showDraftKept (bool kept)
{
    if (kept == documentKept)
        return;

    documentKept = kept;

    if (! kept)
        setStatus (longScriptStatus, true);
    else if (statusLabel.getText() == longScriptStatus)
        setStatus ({}, false);
}

} // namespace partiva
