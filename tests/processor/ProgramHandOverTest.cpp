/*
 * Checks how a program edited on the message side, under the processor's program lock and with a
 * version number, reaches the audio side when a block is played. Each test reads both sides
 * through ProcessorTestAccess and compares their fields and versions. LockHolder keeps the program
 * lock busy on a second thread, so a test can show that blocks played meanwhile keep the old
 * program and a later block takes the new one. The last test counts heap allocations inside
 * processBlock across 64 blocks of MIDI, keyboard notes, spectrum pulls and program changes.
 */
#include "ProcessorTestRig.h"
#include "engine/PartialTableBuilder.h"
#include "processor/FactoryPresets.h"
#include "script/Interpreter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

namespace partiva
{
namespace
{

using test::ProcessorRig;

// Holds the processor's program lock on another thread, as a message-thread operation would.
class LockHolder
{
public:
    // The constructor returns only after the worker thread owns lockToHold, so the lock is
    // certainly busy as soon as the object exists; the worker keeps it until release() is called.
    explicit LockHolder (std::mutex& lockToHold)
        : thread ([this, &lockToHold]
                  {
                      // The lock_guard frees lockToHold only when the lambda returns, which
                      // happens after released becomes true.
                      const std::lock_guard<std::mutex> held (lockToHold);
                      std::unique_lock<std::mutex> state (stateLock);
                      holding = true;
                      changed.notify_all();
                      // wait() gives up stateLock while sleeping, so release() can take it and set
                      // released; the predicate also covers spurious wakeups.
                      changed.wait (state, [this] { return released; });
                  })
    {
        std::unique_lock<std::mutex> state (stateLock);
        // The predicate makes this safe even when the worker notified before this wait began.
        changed.wait (state, [this] { return holding; });
    }

    // Ending the scope frees the program lock and joins the thread, even when a test fails early.
    ~LockHolder() { release(); }

