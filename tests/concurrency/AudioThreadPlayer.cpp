#include "AudioThreadPlayer.h"

namespace partiva
{

AudioThreadPlayer::AudioThreadPlayer (Processor& processor, int blockSize, Notes notes, std::function<void()> afterEachBlock)
    : afterBlock (std::move (afterEachBlock)),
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

    if (thread.joinable())
        thread.join();
}

void AudioThreadPlayer::play (Processor& processor, int blockSize, Notes notes)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    for (int block = 0; running.load(); ++block)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, notes.lowest + block % notes.span, (juce::uint8) 90), block % blockSize);
        midi.addEvent (juce::MidiMessage::noteOff (1, notes.lowest + (block + notes.span / 2) % notes.span),
                       (block * 7) % blockSize);
        processor.processBlock (buffer, midi);
        afterBlock();
        ++blocks;
    }
}

} // namespace partiva
