/*
 * Tests how the editor keeps in step with its processor: state restored from a host, the script
 * draft, the seed field, slider locks, layer selection, waveform editing, status reports, which
 * views the processor is told are on screen, and repaints. Most tests build a fresh EditorRig,
 * change the processor or call a component directly, then call rig.tick() and check what the
 * editor shows and what the processor holds. Whether a tick refreshes a control depends on the
 * processor's stateVersion, its parameter values and which component has the focus, so each test
 * makes its change before the tick it checks. The helpers at the top make a host state from a
 * second Processor, restore it, move the state version without touching the script, and find a
 * slider's "+" button.
 */
#include "EditorTestRig.h"
#include "RepaintRecorder.h"

#include "processor/PatchStateTestHelpers.h"

#include <algorithm>

namespace partiva::test
{
namespace
{
// A host state made by another instance: its own script, draft, seed and wrap setting.
juce::MemoryBlock hostState (const juce::String& applied, const juce::String& draft, std::uint32_t seed, bool wrap)
{
    // A second Processor, so the state carries a script, seed and draft that the rig's own
    // processor never had; applyScript reports a failure through error, which the expectation
    // prints.
    Processor other;
    juce::String error;
    EXPECT_TRUE (other.applyScript (applied, seed, error)) << error;
    // The draft is set after the script is applied, so the state holds a draft that differs from
    // the applied script.
    other.setDraftText (draft);
    other.wrapCode = wrap;

    juce::MemoryBlock state;
    other.getStateInformation (state);
    return state;
}

void restore (Processor& processor, const juce::MemoryBlock& state)
{
    // setStateInformation takes the size as an int, hence the cast.
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

// Any change that moves the state version and leaves the script text alone.
void bumpStateVersion (Processor& processor)
{
    // Stores slot 1's current waveform back into slot 1: the content stays the same, but the store
    // still counts as a change.
    processor.setWaveform (1, processor.getWaveform (1));
}

juce::Button* incrementButton (juce::Slider& slider)
{
    // Only the slider's direct children are searched; the result is null when the slider has no
    // child button labelled "+".
    for (auto* child : slider.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getButtonText() == "+")
                return button;

    return nullptr;
}
} // namespace

TEST (EditorRefresh, TimerPicksUpARestoredHostState)
{
    EditorRig rig;
    auto& e = *rig.editor;
    rig.setScript ("typed, not applied");
    auto& document = Access::scriptDocument (e);
    // Without undo history here, the later canUndo check could not show that the restore cleared
    // it.
    ASSERT_TRUE (document.getUndoManager().canUndo());

    // The restored script sets five layers and a gain formula; gain is knob 2 in editor order, so
    // that knob must come back locked, and seed 99 must show as "99".
    restore (*rig.processor, hostState ("layers = 5\ndef gain(index):\n    return 0.3\n", "the restored draft\n", 99u, true));
    // One tick picks up the whole restored state: text, undo history, wrap, seed, layer count and
    // locks.
    rig.tick();

    EXPECT_EQ (rig.script(), "the restored draft\n");
    EXPECT_FALSE (document.getUndoManager().canUndo());
    EXPECT_TRUE (Access::wrappedEditor (e).isVisible());
    EXPECT_EQ (Access::wrappedEditor (e).getText(), "the restored draft\n");
    EXPECT_TRUE (Access::wrapButton (e).getToggleState());
    EXPECT_EQ (Access::seedEditor (e).getText(), "99");
    EXPECT_EQ (Access::layerCountSlider (e).getValue(), 5.0);
    EXPECT_TRUE (Access::layerControl (e, 2).slider.locked);
    // Detach is enabled because the restored state carries an active script.
    EXPECT_TRUE (Access::detachButton (e).isEnabled());
    // The restored text is the processor's own now: the editor did not write the old one back.
    EXPECT_EQ (rig.processor->getDraftText(), "the restored draft\n");

    // A state without wrapping switches the view back.
    restore (*rig.processor, hostState ("", "plain\n", 3u, false));
    // The second state has an empty applied script and no wrapping; the tick must show the code
    // editor again and load the new draft.
    rig.tick();
    EXPECT_TRUE (Access::codeEditor (e).isVisible());
    EXPECT_FALSE (Access::wrappedEditor (e).isVisible());
    EXPECT_EQ (rig.script(), "plain\n");
}

TEST (EditorRefresh, SeedBeingTypedSurvivesRefreshes)
{
    EditorRig rig;
    rig.showOnDesktop();
    auto& field = Access::seedEditor (*rig.editor);
    // The field must really hold the focus, because the refresh leaves a focused field's text
    // alone.
    ASSERT_TRUE (takeKeyboardFocus (field));
    field.setText ("123", false);

    // The restored seed is 99, but the text the user is typing must stay "123".
    restore (*rig.processor, hostState ("", "", 99u, false));
    rig.tick();
    EXPECT_EQ (field.getText(), "123");

    // Unfocused, the field shows the seed in use at the next refresh.
    Access::codeEditor (*rig.editor).grabKeyboardFocus();
    // The focus change is delivered through the message queue, so pending messages run before the
    // seed is checked.
    dispatchPendingMessages();
    EXPECT_EQ (rig.processor->getSeed(), 123u); // leaving the field applied it
    // With the field unfocused, a state with seed 98 must now show in the field.
    restore (*rig.processor, hostState ("", "", 98u, false));
    rig.tick();
    EXPECT_EQ (field.getText(), "98");
}

// A refresh with unchanged script text must not reload the document, or the selection and undo
// history would be lost.
TEST (EditorRefresh, UnchangedScriptKeepsCaretSelectionAndUndo)
{
    EditorRig rig;
    auto& e = *rig.editor;
    rig.setScript ("layers = 4\ndef pan(index):\n    return 0\n");
    auto& code = Access::codeEditor (e);
    // Characters 4 to 9 of "layers = 4": a selection the reload would clear.
    code.setHighlightedRegion ({ 4, 9 });

    // Moves the version so the tick below does refresh, only with the same script.
    bumpStateVersion (*rig.processor);
    rig.tick();

    EXPECT_EQ (code.getHighlightedRegion(), juce::Range<int> (4, 9));
    EXPECT_TRUE (Access::scriptDocument (e).getUndoManager().canUndo());
}

TEST (EditorRefresh, SlidersLockExactlyWhereFormulasDrive)
{
    struct LockCase
    {
        const char* script;
        std::vector<int> lockedKnobs; // editor order: pitch, morph, gain, pan, attack, decay, sustain, release
        bool layerCountLocked;
        bool outputLocked;
    };

    const std::vector<LockCase> cases {
        { "def sustain(index):\n    return 0.3\n", { 6 }, false, false },
        // A global morph formula drives every layer's morph too.
        { "def morph(time):\n    return 0.3\n", { 1 }, false, false },
        { "def morph(index):\n    return 0.3\n", { 1 }, false, false },
        { "layers = 4\n", {}, true, false },
        { "def output():\n    return 0.5\n", {}, false, true },
        { "def pitch(index):\n    return index\ndef release(index):\n    return 1\n", { 0, 7 }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.script);
        EditorRig rig;
        rig.apply (c.script);
        auto& e = *rig.editor;

        for (int k = 0; k < 8; ++k)
        {
            // A knob must be locked exactly when its index is listed; for example, the
            // pitch-and-release case expects knobs 0 and 7 locked and the other six free.
            const auto expected = std::find (c.lockedKnobs.begin(), c.lockedKnobs.end(), k) != c.lockedKnobs.end();
            EXPECT_EQ (Access::layerControl (e, k).slider.locked, expected) << "knob " << k;
            // Locked knobs stay enabled: they refuse edits without being greyed out.
            EXPECT_TRUE (Access::layerControl (e, k).slider.isEnabled()) << "knob " << k;
        }

        // A layer-count formula disables that slider entirely; the others only refuse edits.
        EXPECT_EQ (Access::layerCountSlider (e).locked, c.layerCountLocked);
        // The layer-count slider must be enabled exactly when no formula locks it.
        EXPECT_EQ (Access::layerCountSlider (e).isEnabled(), ! c.layerCountLocked);
        EXPECT_EQ (Access::outputSlider (e).locked, c.outputLocked);
        EXPECT_TRUE (Access::outputSlider (e).isEnabled());
    }
}

TEST (EditorRefresh, LockedKnobRefusesEdits)
{
    EditorRig rig;
    rig.apply ("def gain(index):\n    return 0.4\n");
    auto& gain = Access::layerControl (*rig.editor, 2).slider;
    ASSERT_TRUE (gain.locked);
    // Records the parameter changes and gestures the processor reports to the host; both lists
    // must stay empty.
    HostListener host (*rig.processor);

    const auto centre = gain.getLocalBounds().getCentre().toFloat();
    // A press, a drag 40 pixels upward and a release: the way a drag would move an unlocked knob.
    gain.mouseDown (makeMouseEvent (gain, centre.x, centre.y));
    gain.mouseDrag (makeMouseEvent (gain, MouseAt { centre.translated (0, -40), leftButton, 1, true, centre }));
    gain.mouseUp (makeMouseEvent (gain, MouseAt { centre.translated (0, -40), leftButton, 1, true, centre }));
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    // A wheel step, an up-arrow key and a middle-button press follow: each is another way a slider
    // can take input.
    gain.mouseWheelMove (makeMouseEvent (gain, centre.x, centre.y, noButton), wheel);
    gain.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    gain.mouseDown (makeMouseEvent (gain, centre.x, centre.y, middleButton));

    // The value is still the 0.4 the formula gives.
    EXPECT_FLOAT_EQ (plainValue (*rig.processor, "layer1_gain"), 0.4f);
    EXPECT_TRUE (host.changes.empty());
    EXPECT_TRUE (host.gestureBegins.empty());
    EXPECT_FALSE (gain.isTextBoxEditable());

    // The parameter menu offers its reset, disabled, while the knob is locked.
    const auto menu = Access::parameterMenu (*rig.editor, gain);
    // The menu must hold exactly one item, the reset, disabled and unticked.
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Reset to default");
    EXPECT_FALSE (items.getItem().isEnabled);
    EXPECT_FALSE (items.getItem().isTicked);
    EXPECT_FALSE (items.next());
}

TEST (EditorRefresh, SelectLayerClampsToTheActiveLayers)
{
    struct SelectCase
    {
        int asked;
        int selected;
        const char* label;
    };

    // With 8 active layers the index clamps to 0 through 7: 25 and 8 both become 7, -1 becomes 0;
    // the label shows the index plus one.
    const SelectCase cases[] { { 25, 7, "Layer 8" }, { 8, 7, "Layer 8" }, { 3, 3, "Layer 4" }, { -1, 0, "Layer 1" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        EditorRig rig;
        auto& e = *rig.editor;
        // Eight active layers, so the upper clamp is index 7.
        setPlainValue (*rig.processor, "layer_count", 8.0f);
        // Layer 5 is selected first, so every case below moves the selection.
        Access::selectLayer (e, 5);

        // Calls the overview's selection callback the way a click on it would.
        Access::layerOverview (e).onSelect (c.asked);

        EXPECT_EQ (Access::selectedLayer (e), c.selected);
        EXPECT_EQ (Access::layerLabel (e).getText(), c.label);
        // The knobs are bound to the selected layer's parameters.
        const auto prefix = "layer" + juce::String (c.selected + 1) + "_";
        EXPECT_EQ (Access::layerControl (e, 2).slider.parameter->paramID, prefix + "gain");
        EXPECT_EQ (Access::layerControl (e, 7).slider.parameter->paramID, prefix + "release");
    }
}

TEST (EditorRefresh, SelectingTheSelectedLayerRefreshesNothing)
{
    EditorRig rig;
    auto& e = *rig.editor;
    setPlainValue (*rig.processor, "layer_count", 8.0f);
    Access::selectLayer (e, 2);
    // The last processor state version the editor has refreshed to.
    const auto seen = Access::seenStateVersion (e);

    bumpStateVersion (*rig.processor);
    // The version has moved, but selecting the same layer again must leave seenStateVersion where
    // it was, showing no refresh ran.
    Access::selectLayer (e, 2);
    EXPECT_EQ (Access::seenStateVersion (e), seen);

    // A different layer refreshes and catches up to the processor's current version.
    Access::selectLayer (e, 3);
    EXPECT_EQ (Access::seenStateVersion (e), rig.processor->stateVersion.load());
}

TEST (EditorRefresh, FewerLayersPullTheSelectionBack)
{
    EditorRig rig;
    auto& e = *rig.editor;
    rig.showOnDesktop();
    setPlainValue (*rig.processor, "layer_count", 8.0f);
    // Index 7 is the last of eight layers.
    Access::selectLayer (e, 7);
    rig.tick();

    // A parameter change moves no version: the overview's refresh notices it.
    setPlainValue (*rig.processor, "layer_count", 3.0f);
    rig.tick();

    // Three layers leave index 2 as the highest, so the selection drops from 7 to 2, the label
    // reads "Layer 3", and the knobs bind to layer3_ parameters.
    EXPECT_EQ (Access::selectedLayer (e), 2);
    EXPECT_EQ (Access::layerLabel (e).getText(), "Layer 3");
    EXPECT_EQ (Access::layerControl (e, 0).slider.parameter->paramID, "layer3_pitch");
    EXPECT_EQ (Access::layerCountSlider (e).getValue(), 3.0);

    // A preset with fewer layers does the same through the full refresh.
    Access::selectLayer (e, 2);
    // Two layers: index 2 is out of range and must clamp to 1.
    rig.apply ("layers = 2\n");
    EXPECT_EQ (Access::selectedLayer (e), 1);
    EXPECT_EQ (Access::layerLabel (e).getText(), "Layer 2");
}

TEST (EditorRefresh, LayerCountShowsTheLegacyCountWhenItsParameterIsZero)
{
    EditorRig rig;
    // The "layers" parameter holds 7 while "layer_count" is 0, so the slider must fall back to 7;
    // the version bump makes the tick refresh.
    setPlainValue (*rig.processor, "layers", 7.0f);
    setPlainValue (*rig.processor, "layer_count", 0.0f);
    bumpStateVersion (*rig.processor);
    rig.tick();

    EXPECT_EQ (Access::layerCountSlider (*rig.editor).getValue(), 7.0);
    EXPECT_FLOAT_EQ (plainValue (*rig.processor, "layer_count"), 0.0f); // shown, never written back
}

TEST (EditorRefresh, LayerCountDragIsOneGestureTheTimerLeavesAlone)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& slider = Access::layerCountSlider (e);
    const auto index = parameterIndexOf (*rig.processor, "layer_count");
    HostListener host (*rig.processor);

    // The lambda builds events dy pixels from the press point, keeping the press as the drag's
    // origin.
    const juce::Point<float> press { 90.0f, 13.0f };
    const auto at = [&] (float dy) { return MouseAt { press.translated (0, dy), leftButton, 1, true, press }; };
    slider.mouseDown (makeMouseEvent (slider, press.x, press.y));
    // The press starts the editor's drag state, which tells the refresh to leave this slider
    // alone.
    EXPECT_TRUE (Access::draggingLayerCount (e));
    slider.mouseDrag (makeMouseEvent (slider, at (-12)));
    slider.mouseDrag (makeMouseEvent (slider, at (-60)));
    const auto dragged = slider.getValue();
    // Dragging upward raises the count above 1.
    EXPECT_GT (dragged, 1.0);

    // The host moves the parameter meanwhile; the refresh does not move the slider under the mouse.
    setPlainValue (*rig.processor, "layer_count", 20.0f);
    bumpStateVersion (*rig.processor);
    rig.tick();
    EXPECT_EQ (slider.getValue(), dragged);

    slider.mouseDrag (makeMouseEvent (slider, at (-80)));
    slider.mouseUp (makeMouseEvent (slider, at (-80)));
    EXPECT_FALSE (Access::draggingLayerCount (e));

    // The whole drag must be one gesture: one begin for layer_count and one end.
    EXPECT_EQ (host.gestureBegins, std::vector<int> { index });
    EXPECT_EQ (host.gestureEnds, 1);
    EXPECT_FALSE (host.changesOf (index).empty());
    // At the release, the processor's parameter holds the slider's final value.
    EXPECT_FLOAT_EQ (plainValue (*rig.processor, "layer_count"), (float) slider.getValue());

    // A click on the increment button is one complete gesture of one step.
    const auto before = slider.getValue();
    auto* plus = incrementButton (slider);
    ASSERT_NE (plus, nullptr);
    // Calls the button's click callback directly.
    plus->onClick();
    // The click adds exactly one begin and one end to the gestures the drag left.
    EXPECT_EQ (host.gestureBegins.size(), 2u);
    EXPECT_EQ (host.gestureEnds, 2);
    EXPECT_EQ (slider.getValue(), before + 1.0);
    EXPECT_FLOAT_EQ (plainValue (*rig.processor, "layer_count"), (float) (before + 1.0));
}

TEST (EditorRefresh, WaveformButtonsEditTheSelectedSlot)
{
    EditorRig rig;
    auto& e = *rig.editor;
    // A copy of slot 0, used to check that editing slot 1 leaves slot 0 unchanged.
    const auto a = rig.processor->getWaveform (0);

    // The B button selects slot 1 and toggles A off.
    click (Access::waveBButton (e));
    EXPECT_EQ (Access::waveformSlot (e), 1);
    EXPECT_TRUE (Access::waveBButton (e).getToggleState());
    EXPECT_FALSE (Access::waveAButton (e).getToggleState());

    click (Access::pointsButton (e));
    EXPECT_EQ (rig.processor->getWaveform (1).mode, WaveformMode::points);
    EXPECT_TRUE (Access::pointsButton (e).getToggleState());
    EXPECT_FALSE (Access::freehandButton (e).getToggleState());
    EXPECT_TRUE (sameWaveform (rig.processor->getWaveform (0), a));

    click (Access::freehandButton (e));
    EXPECT_EQ (rig.processor->getWaveform (1).mode, WaveformMode::freehand);

    // The same shape twice applies twice, and the box always returns to "Load shape".
    auto& shapes = Access::shapeBox (e);
    // The shape box is set to the same entry twice; the saw expectation below shows that entry
    // loads the saw shape, and each round must store it once.
    for (int round = 0; round < 2; ++round)
    {
        const auto version = rig.processor->stateVersion.load();
        shapes.setSelectedId (3, juce::sendNotificationSync);
        // Each load moves the state version by exactly one.
        EXPECT_EQ (rig.processor->stateVersion.load(), version + 1);
        // The box resets to id 0, so choosing the same shape again still counts as a change.
        EXPECT_EQ (shapes.getSelectedId(), 0);
        EXPECT_EQ (rig.processor->getWaveform (1).samples, shapedWaveform (WaveformShape::saw).samples);
    }

    const auto version = rig.processor->stateVersion.load();
    // Smoothing is one more stored change; it must alter the saw samples of slot 1 and leave slot
    // 0 alone.
    click (Access::smoothButton (e));
    EXPECT_EQ (rig.processor->stateVersion.load(), version + 1);
    EXPECT_NE (rig.processor->getWaveform (1).samples, shapedWaveform (WaveformShape::saw).samples);
    EXPECT_TRUE (sameWaveform (rig.processor->getWaveform (0), a));
}

TEST (EditorRefresh, DrawingStoresTheEditedSlotOnRelease)
{
    for (const int slot : { 0, 1 })
    {
        SCOPED_TRACE (slot);
        EditorRig rig;
        auto& e = *rig.editor;
        click (slot == 0 ? Access::waveAButton (e) : Access::waveBButton (e));
        // A copy of the other slot, used to check that the stroke leaves it unchanged.
        const auto other = rig.processor->getWaveform (1 - slot);
        const auto version = rig.processor->stateVersion.load();

        // A freehand stroke across the top of the plot: every sample it passes becomes 1.
        auto& view = Access::waveEditor (e);
        // Both points lie 5 pixels from the top, from x 20 to x 200; samples 60 and 100 fall
        // inside the stroke.
        const auto from = juce::Point<float> (20.0f, 5.0f);
        const auto to = juce::Point<float> (200.0f, 5.0f);
        view.mouseDown (makeMouseEvent (view, from.x, from.y));
        view.mouseDrag (makeMouseEvent (view, MouseAt { to, leftButton, 1, true, from }));
        EXPECT_EQ (rig.processor->stateVersion.load(), version); // nothing is stored before the release
        view.mouseUp (makeMouseEvent (view, MouseAt { to, leftButton, 1, true, from }));

        // The release stores the drawn slot with exactly one version step.
        EXPECT_EQ (rig.processor->stateVersion.load(), version + 1);
        const auto edited = rig.processor->getWaveform (slot);
        EXPECT_EQ (edited.samples[60], 1.0f);
        EXPECT_EQ (edited.samples[100], 1.0f);
        EXPECT_TRUE (sameWaveform (rig.processor->getWaveform (1 - slot), other));
    }
}

TEST (EditorRefresh, InvalidValueIsReportedOncePerOccurrence)
{
    EditorRig rig;
    // Flags one invalid formula result in the processor, which the next tick must report.
    ProcessorTestAccess::raiseInvalidValue (*rig.processor);
    rig.tick();
    EXPECT_EQ (rig.status(), "A formula returned an invalid value. Using its applied value.");
    EXPECT_EQ (rig.statusColour(), palette::error);

    // Another message replaces the report; the next tick must not repeat it, because no new
    // invalid value occurred.
    Access::statusLabel (*rig.editor).setText ("later", juce::dontSendNotification);
    rig.tick();
    EXPECT_EQ (rig.status(), "later");

    // A second occurrence is reported again.
    ProcessorTestAccess::raiseInvalidValue (*rig.processor);
    rig.tick();
    EXPECT_EQ (rig.status(), "A formula returned an invalid value. Using its applied value.");
}

TEST (EditorRefresh, TimerTellsTheProcessorOfVisibleViewsOnlyOnChange)
{
    EditorRig rig;
    rig.tick();
    // Before the editor is on screen, the processor reports spectrum mode 0.
    EXPECT_EQ (ProcessorTestAccess::spectrumMode (*rig.processor), 0); // not on screen: nothing shows

    rig.showOnDesktop();
    rig.tick();
    EXPECT_EQ (ProcessorTestAccess::spectrumMode (*rig.processor), 1);
    // Ticks that change no visible view must not move the snapshot epoch, so the processor hears
    // only of changes.
    const auto epoch = ProcessorTestAccess::snapshotEpoch (*rig.processor);
    rig.tick();
    rig.tick();
    EXPECT_EQ (ProcessorTestAccess::snapshotEpoch (*rig.processor), epoch);

    // Switching to the spectrum view changes the mode the processor reports on the next tick.
    click (Access::spectrumButton (*rig.editor));
    rig.tick();
    EXPECT_EQ (ProcessorTestAccess::spectrumMode (*rig.processor), 2);

    // Code view must bring the mode back to 0.
    click (Access::codeViewButton (*rig.editor));
    rig.tick();
    EXPECT_EQ (ProcessorTestAccess::spectrumMode (*rig.processor), 0);
}

TEST (EditorRefresh, SpectrumViewGetsTheNewestSnapshot)
{
    EditorRig rig;
    rig.showOnDesktop();
    click (Access::spectrumButton (*rig.editor));
    rig.tick();
    // The spectrum view shows -1 before any snapshot arrives.
    ASSERT_EQ (Access::spectrumView (*rig.editor).note, -1);

    SpectrumSnapshot snapshot;
    snapshot.note = 64;
    snapshot.inputs.pitch = 64.0f;
    snapshot.layers[0] = { 329.6f, 0.5f, 0.0f, 0.0f, 3 };
    // The snapshot carries the processor's current epoch, and produceSnapshot must accept it.
    snapshot.epoch = ProcessorTestAccess::snapshotEpoch (*rig.processor);
    ASSERT_TRUE (ProcessorTestAccess::produceSnapshot (*rig.processor, snapshot));
    rig.tick();

    EXPECT_EQ (Access::spectrumView (*rig.editor).note, 64);
}

// The on-screen keyboard draws keys from the shared state: a note that MIDI or the mouse turned
// on or off is redrawn at the editor's next tick, with no timer of the keyboard's own.
TEST (EditorRefresh, KeyboardFollowsTheSharedStateOnTheEditorsTick)
{
    EditorRig rig;
    auto& keyboard = Access::keyboard (*rig.editor);
    // The keyboard runs no timer: only the editor's tick redraws it.
    EXPECT_FALSE (((juce::Timer&) keyboard).isTimerRunning());

    // The recorder collects repaint areas; setCachedComponentImage gives it to the keyboard, which
    // owns it from then on.
    auto* repaints = new RepaintRecorder (keyboard);
    keyboard.setCachedComponentImage (repaints);
    // Cleared so that only the ticks below count.
    repaints->areas.clear();
    auto& state = rig.processor->keyboardState;

    const auto keyArea = [&keyboard] (int note) { return keyboard.getRectangleForKey (note).getSmallestIntegerContainer(); };

    state.noteOn (1, 60, 1.0f);
    state.noteOn (1, 20, 1.0f); // below the keys shown
    rig.tick();
    EXPECT_TRUE (repaints->areas.containsRectangle (keyArea (60)));
    // The bounds equal key 60's area, so note 20 added no repaint.
    EXPECT_EQ (repaints->areas.getBounds(), keyArea (60));

    repaints->areas.clear();
    rig.tick();
    EXPECT_TRUE (repaints->areas.isEmpty()) << "nothing moved";

    state.noteOff (1, 60, 0.0f);
    rig.tick();
    // Turning note 60 off repaints only its key again.
    EXPECT_EQ (repaints->areas.getBounds(), keyArea (60));
}

// While a note holds its level and nothing else changes, a tick brings new snapshots of the same
// picture: no view repaints anything, with or without a note sounding.
TEST (EditorRefresh, TicksThatChangeNothingRepaintNothing)
{
    constexpr int blockSize = 512;
    EditorRig rig;
    // At 48 kHz, 200 blocks of 512 samples are 102400 samples, about 2.13 seconds: enough for the
    // attack and decay below to finish.
    rig.processor->prepareToPlay (48000.0, blockSize);
    rig.showOnDesktop();
    click (Access::spectrumButton (*rig.editor));
    rig.tick();

    // The editor owns the recorder until the cache is reset to null at the end.
    auto* repaints = new RepaintRecorder (*rig.editor);
    rig.editor->setCachedComponentImage (repaints);
    juce::AudioBuffer<float> buffer (2, blockSize);

    // Plays blocks of audio through the processor and ticks every eighth block and once more at
    // the end; a note starts only in the first block, and only when asked.
    const auto play = [&] (int blocks, bool startNote)
    {
        for (int block = 0; block < blocks; ++block)
        {
            juce::MidiBuffer midi;

            if (startNote && block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);

            rig.processor->processBlock (buffer, midi);

            if (block % 8 == 7)
                rig.tick();
        }

        rig.tick();
    };

    // The first four blocks settle the views; only the four after the clear are measured.
    play (4, false);
    repaints->areas.clear();
    play (4, false);
    EXPECT_TRUE (repaints->areas.isEmpty()) << "no note";

    // Attack and decay over, the note sustains.
    play (200, true);
    // The note that started at the first block of the 200 must be the one on show.
    ASSERT_EQ (Access::spectrumView (*rig.editor).note, 57);
    ASSERT_GT (Access::spectrumView (*rig.editor).pointCount, 0);
    repaints->areas.clear();
    play (4, false);
    EXPECT_TRUE (repaints->areas.isEmpty()) << "a sustained note";

    // The cache is removed while the editor still exists.
    rig.editor->setCachedComponentImage (nullptr);
}

TEST (EditorRefresh, EveryEditOfTheScriptIsKeptAsTheDraft)
{
    EditorRig rig;
    const auto version = rig.processor->stateVersion.load();
    auto& document = Access::scriptDocument (*rig.editor);

    // The document edits go straight to the processor's draft, with no tick in between.
    document.replaceAllContent ("layers = 2");
    document.insertText (document.getNumCharacters(), "\n");
    EXPECT_EQ (rig.processor->getDraftText(), "layers = 2\n");
    // Deleting characters 0 to 7 removes "layers " from "layers = 2\n", leaving "= 2\n".
    document.deleteSection (0, 7);
    EXPECT_EQ (rig.processor->getDraftText(), "= 2\n");
    // Draft edits move no state version.
    EXPECT_EQ (rig.processor->stateVersion.load(), version);
}

TEST (EditorRefresh, HostLearnsWhichParameterAComponentControls)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& gain = Access::layerControl (e, 2).slider;

