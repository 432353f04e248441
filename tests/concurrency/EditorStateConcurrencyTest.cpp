#include "editor/Editor.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

namespace partiva
{
namespace
{

constexpr int hostRounds = 2000;

// The script text of a state: long enough that the editor takes a while to show it, so that the
// host's next restore often lands while it does.
juce::String draftOf (bool wrap)
{
    return juce::String::repeatedString (wrap ? "# wrapped\n" : "# not wrapped\n", 1000);
}

// A host state of another instance, with the script shown wrapped or not. It carries no parameter
// values: the parameter tree's atomics would order the two threads in most rounds and hide from
// ThreadSanitizer what the test is after.
juce::MemoryBlock stateWithWrap (bool wrap)
{
    Processor other;
    other.setWrapCode (wrap);
    other.setDraftText (draftOf (wrap));

    juce::MemoryBlock state;
    other.getStateInformation (state);

    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    xml->deleteAllChildElementsWithTagName ("Parameters");
    state.reset();
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    return state;
}

// A host restores states on a thread of its own while the editor's timer refreshes from them:
// everything the editor reads of the processor is read safely (shown under ThreadSanitizer).
TEST (EditorStateConcurrency, HostRestoresStatesWhileTheEditorRefreshes)
{
    const std::array<juce::MemoryBlock, 2> states { stateWithWrap (true), stateWithWrap (false) };

    Processor processor;
    auto editor = std::make_unique<Editor> (processor);
    std::atomic<bool> restoring { true };

    std::thread host ([&]
    {
        for (int round = 0; round < hostRounds; ++round)
        {
            const auto& state = states[(size_t) round % states.size()];
            processor.setStateInformation (state.getData(), (int) state.getSize());
            std::this_thread::yield();
        }

        restoring = false;
    });

    while (restoring)
        editor->timerCallback();

    host.join();
    editor->timerCallback();

    // The last state restored does not wrap.
    EXPECT_FALSE (processor.wrapCode);
    EXPECT_EQ (processor.getDraftText(), draftOf (false));
}

} // namespace
} // namespace partiva
