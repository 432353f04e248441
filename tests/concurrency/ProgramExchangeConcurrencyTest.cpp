/*
 * Checks that the program the audio side takes over always matches the version it reports, while
 * an AudioThreadPlayer plays blocks and this thread keeps publishing programs, switching spectrum
 * mode, pulling snapshots, previewing layer values, moving a parameter and pressing keys. publish
 * stamps each new program with the current version plus one, and the player's callback compares
 * those stamps after every block. Once the player stops, one more block on this thread must bring
 * the audio program level with the newest version.
 */
#include "AudioThreadPlayer.h"
#include "processor/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace partiva
{
namespace
{

constexpr int exchangeBlockSize = 128;
constexpr auto runTime = std::chrono::milliseconds (1000);

// Every published program carries its own version in its seed and tables, so the audio side
// can tell whether a program and the version it took over belong together.
void publish (Processor& processor)
{
    ProcessorTestAccess::changeProgram (processor, [&] (Program& program)
    {
        // The version is read before the change lands, so the stamp is the version the published
        // program is expected to carry: version 3 writes seed 4 and 4.0f into both tables.
        const auto next = ProcessorTestAccess::programVersion (processor) + 1;
        program.seed = (std::uint32_t) next;
        program.tablesA.partials[0][0] = (float) next;
        program.tablesB.tables[6][255] = (float) next;
    });
}

TEST (ProgramExchangeConcurrency, AudioThreadPlaysWhileTheMessageThreadPublishesAndPulls)
{
    auto processor = std::make_unique<Processor>();
    processor->prepareToPlay (playerSampleRate, exchangeBlockSize);
    // Publishing once before the player starts makes firstPublished the first stamped version, so
    // blocks still holding the earlier, unstamped program are left out of the check.
    publish (*processor);
    const auto firstPublished = ProcessorTestAccess::programVersion (*processor);

    // Atomic because the audio thread increments it and this thread reads it after stop.
    std::atomic<int> mismatches { 0 };

    AudioThreadPlayer audio (*processor, exchangeBlockSize, { 40, 40 }, [&] (const juce::AudioBuffer<float>&)
    {
        const auto version = ProcessorTestAccess::audioProgramVersion (*processor);
        const auto& program = ProcessorTestAccess::audioProgram (*processor);

        // Seed and both table entries must all equal the version, so a program taken over halfway
        // through a change counts as a mismatch.
        if (version >= firstPublished
            && (program.seed != (std::uint32_t) version || program.tablesA.partials[0][0] != (float) version
                || program.tablesB.tables[6][255] != (float) version))
            ++mismatches;
    });

    const auto end = std::chrono::steady_clock::now() + runTime;
    SpectrumSnapshot newest;
    int pulls = 0;

    // The loop is bounded by time rather than rounds, so the number of rounds varies from run to
    // run.
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round)
    {
        publish (*processor);

        if (round % 3 == 0)
            processor->setSpectrumMode (true, round % 6 == 0);

        if (processor->pullSpectrumSnapshot (newest))
        {
            ++pulls;
            // A pulled snapshot must carry the epoch the processor reports at that moment.
            EXPECT_EQ (newest.epoch, ProcessorTestAccess::snapshotEpoch (*processor));
        }

        if (round % 4 == 0)
            processor->previewLayerValues (newest);

        if (round % 5 == 0)
        {
            auto* gain = processor->parameters.getParameter ("layer1_gain");
            gain->setValueNotifyingHost ((float) (round % 10) / 10.0f);
            processor->keyboardState.noteOn (1, 60 + round % 12, 0.7f);
            processor->keyboardState.noteOff (1, 60 + (round + 6) % 12, 0.0f);
        }

        processor->takeInvalidValueFlag();
        std::this_thread::yield();
    }

    // Stopping first leaves the counters final and keeps the following processBlock from running
    // beside the player's.
    audio.stop();

    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_GT (audio.blocksPlayed(), 0);
    EXPECT_GT (pulls, 0);

    // Once the message side is quiet, the next block catches up with the newest program.
    juce::AudioBuffer<float> buffer (2, exchangeBlockSize);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (ProcessorTestAccess::audioProgramVersion (*processor), ProcessorTestAccess::programVersion (*processor));
    EXPECT_EQ (ProcessorTestAccess::audioProgram (*processor).seed,
               (std::uint32_t) ProcessorTestAccess::programVersion (*processor));
}

} // namespace
} // namespace partiva