    // The slider's text box maps to the same parameter as the slider itself.
    auto* textBox = textBoxOf (gain);
    ASSERT_NE (textBox, nullptr);

    EXPECT_EQ (e.getControlParameterIndex (*textBox), parameterIndexOf (*rig.processor, "layer1_gain"));
    EXPECT_EQ (e.getControlParameterIndex (gain), parameterIndexOf (*rig.processor, "layer1_gain"));
    EXPECT_EQ (e.getControlParameterIndex (Access::layerCountSlider (e)), parameterIndexOf (*rig.processor, "layer_count"));
    // Components that control no parameter give -1, the editor itself included.
    EXPECT_EQ (e.getControlParameterIndex (Access::layerControl (e, 2).label), -1);
    EXPECT_EQ (e.getControlParameterIndex (Access::applyButton (e)), -1);
    EXPECT_EQ (e.getControlParameterIndex (e), -1);

    // Four layers are made active before index 3 is selected, since the selection clamps to the
    // active layers; the text box found earlier must now map to layer4_gain.
    Access::selectLayer (e, 0);
    setPlainValue (*rig.processor, "layer_count", 4.0f);
    Access::selectLayer (e, 3);
    EXPECT_EQ (e.getControlParameterIndex (*textBox), parameterIndexOf (*rig.processor, "layer4_gain"));
}

TEST (EditorRefresh, PressElsewhereEndsTextEditing)
{
    EditorRig rig;
    auto& e = *rig.editor;
    rig.showOnDesktop();
    auto& field = Access::seedEditor (e);

    field.grabKeyboardFocus();
    field.setText ("77", false);

    // A press inside the focused field keeps the focus.
    e.mouseDown (makeMouseEvent (field, 5.0f, 5.0f));
    EXPECT_TRUE (field.hasKeyboardFocus (false));

    // A press on empty space takes it away, and leaving the field applies the seed.
    e.mouseDown (makeMouseEvent (e, 600.0f, 40.0f));
    // Losing the focus applies the seed through the message queue, hence the dispatch before the
    // checks.
    dispatchPendingMessages();
    EXPECT_FALSE (field.hasKeyboardFocus (false));
    EXPECT_EQ (rig.processor->getSeed(), 77u);
    EXPECT_EQ (rig.status(), "Seed updated.");

    // A press while a knob has the focus leaves the focus alone.
    auto& pan = Access::layerControl (e, 3).slider;
    // The slider needs setWantsKeyboardFocus before it can take the focus.
    pan.setWantsKeyboardFocus (true);
    ASSERT_TRUE (takeKeyboardFocus (pan));
    e.mouseDown (makeMouseEvent (e, 600.0f, 40.0f));
    EXPECT_TRUE (pan.hasKeyboardFocus (false));
}

} // namespace partiva::test
