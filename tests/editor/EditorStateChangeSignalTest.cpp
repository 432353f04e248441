/*
 * Drives the editor's controls one by one and counts, through a StateChangeCounter on the
 * processor, how many times the host is told that the state changed after each one. The counter is
 * made before the editor, so any signal sent while the editor opens is counted. After each action,
 * rig.tick() runs the editor's timer once, so a signal the timer sends is counted for that step.
 * The steps share one editor and run in order, so each expected count depends on what the earlier
 * steps left behind. For example, "the seed in use again" expects 0 only because the step before
 * it entered the same seed.
 */
#include "EditorTestRig.h"

#include "processor/StateChangeCounter.h"

#include <functional>

namespace partiva::test
{

// Each control that changes what the state saves beside the parameters tells the host once, a
// repeat that writes the same state tells it nothing, and typing tells it once until the host
// takes the state. Opening the editor tells it nothing.
TEST (EditorStateChangeSignal, EachControlTellsTheHostOfItsChangeOnce)
{
    EditorRig rig;
    // The rig's own editor is removed first, so that the counter is attached while no editor
    // exists and then sees the new editor open.
    rig.editor.reset();
    StateChangeCounter counter (*rig.processor);
    rig.editor = std::make_unique<Editor> (*rig.processor);
    auto& e = *rig.editor;
    // One timer tick, so that anything the editor sends on its first tick counts against opening
    // it.
    rig.tick();
    EXPECT_EQ (counter.take(), 0) << "opening the editor";

    auto& document = Access::scriptDocument (e);
    const auto type = [&] (const juce::String& keys)
    {
        // Each character is inserted separately at the end of the document, as typing would do,
        // rather than all the text being replaced at once.
        for (auto key : keys)
            document.insertText (document.getNumCharacters(), juce::String::charToString (key));
    };
    const auto enterSeed = [&] (const juce::String& seed)
    {
        // With false, setText sends no change message; calling onReturnKey directly then gives the
        // editor the same entry that pressing Return would give it.
        Access::seedEditor (e).setText (seed, false);
        Access::seedEditor (e).onReturnKey();
    };
    const auto edited = [&]
    {
        // A copy of waveform 0 with one sample changed, so the stroke always differs from the
        // shape currently in use.
        auto waveform = rig.processor->getWaveform (0);
        waveform.samples[100] = 0.125f;
        return waveform;
    };
    // The opening patch as a preset file, to come back to at the end.
    const juce::TemporaryFile presetFile (".partiva-preset");
    juce::String error;
    // The opening patch is saved now, so that the later "a preset file" step loads a state that
    // differs from the one the steps have built, and its repeat loads the same state again.
    ASSERT_TRUE (rig.processor->savePresetFile (presetFile.getFile(), error)) << error;

    struct Step
    {
        // Names the step in the failure trace.
        const char* what;
        std::function<void()> act;
        // The count expected after act and one tick.
        int signals;
    };

    // Worked pairs from the list below: "typing on" expects 0 because the host has not taken the
    // state since the first typing, while "typing after the host saved" calls getStateInformation
    // first, so its typing counts 1 again. "Wrap off" counts 1 just like "Wrap on", but "Points
    // again" counts 0.
    const Step steps[] {
        { "typing in the code editor", [&] { rig.setScript ({}); type ("# typed\n"); }, 1 },
        { "typing on", [&] { type ("# more\n"); }, 0 },
        { "Apply", [&] { click (Access::applyButton (e)); }, 1 },
        { "a new seed", [&] { enterSeed ("4321"); }, 1 },
        { "the seed in use again", [&] { enterSeed ("4321"); }, 0 },
        { "typing after the host saved", [&] { juce::MemoryBlock state; rig.processor->getStateInformation (state); type ("seed(7)\n"); }, 1 },
        { "Apply of a seeded script", [&] { click (Access::applyButton (e)); }, 1 },
        { "Apply of it again", [&] { click (Access::applyButton (e)); }, 0 },
        { "Detach", [&] { click (Access::detachButton (e)); }, 1 },
        { "Wrap on", [&] { click (Access::wrapButton (e)); }, 1 },
        { "Wrap off", [&] { click (Access::wrapButton (e)); }, 1 },
        { "Points", [&] { click (Access::pointsButton (e)); }, 1 },
        { "Points again", [&] { click (Access::pointsButton (e)); }, 0 },
        { "Freehand", [&] { click (Access::freehandButton (e)); }, 1 },
        { "Smooth", [&] { click (Access::smoothButton (e)); }, 1 },
        { "a loaded shape", [&] { Access::shapeBox (e).setSelectedId (3, juce::sendNotificationSync); }, 1 },
        { "a drawn stroke", [&] { Access::waveEditor (e).onChange (edited()); }, 1 },
        { "a factory preset", [&] { Access::presetBox (e).setSelectedId (3, juce::sendNotificationSync); }, 1 },
        { "the same factory preset", [&] { Access::presetBox (e).setSelectedId (3, juce::sendNotificationSync); }, 0 },
        { "a preset file", [&] { Access::presetFileChosen (e, false, presetFile.getFile()); }, 1 },
        { "the same preset file", [&] { Access::presetFileChosen (e, false, presetFile.getFile()); }, 0 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        // The tick comes after the action and before take(), so a signal that the timer sends is
        // counted against this step and not the next one.
        rig.tick();
        EXPECT_EQ (counter.take(), step.signals);
    }

    // This is checked once after the loop, so it covers opening the editor and every step.
    EXPECT_EQ (counter.offMessageThread(), 0);
}

} // namespace partiva::test
