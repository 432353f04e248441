/*
 * Drives a Processor from a thread of its own until stop: each loop writes that block's MIDI,
 * processes it, hands the buffer to afterBlock, counts the block and optionally pauses.
 */
#include "AudioThreadPlayer.h"

namespace partiva
{

AudioThreadPlayer::AudioThreadPlayer (Processor& processor, int blockSize, Notes notes, AfterBlock afterEachBlock,
                                      std::chrono::microseconds pausePerBlock)
    : afterBlock (std::move (afterEachBlock)),
      pause (pausePerBlock),
      thread ([this, &processor, blockSize, notes] { play (processor, blockSize, notes); })
{
}

AudioThreadPlayer::~AudioThreadPlayer()
{
    stop();
}

void AudioThreadPlayer::stop()
{
    running = false;

    // joinable guards a second stop, such as the destructor's after an explicit call.
    if (thread.joinable())
        thread.join();
}

void AudioThreadPlayer::fillMidi (juce::MidiBuffer& midi, int block, int blockSize, Notes notes)
{
    midi.clear();
    // With lowest 48, span 24 and block size 512, block 5 starts note 53 at sample 5 and ends note
    // 48 + (5 + 12) % 24 = 65 at sample 35.
    midi.addEvent (juce::MidiMessage::noteOn (1, notes.lowest + block % notes.span, (juce::uint8) 90), block % blockSize);
    midi.addEvent (juce::MidiMessage::noteOff (1, notes.lowest + (block + notes.span / 2) % notes.span),
                   (block * 7) % blockSize);
}

void AudioThreadPlayer::play (Processor& processor, int blockSize, Notes notes)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    for (int block = 0; running.load(); ++block)
    {
        fillMidi (midi, block, blockSize, notes);
        processor.processBlock (buffer, midi);
        afterBlock (buffer);
        ++blocks;

        if (pause.count() > 0)
            std::this_thread::sleep_for (pause);
    }
}

} // namespace partiva