    // released is set under stateLock so the worker's predicate sees it; the notify comes after
    // unlocking, and the joinable check makes a second call, such as the destructor's after an
    // explicit release(), do nothing.
    void release()
    {
        {
            const std::lock_guard<std::mutex> state (stateLock);
            released = true;
        }
        changed.notify_all();

        if (thread.joinable())
            thread.join();
    }

private:
    std::mutex stateLock;
    std::condition_variable changed;
    bool holding = false, released = false;
    // Declared after the fields the worker uses, so stateLock, changed and the flags are already
    // built when the thread starts running its lambda.
    std::thread thread;
};

// Equality of both the table samples and the partial lists, so any difference in either fails.
void expectSameTables (const PartialTables& actual, const PartialTables& expected)
{
    EXPECT_TRUE (actual.tables == expected.tables);
    EXPECT_TRUE (actual.partials == expected.partials);
}

TEST (ProgramHandOver, ANewProcessorPlaysWhatItsMessageSideHolds)
{
    auto processor = std::make_unique<Processor>();

    // Without a usable "Default" preset the fallback is sine and triangle with no script and
    // no version step; the preset itself names the same shapes and bumps once.
    const auto& presets = factoryPresets();
    // defaultApplies is true only for a preset named "Default" with an empty error, which is the
    // case that makes both versions 1 instead of 0.
    const bool defaultApplies = std::any_of (presets.begin(), presets.end(), [] (const FactoryPreset& preset)
                                             { return preset.name == "Default" && preset.error.empty(); });
    EXPECT_EQ (ProcessorTestAccess::programVersion (*processor), defaultApplies ? 1u : 0u);
    EXPECT_EQ (processor->stateVersion.load(), defaultApplies ? 1u : 0u);
    // A new processor's audio program already matches its message program before any block runs.
    EXPECT_EQ (ProcessorTestAccess::audioProgramVersion (*processor), ProcessorTestAccess::programVersion (*processor));

    Waveform sine, triangle;
    setWaveformShape (sine, static_cast<int> (WaveformShape::sine));
    setWaveformShape (triangle, static_cast<int> (WaveformShape::triangle));
    PartialTables sineTables, triangleTables;
    buildPartialTables (sineTables, sine);
    buildPartialTables (triangleTables, triangle);

    const auto& audio = ProcessorTestAccess::audioProgram (*processor);
    expectSameTables (audio.tablesA, sineTables);
    expectSameTables (audio.tablesB, triangleTables);
    EXPECT_EQ (audio.seed, 1u);
    EXPECT_EQ (audio.legacyMorphReference, 0.0f);

    // The starting program defines no script function for any parameter kind.
    for (int index = 0; index < parameterKindCount; ++index)
        EXPECT_FALSE (scriptHasFunction (audio.script, index)) << index;

    // The message-side waveforms and program are read while holding the program lock.
    const std::lock_guard<std::mutex> lock (ProcessorTestAccess::programLock (*processor));
    const auto& waveforms = ProcessorTestAccess::waveforms (*processor);
    EXPECT_TRUE (waveforms[0].samples == sine.samples);
    EXPECT_TRUE (waveforms[1].samples == triangle.samples);
    EXPECT_EQ (ProcessorTestAccess::messageProgram (*processor).seed, 1u);
}

TEST (ProgramHandOver, ABlockTakesOverTheWholeProgramAfterAChange)
{
    ProcessorRig rig;
    // The builder puts gain's code at instructions 0 and 1 and pitch's at 2 and 3, which the
    // checks on instructions[0] and instructions[2] rely on.
    const auto script = test::ScriptBuilder().constant (gain, 0.5).input (pitch, pitchSlot).seed (9).build();

    // changeProgram edits the message program and bumps its version, so the next block copies
    // every field, script and tables included.
    ProcessorTestAccess::changeProgram (*rig.processor, [&] (Program& program)
    {
        program.seed = 1234;
        program.legacyMorphReference = 0.25f;
        program.script = script;
        program.tablesA.partials[0] = { 0.5f, -0.5f };
        program.tablesB.tables[6][255] = 0.125f;
    });

    rig.play ({}, 0, 1);

    const auto& audio = ProcessorTestAccess::audioProgram (*rig.processor);
    EXPECT_EQ (audio.seed, 1234u);
    EXPECT_EQ (audio.legacyMorphReference, 0.25f);
    EXPECT_TRUE (audio.script.hasSeed);
    EXPECT_EQ (audio.script.seed, 9u);
    EXPECT_TRUE (scriptHasFunction (audio.script, gain));
    EXPECT_TRUE (scriptHasFunction (audio.script, pitch));
    EXPECT_EQ (audio.script.instructions[0].immediate, 0.5);
    EXPECT_EQ (audio.script.instructions[2].operand, 3);
    EXPECT_EQ (audio.tablesA.partials[0][1], -0.5f);
    EXPECT_EQ (audio.tablesB.tables[6][255], 0.125f);
    EXPECT_EQ (ProcessorTestAccess::audioProgramVersion (*rig.processor), ProcessorTestAccess::programVersion (*rig.processor));
}

TEST (ProgramHandOver, WithoutANewVersionNothingIsCopied)
{
    ProcessorRig rig;
    {
        // A change that is not published must not reach the audio side.
        const std::lock_guard<std::mutex> lock (ProcessorTestAccess::programLock (*rig.processor));
        // Written under the lock but without a version bump, so no block ever copies it and the
        // audio seed stays 1.
        ProcessorTestAccess::messageProgram (*rig.processor).seed = 555;
    }

    rig.play ({}, 0, 3);
    EXPECT_EQ (ProcessorTestAccess::audioProgram (*rig.processor).seed, 1u);
}

TEST (ProgramHandOver, ABusyLockLeavesTheOldProgramPlayingUntilALaterBlock)
{
    ProcessorRig rig;
    const auto oldVersion = ProcessorTestAccess::audioProgramVersion (*rig.processor);
    ProcessorTestAccess::changeProgram (*rig.processor, [] (Program& program) { program.seed = 42; });

    {
        LockHolder holder (ProcessorTestAccess::programLock (*rig.processor));
        // A note-on at sample 0 of block 0; play() still expects the MIDI buffer emptied while the
        // program lock is busy.
        rig.play ({ { 0, { 0x90, 60, 100 } } }, 0, 3);

        EXPECT_EQ (ProcessorTestAccess::audioProgram (*rig.processor).seed, 1u);
        // Three blocks played with the lock held kept both the old seed and the old version.
        EXPECT_EQ (ProcessorTestAccess::audioProgramVersion (*rig.processor), oldVersion);
    }

    // Once the lock is free, block 3 takes the change over: seed 42, version one past the old.
    rig.play ({}, 3, 1);
    EXPECT_EQ (ProcessorTestAccess::audioProgram (*rig.processor).seed, 42u);
    EXPECT_EQ (ProcessorTestAccess::audioProgramVersion (*rig.processor), oldVersion + 1);
}

TEST (ProgramHandOver, SeveralChangesBetweenBlocksAreTakenOverAsTheLatest)
{
    ProcessorRig rig;
    const auto startVersion = ProcessorTestAccess::programVersion (*rig.processor);
    const auto startState = rig.processor->stateVersion.load();

    ProcessorTestAccess::changeProgram (*rig.processor, [] (Program& program) { program.seed = 5; });
    ProcessorTestAccess::changeProgram (*rig.processor, [] (Program& program) { program.seed = 6; });

    // Each change bumps both the program version and the state version by one.
    EXPECT_EQ (ProcessorTestAccess::programVersion (*rig.processor), startVersion + 2);
    EXPECT_EQ (rig.processor->stateVersion.load(), startState + 2);

    rig.play ({}, 0, 1);
    // One block takes over only the latest edit, seed 6, not the intermediate seed 5.
    EXPECT_EQ (ProcessorTestAccess::audioProgram (*rig.processor).seed, 6u);
    EXPECT_EQ (ProcessorTestAccess::audioProgramVersion (*rig.processor), startVersion + 2);
}

TEST (ProgramHandOver, ProcessBlockAllocatesNothingOncePrepared)
{
    if (! test::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under sanitizers";

    ProcessorRig rig;
    // Spectrum mode is switched on so its work inside processBlock is counted too.
    rig.processor->setSpectrumMode (true, true);

    juce::AudioBuffer<float> buffer (2, test::rigBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    const auto script = test::ScriptBuilder().input (pitch, indexSlot).constant (layerMorph, 0.5).build();
    std::size_t allocations = 0;

    for (int block = 0; block < 64; ++block)
    {
        midi.clear();
        // Block 5, for example, gives a note-on for note 53 on channel 6 at sample 5; positions
        // block % 200 stay under 200, inside the 256-sample block.
        const int note = 48 + block % 24;
        midi.addEvent (juce::MidiMessage::noteOn (1 + block % 16, note, (juce::uint8) 100), block % 200);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (block * 517) % 16384), 17);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, block % 3 == 0 ? 127 : 0), 33);
        // Block 5 turns off note 52 on channel 5, so note-offs also hit channels and notes other
        // than that block's note-on.
        midi.addEvent (juce::MidiMessage::noteOff (1 + (block + 15) % 16, 48 + (block + 23) % 24), 200);

        // Blocks 19, 39 and 59 also send an all-notes-off.
        if (block % 20 == 19)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 250);

        if (block % 4 == 0)
            rig.processor->keyboardState.noteOn (1, 90 - block % 10, 0.8f);

        // Every eighth block takes a new program over.
        if (block % 8 == 3)
            ProcessorTestAccess::changeProgram (*rig.processor, [&] (Program& program)
                                                { program.script = script; program.seed = (std::uint32_t) block; });

        // The counter is read right after processBlock, so the MIDI setup, changeProgram and
        // pullSpectrumSnapshot are not counted.
        const test::AllocationCounter counter;
        rig.processor->processBlock (buffer, midi);
        allocations += counter.allocations();

        SpectrumSnapshot pulled;
        if (block % 5 == 0)
            rig.processor->pullSpectrumSnapshot (pulled);
    }

    EXPECT_EQ (allocations, 0u);
    // The last change, at block 59, has been taken over by the end of the run.
    EXPECT_EQ (ProcessorTestAccess::audioProgramVersion (*rig.processor), ProcessorTestAccess::programVersion (*rig.processor));
}

} // namespace
} // namespace partiva
