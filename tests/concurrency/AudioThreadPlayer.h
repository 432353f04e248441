#pragma once

#include "processor/Processor.h"

#include <atomic>
#include <functional>
#include <thread>

namespace partiva
{

// The rate the concurrency tests prepare their processors at.
constexpr double playerSampleRate = 44100.0;

// Plays blocks on a thread of its own, as a host's audio thread would: each block starts one note
// and ends an earlier one at moving positions, and afterBlock runs on that thread once the block
// is done. Playing stops when stop() is called or the player is destroyed.
class AudioThreadPlayer
{
public:
    struct Notes
    {
        int lowest = 48;
        int span = 24;
    };

    AudioThreadPlayer (Processor& processor, int blockSize, Notes notes, std::function<void()> afterBlock);
    ~AudioThreadPlayer();

    void stop();
    int blocksPlayed() const noexcept { return blocks.load(); }

private:
    void play (Processor& processor, int blockSize, Notes notes);

    std::function<void()> afterBlock;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

} // namespace partiva
