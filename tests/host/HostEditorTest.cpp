#include "HostedPartiva.h"

#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace partiva::test
{
namespace
{
bool renders (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int note)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    instance.processBlock (buffer, midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return buffer.getMagnitude (0, buffer.getNumSamples()) > 0.0f;
}
} // namespace

TEST (HostedEditor, OpensInAWindowAtItsSizeAndClosesCleanlyWhilePlaying)
{
    constexpr int blockSize = 256;
    auto instance = loadHostedPartiva (44100.0, blockSize);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (44100.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    // A host opens and closes the window several times over the plug-in's life.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1150);
        EXPECT_EQ (editor->getHeight(), 720);

        juce::Component window;
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible (*editor);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        // The plug-in's view attaches to its window and repaints through the host's run loop.
        runMessagesFor (300);

        EXPECT_TRUE (editor->isShowing());
        EXPECT_EQ (editor->getWidth(), 1150);
        EXPECT_TRUE (renders (*instance, buffer, 60 + round));
        runMessagesFor (100);

        window.removeChildComponent (editor.get());
        editor.reset();
        window.removeFromDesktop();
        runMessagesFor (50);
    }

    EXPECT_TRUE (renders (*instance, buffer, 72)) << "the instance plays on after its editor closed";

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);
    instance->releaseResources();
}

} // namespace partiva::test
