#include "HostedPartiva.h"
#include "HostedState.h"

#include "processor/StateChangeCounter.h"
#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace partiva::test
{
namespace
{
// Points inside the editor's controls in its layout at its first size (1150 x 720), in editor
// coordinates.
const juce::Point<int> applyButton { 1088, 578 }, detachButton { 1021, 578 }, wrapButton { 1024, 98 },
    seedField { 737, 578 }, codeEditor { 890, 300 }, freehandButton { 361, 123 }, pointsButton { 426, 123 },
    smoothButton { 490, 123 }, shapeBox { 576, 123 }, presetBox { 650, 39 }, waveEditor { 437, 272 };

// Runs xdotool, which drives the X server's pointer and keyboard as a person would, then lets the
// message loop deliver what the plug-in's window got.
bool xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    juce::StringArray command ("xdotool");
    command.addArray (arguments);

    if (! process.start (command, 0))
    {
        ADD_FAILURE() << "xdotool does not start (Debian package xdotool)";
        return false;
    }

    process.waitForProcessToFinish (10000);
    runMessagesFor (300);

    if (process.getExitCode() != 0)
    {
        ADD_FAILURE() << "xdotool " << arguments.joinIntoString (" ") << " failed";
        return false;
    }

    return true;
}

// The plug-in's editor in a window of the host, driven through the screen.
struct HostedEditorWindow
{
    explicit HostedEditorWindow (juce::AudioPluginInstance& instance) : editor (instance.createEditorIfNeeded())
    {
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);
        runMessagesFor (500);
    }

    ~HostedEditorWindow()
    {
        window.removeChildComponent (editor.get());
        editor.reset();
        window.removeFromDesktop();
        runMessagesFor (50);
    }

    bool click (juce::Point<int> at)
    {
        const auto screen = editor->localPointToGlobal (at);
        return xdotool ({ "mousemove", juce::String (screen.x), juce::String (screen.y), "click", "1" });
    }

    bool drag (juce::Point<int> from, juce::Point<int> to)
    {
        const auto start = editor->localPointToGlobal (from), end = editor->localPointToGlobal (to);
        const auto middle = (start + end) / 2;
        return xdotool ({ "mousemove", juce::String (start.x), juce::String (start.y), "mousedown", "1",
                          "mousemove", juce::String (middle.x), juce::String (middle.y), "sleep", "0.1",
                          "mousemove", juce::String (end.x), juce::String (end.y), "sleep", "0.1", "mouseup", "1" });
    }

    static bool keys (const juce::StringArray& names)
    {
        juce::StringArray arguments ("key", "--delay", "40");
        arguments.addArray (names);
        return xdotool (arguments);
    }

    static bool type (const juce::String& text) { return xdotool ({ "type", "--delay", "40", text }); }

    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// The parts of the instrument's saved state that the steps change.
juce::String appliedText (const juce::XmlElement& patch) { return patch.getChildElementAllSubText ("Applied", {}); }
juce::String draftText (const juce::XmlElement& patch) { return patch.getChildElementAllSubText ("Draft", {}); }
juce::String seed (const juce::XmlElement& patch) { return patch.getStringAttribute ("seed"); }

// Waveform A as its element writes it: the mode and the data.
juce::String waveA (const juce::XmlElement& patch)
{
    const auto* wave = patch.getChildByAttribute ("slot", "0");
    return wave != nullptr ? wave->getStringAttribute ("points") + " " + wave->getStringAttribute ("data") : juce::String();
}
} // namespace

