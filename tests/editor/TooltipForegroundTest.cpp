#include "editor/EditorTooltipWindow.h"
#include "host/HostWindow.h"
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

#if JUCE_LINUX
 #include <unistd.h>
#endif

namespace partiva::test
{
namespace
{
// Runs the message loop until the condition holds or the time is up; whether it held.
bool holdsWithin (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        runMessagesFor (5);
    }

    return true;
}
} // namespace

// A plug-in's editor lives in a window of its host's (Ardour's, GTK's), which keeps the keyboard
// focus in its own windows: its toolbar, its editor window. JUCE took the program for one in the
// background there once the focus had left a window of JUCE's, and showed no tip over the editor
// until a click gave the focus to it. A tip now shows while the focus is in any window of the
// process, and still none while it is in another program's.
TEST (TooltipForeground, ATipShowsOverAnEditorInAHostsWindowWhileTheHostHasTheFocus)
{
   #if ! JUCE_LINUX
    GTEST_SKIP() << "the keyboard focus and the windows' processes as X11 gives them";
   #else
    struct TipArea : juce::Component, juce::SettableTooltipClient
    {
    };

    struct Case
    {
        const char* focus;
        int processId; // of the window that holds the editor and the focus
        bool tipShows;
    };

    const Case cases[] {
        { "in the host's window, of this process", (int) getpid(), true },
        { "in another program's window", (int) getppid(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.focus);

        // The focus in a window of JUCE's first, then taken by the host's: JUCE hears it leave.
        juce::Component own;
        own.setBounds (600, 100, 100, 100);
        own.addToDesktop (0);
        own.setVisible (true);
        own.toFront (true);
        ASSERT_TRUE (holdsWithin ([] { return juce::Process::isForegroundProcess(); }, 2000));

        ForeignWindow host ({ 100, 100, 400, 300 }, c.processId);
        ASSERT_NE (host.getHandle(), nullptr);
        runMessagesFor (100);
        host.takeFocus();
        ASSERT_TRUE (holdsWithin ([] { return ! juce::Process::isForegroundProcess(); }, 2000));

        // The editor, embedded as the VST3 wrapper embeds it, its tooltip window a child of its own.
        TipArea editor;
        EditorTooltipWindow tooltips (&editor, 100);
        editor.setTooltip ("The editor's tip");
        editor.setBounds (0, 0, 400, 300);
        editor.addToDesktop (0, host.getHandle());
        editor.setVisible (true);
        runMessagesFor (200);

        const auto tipWidth = editor.getLookAndFeel().getTooltipBounds ("The editor's tip", {}, editor.getLocalBounds()).getWidth();
        const auto tipShown = [&] { return tooltips.isVisible() && tooltips.getWidth() == tipWidth; };

        movePointerOnScreen ({ 250, 250 });
        ASSERT_TRUE (holdsWithin ([&] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == &editor; }, 2000));
        EXPECT_EQ (holdsWithin (tipShown, 1500), c.tipShows);
        EXPECT_FALSE (juce::Process::isForegroundProcess()) << "the focus stayed in the host's window";

        movePointerOnScreen (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.getBottomRight() - juce::Point<int> (5, 5));
        runMessagesFor (200);
        editor.removeFromDesktop();
    }
   #endif
}

} // namespace partiva::test
