#pragma once

#include "processor/Processor.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace partiva
{

// The rate the concurrency tests prepare their processors at.
constexpr double playerSampleRate = 44100.0;

// Plays blocks on a thread of its own, as a host's audio thread would: each block starts one note
// and ends an earlier one at moving positions, and afterBlock runs on that thread once the block
// is done, with what it rendered. A pause after each block keeps about the pace of a real device.
// Playing stops when stop() is called or the player is destroyed.
class AudioThreadPlayer
{
public:
    struct Notes
    {
        int lowest = 48;
        int span = 24;
    };

    using AfterBlock = std::function<void (const juce::AudioBuffer<float>& rendered)>;

    AudioThreadPlayer (Processor& processor, int blockSize, Notes notes, AfterBlock afterBlock,
                       std::chrono::microseconds pausePerBlock = {});
    ~AudioThreadPlayer();

    void stop();
    int blocksPlayed() const noexcept { return blocks.load(); }

    // The MIDI of the given block, for replaying what the player played.
    static void fillMidi (juce::MidiBuffer& midi, int block, int blockSize, Notes notes);

private:
    void play (Processor& processor, int blockSize, Notes notes);

    AfterBlock afterBlock;
    std::chrono::microseconds pause;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

} // namespace partiva