// Every change of the patch that no host parameter carries reaches the host through JUCE's VST3
// hosting as a change of the state (the plug-in's setDirty), once, on the message thread; one that
// writes the same state reaches it not at all; typing reaches it once until the host saves. The
// editor is driven through the X server, as a person drives it; after each step the host saves.
TEST (HostStateChange, EachChangeBesideTheParametersMarksTheHostsSessionModified)
{
   #if ! JUCE_LINUX
    GTEST_SKIP() << "the editor is driven through an X server";
   #endif
    auto instance = loadHostedPartiva (44100.0, 256);
    ASSERT_NE (instance, nullptr);
    StateChangeCounter counter (*instance);
    HostedEditorWindow hosted (*instance);
    ASSERT_EQ (hosted.editor->getBounds(), juce::Rectangle<int> (0, 0, 1150, 720)) << "the points below are of this size";
    EXPECT_EQ (counter.take(), 0) << "opening the editor";

    using Patch = juce::XmlElement;

    struct Step
    {
        const char* what;
        std::function<bool()> act;
        int signals;
        std::function<bool (const Patch& patch, const Patch& before)> saved; // the step shows in the state
    };

    const auto retype = [&] (const juce::String& text)
    {
        return hosted.click (codeEditor) && hosted.keys ({ "ctrl+a", "Delete" }) && hosted.type (text);
    };
    const auto waveChanged = [] (const Patch& patch, const Patch& before) { return waveA (patch) != waveA (before); };
    const auto unchanged = [] (const Patch& patch, const Patch& before) { return patch.isEquivalentTo (&before, false); };

    const Step steps[] {
        { "typing in the code editor", [&] { return retype ("# typed"); }, 1,
          [] (const Patch& patch, const Patch&) { return draftText (patch) == "# typed"; } },
        { "Apply of a script that moves no parameter", [&] { return hosted.click (applyButton); }, 1,
          [] (const Patch& patch, const Patch&) { return appliedText (patch) == "# typed"; } },
        { "a new seed", [&] { return hosted.click (seedField) && hosted.keys ({ "ctrl+a" }) && hosted.type ("4321") && hosted.keys ({ "Return" }); }, 1,
          [] (const Patch& patch, const Patch&) { return seed (patch) == "4321"; } },
        { "the seed in use", [&] { return hosted.keys ({ "Return" }); }, 0, unchanged },
        { "typing after the host saved", [&] { return retype ("seed(7)"); }, 1,
          [] (const Patch& patch, const Patch&) { return draftText (patch) == "seed(7)"; } },
        { "Apply of a seeded script", [&] { return hosted.click (applyButton); }, 1,
          [] (const Patch& patch, const Patch&) { return appliedText (patch) == "seed(7)" && seed (patch) == "7"; } },
        { "Apply of it again", [&] { return hosted.click (applyButton); }, 0, unchanged },
        { "Detach", [&] { return hosted.click (detachButton); }, 1,
          [] (const Patch& patch, const Patch&) { return appliedText (patch).isEmpty(); } },
        { "Wrap", [&] { return hosted.click (wrapButton); }, 1,
          [] (const Patch& patch, const Patch&) { return patch.getIntAttribute ("wrapCode") == 1; } },
        { "Points", [&] { return hosted.click (pointsButton); }, 1,
          [] (const Patch& patch, const Patch&) { return waveA (patch).startsWith ("1 "); } },
        { "Points again", [&] { return hosted.click (pointsButton); }, 0, unchanged },
        { "Freehand", [&] { return hosted.click (freehandButton); }, 1,
          [] (const Patch& patch, const Patch&) { return waveA (patch).startsWith ("0 "); } },
        { "Smooth", [&] { return hosted.click (smoothButton); }, 1, waveChanged },
        { "a drawn stroke", [&] { return hosted.drag (waveEditor + juce::Point<int> (-60, -80), waveEditor + juce::Point<int> (60, 80)); }, 1,
          waveChanged },
        { "a loaded shape", [&] { return hosted.click (shapeBox) && hosted.keys ({ "Down", "Down", "Return" }); }, 1, waveChanged },
        { "a factory preset", [&] { return hosted.click (presetBox) && hosted.keys ({ "Down", "Down", "Return" }); }, 1,
          [] (const Patch& patch, const Patch&) { return appliedText (patch).isNotEmpty(); } },
    };

    auto before = instrumentStateElement (*instance);
    ASSERT_NE (before, nullptr);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        ASSERT_TRUE (step.act());

        // The host hears of the change once the plug-in has handled the X server's events; a
        // message that should not come is given time to come all the same.
        for (int waited = 0; waited < 3000 && counter.pending() < step.signals; waited += 20)
            runMessagesFor (20);

        runMessagesFor (200);
        EXPECT_EQ (counter.take(), step.signals);

        auto patch = instrumentStateElement (*instance);
        ASSERT_NE (patch, nullptr);
        EXPECT_TRUE (step.saved (*patch, *before)) << patch->toString();
        before = std::move (patch);
    }

    // A state the host hands back needs no word.
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    runMessagesFor (200);
    EXPECT_EQ (counter.take(), 0) << "a state from the host";
    EXPECT_EQ (counter.offMessageThread(), 0);
}

} // namespace partiva::test
