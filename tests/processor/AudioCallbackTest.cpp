/*
 * Tests how the processor's audio callback turns incoming MIDI into engine calls. Most cases
 * render the same input twice, once through a ProcessorRig and once through a ReferenceEngine told
 * the expected calls directly, both built from one audio program and parameter snapshot, and
 * require the recordings to match bit for bit. Other cases check system messages the callback
 * passes over, odd positions a host may give, the on-screen keyboard, blocks with no samples or
 * channels, prepare and reset, the invalid-value flag, and what controllers do to the sound.
 */
#include "ProcessorTestRig.h"

#include <gtest/gtest.h>

namespace partiva
{
namespace
{

using test::EngineCall;
using test::MidiEvent;
using test::ProcessorRig;
using test::ReferenceEngine;
using test::rigBlockSize;

// Six blocks give events up to several blocks in time to land and be heard.
constexpr int blocksPerRun = 6;

// Plays the events through a processor and the expected calls through a bare engine of the
// same program and parameters; both must give the same samples bit for bit.
void expectProcessorMatchesEngine (const std::vector<MidiEvent>& events, const std::vector<EngineCall>& calls,
                                   int channels, int blocks = blocksPerRun)
{
    // The reference is built before anything plays, so it takes the processor's initial program
    // and parameters.
    ProcessorRig rig (channels);
    ReferenceEngine reference (ProcessorTestAccess::audioProgram (*rig.processor),
                               ProcessorTestAccess::makeParameterSnapshot (*rig.processor), channels);

    rig.play (events, 0, blocks);
    reference.play (calls, 0, blocks);
    test::expectIdentical (rig.recording, reference.recording);
}

// One MIDI sequence with absolute sample positions, and the engine calls it must produce.
struct DispatchCase
{
    const char* name;
    std::vector<MidiEvent> events;
    std::vector<EngineCall> calls;
};

const std::vector<DispatchCase>& dispatchCases()
{
    // An engine call lists kind, sample position and channel index (the status byte's low nibble),
    // then note and velocity, pedal state, 14-bit wheel value or sound-off flag. Wheel values are
    // second data byte × 128 + first: 0x01, 0x60 gives 12289. Controller 120 gives allNotesOff
    // with 1 and 123 gives it with 0. A split carries only a position. The last case straddles the
    // 256-sample block edges at 255/256 and 511/512.
    static const std::vector<DispatchCase> cases {
        { "note-on then note-off; the release velocity is ignored",
          { { 0, { 0x90, 60, 100 } }, { 300, { 0x80, 60, 127 } } },
          { { EngineCall::noteOn, 0, 0, 60, 100 }, { EngineCall::noteOff, 300, 0, 60 } } },

        { "note-on with velocity 0 releases the note",
          { { 10, { 0x90, 64, 90 } }, { 200, { 0x90, 64, 0 } } },
          { { EngineCall::noteOn, 10, 0, 64, 90 }, { EngineCall::noteOff, 200, 0, 64 } } },

        { "note-off and note-on of one note at one position keep their order",
          { { 0, { 0x90, 60, 100 } }, { 100, { 0x80, 60, 0 } }, { 100, { 0x90, 60, 80 } } },
          { { EngineCall::noteOn, 0, 0, 60, 100 }, { EngineCall::noteOff, 100, 0, 60 },
            { EngineCall::noteOn, 100, 0, 60, 80 } } },

        { "note-on and note-off of one note at one position keep their order",
          { { 0, { 0x90, 60, 100 } }, { 100, { 0x90, 62, 80 } }, { 100, { 0x80, 62, 0 } } },
          { { EngineCall::noteOn, 0, 0, 60, 100 }, { EngineCall::noteOn, 100, 0, 62, 80 },
            { EngineCall::noteOff, 100, 0, 62 } } },

        { "controller 64 presses the pedal at 64 and lifts it at 63",
          { { 0, { 0x90, 60, 100 } }, { 50, { 0xb0, 64, 64 } }, { 100, { 0x80, 60, 0 } }, { 700, { 0xb0, 64, 63 } } },
          { { EngineCall::noteOn, 0, 0, 60, 100 }, { EngineCall::pedal, 50, 0, 1 },
            { EngineCall::noteOff, 100, 0, 60 }, { EngineCall::pedal, 700, 0, 0 } } },

        { "controller 120 is all sound off",
          { { 0, { 0x90, 60, 100 } }, { 128, { 0xb0, 120, 0 } } },
          { { EngineCall::noteOn, 0, 0, 60, 100 }, { EngineCall::allNotesOff, 128, 0, 1 } } },

        { "controller 123 is all notes off",
          { { 0, { 0x90, 60, 100 } }, { 128, { 0xb0, 123, 0 } } },
          { { EngineCall::noteOn, 0, 0, 60, 100 }, { EngineCall::allNotesOff, 128, 0, 0 } } },

        { "controller 121 only splits the rendering",
          { { 0, { 0x90, 60, 100 } }, { 128, { 0xb0, 121, 0 } } },
          { { EngineCall::noteOn, 0, 0, 60, 100 }, { EngineCall::split, 128 } } },

        { "pitch wheel: low 7 bits first, 0x00 0x40 is the centre",
          { { 0, { 0x90, 60, 100 } }, { 64, { 0xe0, 0x00, 0x00 } }, { 300, { 0xe0, 0x7f, 0x7f } },
            { 600, { 0xe0, 0x00, 0x40 } }, { 900, { 0xe0, 0x01, 0x60 } } },
          { { EngineCall::noteOn, 0, 0, 60, 100 }, { EngineCall::wheel, 64, 0, 0 }, { EngineCall::wheel, 300, 0, 16383 },
            { EngineCall::wheel, 600, 0, 8192 }, { EngineCall::wheel, 900, 0, 0x60 * 128 + 1 } } },

        { "channel 16 is channel index 15 and plays",
          { { 0, { 0x9f, 69, 127 } }, { 40, { 0xbf, 64, 127 } }, { 200, { 0xef, 0x00, 0x50 } }, { 400, { 0x8f, 69, 0 } } },
          { { EngineCall::noteOn, 0, 15, 69, 127 }, { EngineCall::pedal, 40, 15, 1 },
            { EngineCall::wheel, 200, 15, 0x50 * 128 }, { EngineCall::noteOff, 400, 15, 69 } } },

        { "every channel plays, with its own note-offs",
          { { 0, { 0x93, 57, 70 } }, { 5, { 0x9a, 64, 60 } }, { 500, { 0x8a, 64, 0 } }, { 600, { 0x83, 57, 0 } } },
          { { EngineCall::noteOn, 0, 3, 57, 70 }, { EngineCall::noteOn, 5, 10, 64, 60 },
            { EngineCall::noteOff, 500, 10, 64 }, { EngineCall::noteOff, 600, 3, 57 } } },

        { "pressure, program change and other controllers only split the rendering",
          { { 0, { 0x90, 60, 100 } }, { 30, { 0xa0, 60, 50 } }, { 60, { 0xd0, 40 } }, { 90, { 0xc0, 5 } },
            { 120, { 0xb0, 1, 127 } }, { 150, { 0xb0, 7, 0 } } },
          { { EngineCall::noteOn, 0, 0, 60, 100 }, { EngineCall::split, 30 }, { EngineCall::split, 60 },
            { EngineCall::split, 90 }, { EngineCall::split, 120 }, { EngineCall::split, 150 } } },

        { "events across block boundaries land at their block offsets",
          { { 255, { 0x90, 48, 100 } }, { 256, { 0x90, 52, 100 } }, { 511, { 0x80, 48, 0 } }, { 512, { 0x80, 52, 0 } } },
          { { EngineCall::noteOn, 255, 0, 48, 100 }, { EngineCall::noteOn, 256, 0, 52, 100 },
            { EngineCall::noteOff, 511, 0, 48 }, { EngineCall::noteOff, 512, 0, 52 } } },
    };

    return cases;
}

// Each case runs mono and stereo, so the dispatch cannot depend on the output's channel count.
TEST (AudioCallbackDispatch, EachMidiEventReachesTheEngineAsItsCallAtItsPosition)
{
    for (const auto& c : dispatchCases())
    {
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (std::string (c.name) + (channels == 1 ? " (mono)" : " (stereo)"));
            expectProcessorMatchesEngine (c.events, c.calls, channels);
        }
    }
}

TEST (AudioCallbackDispatch, SystemMessagesNeitherReachTheEngineNorSplitTheRendering)
{
    // A six-byte and a 43-byte exclusive message, beside one-byte and three-byte system messages.
    const std::vector<std::uint8_t> shortSysex { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
    std::vector<std::uint8_t> longSysex { 0xf0, 0x43 };
    longSysex.insert (longSysex.end(), 40, 0x11);
    longSysex.push_back (0xf7);

    const std::vector<MidiEvent> plain { { 0, { 0x90, 60, 100 } }, { 300, { 0x80, 60, 0 } } };
    auto withSystem = plain;
    withSystem.push_back ({ 37, shortSysex });
    withSystem.push_back ({ 50, { 0xf8 } });          // clock
    withSystem.push_back ({ 77, { 0xfe } });          // active sensing
    withSystem.push_back ({ 90, { 0xf2, 0x10, 0x20 } }); // song position
    withSystem.push_back ({ 140, longSysex });
    withSystem.push_back ({ 333, { 0xfa } });         // start
    withSystem.push_back ({ 1000, { 0xff } });        // reset

    // The output must not change at all when system messages are added, so they do not break a
    // block into parts.
    for (const int channels : { 1, 2 })
    {
        ProcessorRig withoutRig (channels), withRig (channels);
        withoutRig.play (plain, 0, blocksPerRun);
        withRig.play (withSystem, 0, blocksPerRun);
        test::expectIdentical (withRig.recording, withoutRig.recording);
    }

    // The reference is told only the note's two calls, with no split at any system message.
    expectProcessorMatchesEngine (withSystem, { { EngineCall::noteOn, 0, 0, 60, 100 }, { EngineCall::noteOff, 300, 0, 60 } }, 2);
}

// A first block's MIDI as a host may hand it over, with positions and lengths that the rig's
// runs of events never give, and what the engine must be told for it.
struct HostBlockCase
{
    const char* name;
    std::vector<MidiEvent> events; // positions within the first block, as handed over
    std::vector<EngineCall> calls;
    int newestNote;                // after the first block and after the last
};

// Runs each host block case by name.
class AudioCallbackHostBlock : public ::testing::TestWithParam<HostBlockCase>
{
};

// Events at the block end or later give no call and leave no newest note; an event at −20 plays at
// position 0. A status byte without its data bytes still splits the rendering but plays nothing.
const HostBlockCase hostBlockCases[] {
    { "EventsAtOrBeyondTheBlockEndAreDropped",
      { { rigBlockSize, { 0x90, 60, 100 } }, { rigBlockSize + 5, { 0x90, 62, 100 } }, { 100000, { 0x90, 64, 100 } } },
      {},
      -1 },
    { "AnEventBeforeTheBlockStartPlaysAtTheStart",
      { { -20, { 0x90, 60, 100 } }, { 10, { 0x90, 67, 100 } } },
      { { EngineCall::noteOn, 0, 0, 60, 100 }, { EngineCall::noteOn, 10, 0, 67, 100 } },
      67 },
    // A host may hand over a channel message that lacks its data bytes.
    { "TruncatedChannelMessagesSplitButAreNotPlayed",
      { { 20, { 0x90, 60 } }, { 40, { 0xe0, 0x10 } } },
      { { EngineCall::split, 20 }, { EngineCall::split, 40 } },
      -1 },
};

TEST_P (AudioCallbackHostBlock, PlaysAsTheEngineToldOfItsCalls)
{
    const auto& c = GetParam();
    ProcessorRig rig;
    ReferenceEngine reference (ProcessorTestAccess::audioProgram (*rig.processor), ProcessorTestAccess::makeParameterSnapshot (*rig.processor), 2);

    // Built by hand rather than by the rig, so positions outside the block and short messages
    // reach the callback as given.
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    for (const auto& event : c.events)
        midi.addEvent (event.bytes.data(), (int) event.bytes.size(), event.position);

    rig.playBlock (midi);
    // The callback leaves the block's MIDI buffer empty.
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (ProcessorTestAccess::newestNote (*rig.processor), c.newestNote);

    // Three plain blocks from index 1 follow, so the rig renders the same four blocks as the
    // reference.
    rig.play ({}, 1, 3);
    reference.play (c.calls, 0, 4);
    test::expectIdentical (rig.recording, reference.recording);
    EXPECT_EQ (ProcessorTestAccess::newestNote (*rig.processor), c.newestNote) << "after the last block";
}

INSTANTIATE_TEST_SUITE_P (AudioCallbackDispatch, AudioCallbackHostBlock, ::testing::ValuesIn (hostBlockCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (AudioCallbackDispatch, OnScreenKeyboardNotesAreMergedAtTheBlockStart)
{
    ProcessorRig rig;
    ReferenceEngine reference (ProcessorTestAccess::audioProgram (*rig.processor), ProcessorTestAccess::makeParameterSnapshot (*rig.processor), 2);

    // Keyboard channel 2 reaches the engine as channel index 1, and velocity 0.5 is turned to a
    // MIDI byte as the reference call below expects.
    rig.processor->keyboardState.noteOn (2, 64, 0.5f);
    rig.play ({}, 0, 2);
    rig.processor->keyboardState.noteOff (2, 64, 0.0f);
    rig.play ({}, 2, 3);

    const int velocity = juce::MidiMessage::floatValueToMidiByte (0.5f);
    // The note-off is pressed between blocks, so it reaches the engine at the start of block 2,
    // position 2 × block.
    reference.play ({ { EngineCall::noteOn, 0, 1, 64, velocity }, { EngineCall::noteOff, 2 * rig.block, 1, 64 } }, 0, 5);
    test::expectIdentical (rig.recording, reference.recording);
}

TEST (AudioCallbackDispatch, KeyboardStateFollowsIncomingNotes)
{
    ProcessorRig rig;
    // Status 0x90 is channel 1 and 0x95 channel 6, as the keyboard state numbers channels.
    rig.play ({ { 10, { 0x90, 60, 100 } }, { 20, { 0x95, 72, 100 } } }, 0, 1);
    EXPECT_TRUE (rig.processor->keyboardState.isNoteOn (1, 60));
    EXPECT_TRUE (rig.processor->keyboardState.isNoteOn (6, 72));

    rig.play ({ { rig.block + 10, { 0x80, 60, 0 } } }, 1, 1);
    EXPECT_FALSE (rig.processor->keyboardState.isNoteOn (1, 60));
}

TEST (AudioCallbackEmptyBlocks, BlocksWithoutSamplesOrChannelsLeaveEverythingUntouched)
{
    // Zero samples, zero channels, or both.
    const struct { int channels; int samples; } cases[] { { 2, 0 }, { 1, 0 }, { 0, 256 }, { 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, " + juce::String (c.samples) + " samples");
        ProcessorRig rig;
        ReferenceEngine reference (ProcessorTestAccess::audioProgram (*rig.processor), ProcessorTestAccess::makeParameterSnapshot (*rig.processor), 2);
        const auto versionBefore = ProcessorTestAccess::audioProgramVersion (*rig.processor);
        // A program change is pending and spectrum mode is on, so a callback that went ahead would
        // pick up seed 77 and queue a snapshot.
        ProcessorTestAccess::changeProgram (*rig.processor, [] (Program& program) { program.seed = 77; });
        rig.processor->setSpectrumMode (true, true);

        juce::AudioBuffer<float> empty (c.channels, c.samples);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
        rig.processor->processBlock (empty, midi);

        // The callback returns early: the MIDI stays, the program version and seed 1 stay, the
        // keyboard hears no note and no snapshot is queued.
        EXPECT_EQ (midi.getNumEvents(), 2);
        EXPECT_EQ (ProcessorTestAccess::audioProgramVersion (*rig.processor), versionBefore);
        EXPECT_EQ (ProcessorTestAccess::audioProgram (*rig.processor).seed, 1u);
        EXPECT_FALSE (rig.processor->keyboardState.isNoteOn (1, 60));
        EXPECT_EQ (ProcessorTestAccess::readySnapshots (*rig.processor), 0);

        // The engine heard nothing: a plain block afterwards is what a fresh engine renders.
        ProcessorTestAccess::changeProgram (*rig.processor, [] (Program& program) { program.seed = 1; });
        rig.play ({}, 0, 2);
        reference.play ({}, 0, 2);
        test::expectIdentical (rig.recording, reference.recording);
    }
}

TEST (AudioCallbackOutput, MonoRendersIntoTheOnlyChannelAndStereoIntoBoth)
{
    const std::vector<MidiEvent> events { { 0, { 0x90, 69, 120 } }, { 700, { 0x80, 69, 0 } } };
    const std::vector<EngineCall> calls { { EngineCall::noteOn, 0, 0, 69, 120 }, { EngineCall::noteOff, 700, 0, 69 } };

    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        expectProcessorMatchesEngine (events, calls, channels);
    }
}

TEST (AudioCallbackOutput, PrepareAndResetStartTheEngineAfreshAndClearTheKeyboard)
{
    for (const bool useReset : { false, true })
    {
        SCOPED_TRACE (useReset ? "reset" : "prepareToPlay");
        ProcessorRig rig;
        ReferenceEngine reference (ProcessorTestAccess::audioProgram (*rig.processor), ProcessorTestAccess::makeParameterSnapshot (*rig.processor), 2);

        rig.play ({ { 0, { 0x90, 60, 100 } } }, 0, 2);
        rig.processor->keyboardState.noteOn (1, 72, 1.0f);
        // The epoch is read after the held note and the keyboard note, so the check below sees
        // only the prepare or reset.
        const auto epoch = ProcessorTestAccess::snapshotEpoch (*rig.processor);

        if (useReset)
            rig.processor->reset();
        else
            rig.processor->prepareToPlay (test::rigSampleRate, rig.block);

        // Prepare and reset each advance the snapshot epoch by one, clear the keyboard and leave
        // no newest note.
        EXPECT_EQ (ProcessorTestAccess::snapshotEpoch (*rig.processor), epoch + 1);
        EXPECT_FALSE (rig.processor->keyboardState.isNoteOn (1, 72));
        EXPECT_EQ (ProcessorTestAccess::newestNote (*rig.processor), -1);

        // Nothing sounds on, and the keyboard's pending note is gone.
        rig.recording = {};
        rig.play ({}, 0, 3);
        reference.play ({}, 0, 3);
        test::expectIdentical (rig.recording, reference.recording);
    }
}

TEST (AudioCallbackOutput, ResetBeforeAnyPrepareKeepsTheDefaultRate)
{
    auto processor = std::make_unique<Processor>();
    // The processor is never prepared, so the engine's rate must stay whatever the reference built
    // from this processor uses.
    processor->reset(); // the processor reports no sample rate yet

    ReferenceEngine reference (ProcessorTestAccess::audioProgram (*processor), ProcessorTestAccess::makeParameterSnapshot (*processor), 2);
    juce::AudioBuffer<float> buffer (2, test::rigBlockSize);
    test::Recording recording;

    for (int b = 0; b < 4; ++b)
    {
        // The note-on lies at position 0, so it belongs to block 0 only and later blocks get no
        // events.
        auto midi = test::makeMidiBuffer ({ { 0, { 0x90, 69, 100 } } }, b, test::rigBlockSize);
        processor->processBlock (buffer, midi);
        for (int i = 0; i < test::rigBlockSize; ++i)
        {
            recording.left.push_back (buffer.getSample (0, i));
            recording.right.push_back (buffer.getSample (1, i));
        }
    }

    reference.play ({ { EngineCall::noteOn, 0, 0, 69, 100 } }, 0, 4);
    test::expectIdentical (recording, reference.recording);
}

TEST (AudioCallbackInvalidValue, TheFlagIsTakenOnce)
{
    auto processor = std::make_unique<Processor>();
    // The flag starts clear; taking it returns its value and clears it.
    EXPECT_FALSE (processor->takeInvalidValueFlag());
    ProcessorTestAccess::raiseInvalidValue (*processor);
    EXPECT_TRUE (processor->takeInvalidValueFlag());
    EXPECT_FALSE (processor->takeInvalidValueFlag());
}

// Needs the engine and the interpreter: a formula that gives no number while a note plays.
TEST (AudioCallbackInvalidValue, ANonFiniteFormulaRaisesTheFlagOnceAfterItsBlock)
{
    ProcessorRig rig;
    // A pitch formula that is always NaN.
    const auto script = test::ScriptBuilder().constant (pitch, std::nan ("")).build();
    ProcessorTestAccess::changeProgram (*rig.processor, [&] (Program& program) { program.script = script; });

    rig.play ({}, 0, 1);
    // With no voice the formula gives no value, so the flag stays clear.
    EXPECT_FALSE (rig.processor->takeInvalidValueFlag()) << "nothing sounded yet";

    // The note starts block 1; the flag is raised once after that block and is clear on the next
    // take.
    rig.play ({ { rig.block, { 0x90, 60, 100 } } }, 1, 1);
    EXPECT_TRUE (rig.processor->takeInvalidValueFlag());
    EXPECT_FALSE (rig.processor->takeInvalidValueFlag());
}

// Needs the engine: what the dispatch rules mean for the sound.
TEST (AudioCallbackSound, NotesSoundAndControllersActOnThem)
{
    {
        SCOPED_TRACE ("a note-on sounds on channel 16");
        ProcessorRig rig;
        rig.play ({ { 0, { 0x9f, 69, 127 } } }, 0, 4);
        EXPECT_GT (test::peakOf (rig.recording.left), 0.01f);
        EXPECT_EQ (ProcessorTestAccess::newestNote (*rig.processor), 69);
    }
    {
        SCOPED_TRACE ("controller 120 frees the channel's voices at once, 123 releases them");
        ProcessorRig soundOff, notesOff;
        const std::vector<MidiEvent> start { { 0, { 0x90, 60, 100 } } };
        soundOff.play (start, 0, 4);
        notesOff.play (start, 0, 4);
        // Controller 120 at the start of block 5 (sample 1024) frees the voice: no newest note and
        // silence from sample 1025. Controller 123 only releases it, so note 60 stays newest and
        // still sounds.
        soundOff.play ({ { 4 * 256, { 0xb0, 120, 0 } } }, 4, 1);
        notesOff.play ({ { 4 * 256, { 0xb0, 123, 0 } } }, 4, 1);
        EXPECT_EQ (ProcessorTestAccess::newestNote (*soundOff.processor), -1);
        EXPECT_EQ (test::peakOf (soundOff.recording.left, 4 * 256 + 1), 0.0f);
        EXPECT_EQ (ProcessorTestAccess::newestNote (*notesOff.processor), 60);
        EXPECT_GT (test::peakOf (notesOff.recording.left, 4 * 256), 0.0f);
    }
    {
        SCOPED_TRACE ("controller 64 at 64 holds a released note, 63 lets it go");
        ProcessorRig rig;
        // The pedal is pressed before the note, so the note-off at 300 is held and the voice still
        // lives after 200 blocks.
        rig.play ({ { 0, { 0xb0, 64, 64 } }, { 10, { 0x90, 60, 100 } }, { 300, { 0x80, 60, 0 } } }, 0, 200);
        EXPECT_EQ (ProcessorTestAccess::newestNote (*rig.processor), 60);
        // Lifting the pedal lets the release run, and 100 blocks later no voice is left.
        rig.play ({ { 200 * 256, { 0xb0, 64, 63 } } }, 200, 100);
        EXPECT_EQ (ProcessorTestAccess::newestNote (*rig.processor), -1);
    }
    {
        SCOPED_TRACE ("a note-on with velocity 0 releases like a note-off");
        ProcessorRig rig;
        // A note-on with velocity 0 releases like a note-off, so no voice remains after 100
        // blocks.
        rig.play ({ { 0, { 0x90, 60, 100 } }, { 300, { 0x90, 60, 0 } } }, 0, 100);
        EXPECT_EQ (ProcessorTestAccess::newestNote (*rig.processor), -1);
    }
}

} // namespace
} // namespace partiva
