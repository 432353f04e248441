#include "HostedPartiva.h"
#include "HostWindow.h"

#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// True where a panel's top edge shows: the editor's background above, the panel's outline, then
// its fill (the palette's background, outline and panel colours).
bool isPanelTopEdge (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y - 1) == juce::Colour (13, 18, 24) && image.getPixelAt (x, y) == juce::Colour (46, 61, 75)
        && image.getPixelAt (x, y + 2) == juce::Colour (22, 30, 39);
}

// Runs the message loop until the condition holds, for at most a few seconds.
bool runMessagesUntil (const std::function<bool()>& condition)
{
    for (int i = 0; i < 100 && ! condition(); ++i)
        runMessagesFor (30);

    return condition();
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

TEST (HostedEditor, KnobsKeepTheirSizeWhenTheHostShowsTheViewAt1x1First)
{
   #if ! JUCE_LINUX
    GTEST_SKIP() << "the view is resized and read back through the X server";
   #endif
    auto instance = loadHostedPartiva (44100.0, 256);
    ASSERT_NE (instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    juce::Component window;
    window.setSize (editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    runMessagesFor (300);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    // An embedding host may size the plug-in's view to its own first allocation (Ardour's is
    // 1 x 1), and JUCE's VST3 wrapper lays its editor out at that size when the plug-in's side
    // of the host's run loop reads the change. Then the host gives the view its real size. The
    // window is blanked first, so that an old picture cannot pass for the new one.
    ASSERT_TRUE (resizeEmbeddedView (*peer, 1, 1));
    ASSERT_TRUE (blankOnScreen (*peer));
    runMessagesFor (300);
    ASSERT_TRUE (resizeEmbeddedView (*peer, 1150, 720));

    // Between two knobs and clear of the divider's grip: the top of the 216 high layer-controls
    // panel at 422; at its smallest, 158, it would be at 480.
    juce::Image image;
    runMessagesUntil ([&]
                      {
                          image = pixelsOnScreen (*peer);
                          return image.getWidth() == 1150 && (isPanelTopEdge (image, 340, 422) || isPanelTopEdge (image, 340, 480));
                      });
    ASSERT_EQ (image.getWidth(), 1150);
    EXPECT_TRUE (isPanelTopEdge (image, 340, 422));
    EXPECT_FALSE (isPanelTopEdge (image, 340, 480));

    window.removeChildComponent (editor.get());
    editor.reset();
    window.removeFromDesktop();
    runMessagesFor (50);
}

} // namespace partiva::test
