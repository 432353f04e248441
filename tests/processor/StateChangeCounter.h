#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace partiva::test
{

// Listens to a processor as a host does (JUCE's VST3 host side turns the plug-in's setDirty into
// this call) and counts the changes of the state beside the parameters, and those of them that
// came from a thread other than the message thread.
class StateChangeCounter : private juce::AudioProcessorListener
{
public:
    explicit StateChangeCounter (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~StateChangeCounter() override { processor.removeListener (this); }

    // The changes told since the last call of take.
    int take() { return std::exchange (told, 0); }
    int pending() const { return told; }
    int offMessageThread() const { return toldOffMessageThread; }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.nonParameterStateChanged)
            return;

        ++told;

        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++toldOffMessageThread;
    }

    juce::AudioProcessor& processor;
    int told = 0;
    int toldOffMessageThread = 0;
};

} // namespace partiva::test
