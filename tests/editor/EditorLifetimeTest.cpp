#include "EditorTestRig.h"

#include "concurrency/AudioThreadPlayer.h"
#include "processor/ProcessorTestAccess.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace partiva::test
{
namespace
{
constexpr int blockSize = 256;
constexpr AudioThreadPlayer::Notes playedNotes {};
constexpr std::uint32_t scriptSeed = 5u;
const juce::String playedScript = "layers = 6\n"
                                  "def pitch(ltime, index):\n    return 12 * log2(index) + 0.1 * sin(tau * ltime)\n"
                                  "def pan(index):\n    return rand(-0.5, 0.5)\n";

// One number per block that changes with any bit of its samples.
std::uint64_t hashOf (const juce::AudioBuffer<float>& buffer)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            const auto sample = buffer.getSample (c, i);
            std::memcpy (&bits, &sample, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ull;
        }
    return hash;
}

void prepare (Processor& processor)
{
    processor.prepareToPlay (playerSampleRate, blockSize);
    juce::String error;
    ASSERT_TRUE (processor.applyScript (playedScript, scriptSeed, error)) << error;
}
} // namespace

TEST (EditorLifetime, OpeningAndClosingWhileNotesPlayChangesNothingInTheSound)
{
    Processor processor;
    prepare (processor);

    // Written on the audio thread, read once it has stopped. The pause keeps about the pace of a
    // real device.
    std::vector<std::uint64_t> hashes;
    AudioThreadPlayer player (processor, blockSize, playedNotes,
                              [&hashes] (const juce::AudioBuffer<float>& rendered) { hashes.push_back (hashOf (rendered)); },
                              std::chrono::microseconds (500));

    for (int i = 0; i < 200; ++i)
    {
        // As a wrapper does it: the processor knows its editor until just before deleting it.
        auto* editor = dynamic_cast<Editor*> (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        // Some of them on screen, so the views want snapshots while the audio thread writes them
        // (not all: windows are slow to make on some systems).
        const auto shown = i % 20 == 0;
        if (shown)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        if (i % 40 == 0)
            click (Access::spectrumButton (*editor));

        for (int tick = 0; tick < 5; ++tick)
        {
            editor->timerCallback();
            if (shown)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        processor.editorBeingDeleted (editor);
        delete editor;
    }

    player.stop();

    EXPECT_EQ (ProcessorTestAccess::spectrumMode (processor), 0);
    EXPECT_FALSE (processor.takeInvalidValueFlag());
    ASSERT_GT (hashes.size(), 0u);

    // The same blocks played by an instance that never had an editor.
    Processor reference;
    prepare (reference);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (size_t block = 0; block < hashes.size(); ++block)
    {
        AudioThreadPlayer::fillMidi (midi, (int) block, blockSize, playedNotes);
        reference.processBlock (buffer, midi);
        ASSERT_EQ (hashOf (buffer), hashes[block]) << "block " << block << " of " << hashes.size();
    }
}

} // namespace partiva::test
