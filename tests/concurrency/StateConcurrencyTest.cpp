/*
 * Checks that the audio thread never takes over a torn program while this thread, over 48 rounds,
 * restores saved states, applies scripts, sets waveforms, reseeds, loads factory presets, detaches
 * the script and saves state. The player's callback accepts only table sets equal to ones built
 * from the four complete waveform shapes. makeStates builds two patches on separate processors
 * before the player starts. After the player stops, one block on this thread must bring the audio
 * program level with the message-side program, which is then compared field by field under the
 * program lock.
 */
#include "AudioThreadPlayer.h"
#include "processor/ProcessorTestAccess.h"

#include "engine/PartialTableBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace partiva
{
namespace
{

constexpr int stateBlockSize = 64;
constexpr int messageRounds = 48;

// Builds the tables a complete shape yields from an empty Waveform, as the reference that isKnown
// compares against.
PartialTables tablesOfShape (WaveformShape shape)
{
    Waveform waveform;
    setWaveformShape (waveform, (int) shape);
    PartialTables tables;
    buildPartialTables (tables, waveform);
    return tables;
}

juce::MemoryBlock stateOf (Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Two complete patches to switch between, made on processors of their own.
std::vector<juce::MemoryBlock> makeStates()
{
    std::vector<juce::MemoryBlock> states;
    juce::String error;

    Processor bells;
    EXPECT_TRUE (bells.loadFactoryPreset (2, error)) << error;
    states.push_back (stateOf (bells));

    Processor custom;
    EXPECT_TRUE (custom.applyScript ("layers = 6\ndef pitch(ltime, index):\n    return index + sin(ltime)\n", 5u, error)) << error;
    Waveform saw;
    setWaveformShape (saw, (int) WaveformShape::saw);
    custom.setWaveform (0, saw);
    states.push_back (stateOf (custom));

    return states;
}

TEST (StateConcurrency, StateScriptAndWaveformChangesWhileTheAudioThreadPlays)
{
    const auto states = makeStates();
    // Any table set the audio side holds must equal one of these four.
    const std::vector<PartialTables> knownTables { tablesOfShape (WaveformShape::sine), tablesOfShape (WaveformShape::triangle),
                                                   tablesOfShape (WaveformShape::saw), tablesOfShape (WaveformShape::square) };

    auto processor = std::make_unique<Processor>();
    processor->prepareToPlay (playerSampleRate, stateBlockSize);

    std::atomic<int> tornPrograms { 0 };

    AudioThreadPlayer audio (*processor, stateBlockSize, { 48, 24 }, [&] (const juce::AudioBuffer<float>&)
    {
        // A program taken over must be whole: both table sets are those of complete shapes.
        const auto& program = ProcessorTestAccess::audioProgram (*processor);
        const auto isKnown = [&] (const PartialTables& tables)
        {
            for (auto& known : knownTables)
                if (tables.partials == known.partials && tables.tables == known.tables)
                    return true;

            return false;
        };

        // A mismatch in either table set counts, so a program mixing old and new tables is caught.
        if (! isKnown (program.tablesA) || ! isKnown (program.tablesB))
            ++tornPrograms;
    });

    const char* const scripts[] {
        "layers = 4\ndef gain(index):\n    return 0.5 / index\n",
        "def morph(time):\n    return 0.5 + 0.5 * sin(time)\n",
        "layers = 2\ndef pan(index):\n    return rand(-1, 1)\n",
    };

    juce::String error;

    for (int round = 0; round < messageRounds; ++round)
    {
        // Even rounds restore the bells state and odd rounds the custom one.
        const auto& state = states[(size_t) round % states.size()];
        processor->setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_TRUE (processor->applyScript (scripts[round % 3], std::nullopt, error)) << error;

        Waveform waveform;
        setWaveformShape (waveform, round % 4);
        // The waveform goes to slot round % 2 with shape index round % 4, so each slot sees
        // several shapes.
        processor->setWaveform (round % 2, waveform);

        // The moduli differ so the rarer changes land on different rounds: round 1 reseeds, round
        // 2 loads preset 2, round 3 detaches the script, and round 8 both loads preset 0 and
        // detaches.
        if (round % 4 == 1)
        {
            EXPECT_TRUE (processor->reseed ((std::uint32_t) round, error)) << error;
        }

        if (round % 6 == 2)
        {
            EXPECT_TRUE (processor->loadFactoryPreset (round % 4, error)) << error;
        }

        if (round % 5 == 3)
            processor->detachScript();

        processor->setDraftText ("draft " + juce::String (round));
        // The result is discarded; the call only saves state while the audio thread plays.
        stateOf (*processor);
        std::this_thread::yield();
    }

    // Stopping first keeps the following processBlock from running beside the player's.
    audio.stop();

    // Once the message side is quiet, the next block takes the newest program over.
    {
        juce::AudioBuffer<float> buffer (2, stateBlockSize);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    EXPECT_EQ (ProcessorTestAccess::audioProgramVersion (*processor), ProcessorTestAccess::programVersion (*processor));
    EXPECT_EQ (tornPrograms.load(), 0);
    EXPECT_GT (audio.blocksPlayed(), 0);

    // The lock is held while both programs are read, so neither changes during the comparisons.
    const std::lock_guard<std::mutex> lock (ProcessorTestAccess::programLock (*processor));
    const auto& message = ProcessorTestAccess::messageProgram (*processor);
    const auto& played = ProcessorTestAccess::audioProgram (*processor);
    EXPECT_EQ (played.seed, message.seed);
    EXPECT_EQ (played.tablesA.tables, message.tablesA.tables);
    EXPECT_EQ (played.tablesB.partials, message.tablesB.partials);
    // The script's gain entry must span the same range in both programs.
    EXPECT_EQ (played.script.functions[gain].begin, message.script.functions[gain].begin);
    EXPECT_EQ (played.script.functions[gain].end, message.script.functions[gain].end);
}

} // namespace
} // namespace partiva
