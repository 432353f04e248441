#include "ComponentTestSupport.h"
#include "host/HostWindow.h"
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

namespace partiva::test
{
namespace
{

// A window of one colour that counts its paints.
struct ColourWindow : juce::Component
{
    juce::Colour colour = juce::Colours::red;
    int paints = 0;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (colour);
    }
};

// How often the message loop found a message or a window event to handle while it ran for the
// given time, sleeping in between as a program's loop does.
int wakeUpsDuring (int milliseconds)
{
    int wakeUps = 0;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
            ++wakeUps;

        juce::Thread::sleep (2);
    }

    return wakeUps;
}

// Runs the message loop until the condition holds; the milliseconds that took, or nothing when
// it did not hold within the time given.
std::optional<juce::uint32> millisecondsUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMilliseconds)
            return std::nullopt;

        dispatchPendingMessages();
        juce::Thread::sleep (1);
    }

    return juce::Time::getMillisecondCounter() - start;
}

bool showsColour (ColourWindow& window, juce::Colour colour)
{
    auto* peer = window.getPeer();
    const auto shown = peer != nullptr ? pixelsOnScreen (*peer) : juce::Image();
    return shown.isValid() && shown.getPixelAt (20, 20) == colour && shown.getPixelAt (180, 100) == colour;
}

juce::CaretComponent* findCaret (juce::Component& component)
{
    if (auto* caret = dynamic_cast<juce::CaretComponent*> (&component))
        return caret;

    for (auto* child : component.getChildren())
        if (auto* caret = findCaret (*child))
            return caret;

    return nullptr;
}

// How often the caret appeared or disappeared while the message loop ran for the given time.
int caretChangesDuring (juce::CaretComponent& caret, int milliseconds)
{
    int changes = 0;
    auto wasVisible = caret.isVisible();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        dispatchPendingMessages();
        if (std::exchange (wasVisible, caret.isVisible()) != wasVisible)
            ++changes;

        juce::Thread::sleep (5);
    }

    return changes;
}

} // namespace

// A window that shows its picture and has nothing more to paint leaves the message thread
// asleep: the window's timer, which hands repaints to the screen at the display's rate, used to
// wake it a hundred times a second for as long as the window existed. A repaint still reaches the
// screen at once, and a vertical-blank listener still hears every blank.
TEST (WindowIdle, SleepsUntilARepaintOrAVBlankListenerWakesIt)
{
   #if ! (JUCE_LINUX || JUCE_BSD)
    GTEST_SKIP() << "the window's repaint timer of X11 only";
   #endif

    ColourWindow window;
    window.setSize (200, 120);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_NE (window.getPeer(), nullptr);
    ASSERT_TRUE (millisecondsUntil ([&] { return showsColour (window, juce::Colours::red); }, 5000))
        << "the window's first picture did not reach the screen";

    // The window keeps its painting image for 3 seconds after its last paint.
    dispatchPendingMessages();
    runMessagesFor (3500);
    EXPECT_LT (wakeUpsDuring (1000), 30) << "the idle window still wakes the message thread";

    {
        int blanks = 0;
        juce::VBlankAttachment attachment (&window, [&] { ++blanks; });
        wakeUpsDuring (500);
        EXPECT_GE (blanks, 15) << "a listener attached to the idle window hears no blanks";
    }

    wakeUpsDuring (100); // the first blank without the listener finds nothing to do
    EXPECT_LT (wakeUpsDuring (500), 15) << "the window's timer runs on after its listener left";

    ASSERT_TRUE (blankOnScreen (*window.getPeer()));
    const auto paints = window.paints;
    window.colour = juce::Colours::blue;
    window.repaint();
    EXPECT_TRUE (millisecondsUntil ([&] { return showsColour (window, juce::Colours::blue); }, 1000))
        << "a repaint of the idle window did not reach the screen";
    EXPECT_EQ (window.paints, paints + 1);
}

// A window that another one covered repaints what it uncovered within a few frames, idle or
// just painted, also when the server's word of it (Expose) came in while one of the program's
// own requests waited for its answer outside the handling of window events: Xlib then keeps the
// event in its queue, where the message loop's poll of the connection does not see it, until
// the next event arrives on the connection.
TEST (WindowIdle, AnUncoveredWindowRepaintsWhatItsCoverShowed)
{
   #if ! (JUCE_LINUX || JUCE_BSD)
    GTEST_SKIP() << "X11's window events";
   #endif

    // Opaque, as a program's main window is: the server keeps no picture of its own for it.
    ColourWindow window;
    window.colour = juce::Colours::green;
    window.setOpaque (true);
    window.setBounds (60, 60, 200, 120);
    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (millisecondsUntil ([&] { return showsColour (window, juce::Colours::green); }, 5000));

    struct Case
    {
        const char* name;
        bool idle;                // its timer stopped and its painting image released
        bool requestBeforeTheLoop; // the event read into Xlib's queue by a request of JUCE's connection
    };

    const Case cases[] {
        { "idle, the event waits on the connection", true, false },
        { "just painted, the event waits on the connection", false, false },
        { "just painted, a request read the event in", false, true },
        { "idle, a request read the event in", true, true },
    };

    for (const auto& uncovered : cases)
    {
        SCOPED_TRACE (uncovered.name);
        window.repaint();
        runMessagesFor (uncovered.idle ? 3500 : 50);

        ASSERT_TRUE (coverAndUncoverOnScreen (*peer, juce::Colours::red));
        ASSERT_FALSE (showsColour (window, juce::Colours::green)) << "the cover left nothing to repaint";

        if (uncovered.requestBeforeTheLoop)
            peer->isFocused(); // a round trip, as JUCE's timers and messages make outside its event handling

        EXPECT_TRUE (millisecondsUntil ([&] { return showsColour (window, juce::Colours::green); }, 200))
            << "what the cover showed stayed on the window";
    }
}

// A text field's caret blinks while the field has the keyboard focus, and its timer stops once
// the field has lost it: the hidden caret of every field used to wake the message thread almost
// three times a second.
TEST (WindowIdle, AFieldsCaretBlinksOnlyWhileTheFieldHasTheFocus)
{
    juce::Component window;
    juce::TextEditor field, other;
    window.setSize (300, 100);
    field.setBounds (10, 10, 280, 30);
    other.setBounds (10, 50, 280, 30);
    field.setText ("text");
    window.addAndMakeVisible (field);
    window.addAndMakeVisible (other);
    window.addToDesktop (0);
    window.setVisible (true);
    dispatchPendingMessages();

    const auto blinkAndStop = [&] (const char* when)
    {
        SCOPED_TRACE (when);
        field.grabKeyboardFocus();
        ASSERT_TRUE (field.hasKeyboardFocus (false));
        auto* caret = findCaret (field);
        ASSERT_NE (caret, nullptr);
        EXPECT_GE (caretChangesDuring (*caret, 1500), 2) << "the focused field's caret does not blink";

        other.grabKeyboardFocus();
        ASSERT_TRUE (other.hasKeyboardFocus (false));
        caretChangesDuring (*caret, 500);
        EXPECT_FALSE (caret->isVisible());
        // The caret's timer, which JUCE's caret keeps to itself.
        EXPECT_FALSE (((juce::Timer&) *caret).isTimerRunning()) << "the hidden caret's timer still runs";
    };

    blinkAndStop ("focused the first time");
    blinkAndStop ("focused again");
}

// JUCE's desktop polls the mouse for its global mouse listeners (a tooltip window is one): every
// 100 ms, and every 20 ms once it has seen the mouse move outside the program's windows, which it
// used to keep up, fifty wake-ups a second, until the mouse next came over one of them. The poll
// only makes up moves over the program's own components: with the mouse still and elsewhere it
// rests, and the program's window hears the mouse come by its own events, which wake the poll.
TEST (WindowIdle, TheMousePollRestsWhileThePointerIsStillElsewhere)
{
    struct Listener : juce::MouseListener
    {
        int enters = 0;
        void mouseEnter (const juce::MouseEvent&) override { ++enters; }
    } listener;

    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (&listener);
    const auto area = desktop.getDisplays().getPrimaryDisplay()->totalArea;
    // The desktop's poll, which it keeps to itself.
    const auto polling = [&] { return ((juce::Timer&) desktop).isTimerRunning(); };

    // Outside every window, moved without a window event, as the poll sees a move on another
    // program's window.
    movePointerOnScreen (area.getBottomRight() - juce::Point<int> (5, 5));
    runMessagesFor (300);
    movePointerOnScreen (area.getBottomRight() - juce::Point<int> (40, 30));
    runMessagesFor (300);
    EXPECT_LT (wakeUpsDuring (1000), 8) << "the desktop polls the still mouse";
    EXPECT_FALSE (polling());

    juce::Component window;
    window.setBounds (100, 100, 200, 150);
    window.addToDesktop (0);
    window.setVisible (true);
    dispatchPendingMessages();
    // The mouse comes as a person moves it, a pixel at a time: an event that one of JUCE's own
    // round trips read into Xlib's queue waits there, unseen by the message loop's poll of the
    // connection, until the next one arrives.
    const auto centre = window.getScreenBounds().getCentre();
    int steps = 0;
    EXPECT_TRUE (millisecondsUntil ([&]
                                    {
                                        if (listener.enters == 0 && steps++ % 50 == 0)
                                            movePointerOnScreen (centre + juce::Point<int> ((steps / 50) % 2, 0));

                                        return listener.enters > 0;
                                    },
                                    2000))
        << "the listener missed the mouse coming";
    EXPECT_TRUE (polling()) << "the mouse over the window leaves the poll at rest";

    desktop.removeGlobalMouseListener (&listener);
    movePointerOnScreen (area.getBottomRight() - juce::Point<int> (5, 5));
    dispatchPendingMessages();
}

// A tooltip still appears once the mouse rests on a component that has one, also after the
// tooltip window's timer stopped while the mouse was away from the program's windows: that
// timer used to ask where the mouse was eight times a second for as long as the window existed.
TEST (WindowIdle, ATooltipAppearsAfterThePointerCameBackFromElsewhere)
{
   #if JUCE_WINDOWS
    // Under Wine the moved pointer and the foreground window reach the program too late and too
    // unevenly on a loaded machine for a tip's timing to be tried; the X11 build tries it.
    GTEST_SKIP() << "the pointer and the foreground as X11 gives them";
   #endif

    struct TipArea : juce::Component, juce::SettableTooltipClient
    {
    };

    juce::Component window;
    TipArea area;
    juce::TooltipWindow tooltips (&window, 100);
    window.setBounds (100, 100, 300, 200);
    area.setBounds (50, 50, 200, 100);
    area.setTooltip ("The area's tip");
    window.addAndMakeVisible (area);
    window.addToDesktop (0);
    window.setVisible (true);
    // Tips show only for the program in the foreground: the one whose window has the focus.
    window.toFront (true);
    ASSERT_TRUE (millisecondsUntil ([] { return juce::Process::isForegroundProcess(); }, 2000));

    auto& desktop = juce::Desktop::getInstance();
    const auto away = desktop.getDisplays().getPrimaryDisplay()->totalArea.getBottomRight() - juce::Point<int> (5, 5);
    // The tip is the area's when the tooltip window has the width that the look gives its text.
    const auto tipWidth = window.getLookAndFeel().getTooltipBounds ("The area's tip", {}, window.getLocalBounds()).getWidth();
    const auto tipShown = [&] { return tooltips.isVisible() && tooltips.getWidth() == tipWidth; };

    const auto underMouse = [&] { return desktop.getMainMouseSource().getComponentUnderMouse(); };

    for (const auto* when : { "the first time", "again" })
    {
        SCOPED_TRACE (when);
        // Over the window beside the area, then away, as the window hears it.
        movePointerOnScreen (window.getScreenPosition() + juce::Point<int> (10, 10));
        ASSERT_TRUE (millisecondsUntil ([&] { return underMouse() == &window; }, 2000));
        movePointerOnScreen (away);
        ASSERT_TRUE (millisecondsUntil ([&] { return underMouse() == nullptr; }, 2000));
        EXPECT_TRUE (millisecondsUntil ([&] { return ! tooltips.isVisible(); }, 3000)) << "the tip stays away from the area";
        runMessagesFor (500);
        // The tooltip window's timer, which it keeps to itself.
        EXPECT_FALSE (((juce::Timer&) tooltips).isTimerRunning()) << "the tooltip window looks for tips with the mouse elsewhere";

        movePointerOnScreen (area.getScreenBounds().getCentre());
        EXPECT_TRUE (millisecondsUntil (tipShown, 3000)) << "no tip appeared over the area";
    }

    movePointerOnScreen (away);
    millisecondsUntil ([&] { return underMouse() == nullptr; }, 2000);
}

// Every isShowing() of a component asks its window whether it is minimised; the window asks the
// X server only after the server told of a change of its state, not at every call (a round trip
// each, on which the message thread sleeps).
TEST (WindowIdle, IsShowingAsksTheServerOnlyAfterTheWindowsStateChanged)
{
   #if ! (JUCE_LINUX || JUCE_BSD)
    GTEST_SKIP() << "X11's window state";
   #endif

    ColourWindow window;
    window.setSize (200, 120);
    window.addToDesktop (0);
    window.setVisible (true);
    dispatchPendingMessages();

    constexpr int calls = 100;
    const auto requests = juceRequestsDuring ([&]
    {
        for (int i = 0; i < calls; ++i)
            EXPECT_TRUE (window.isShowing());
    });

    EXPECT_LE (requests, 1u) << calls << " calls of isShowing";
}

// The window manager minimises and restores a window by its WM_STATE property; the window's
// components stop and start showing with it.
TEST (WindowIdle, AWindowSeesItselfMinimisedAndRestored)
{
   #if ! (JUCE_LINUX || JUCE_BSD)
    GTEST_SKIP() << "X11's window state";
   #endif

    ColourWindow window;
    window.setSize (200, 120);
    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    dispatchPendingMessages();
    ASSERT_FALSE (peer->isMinimised());

    for (const auto iconic : { true, false, true, false })
    {
        SCOPED_TRACE (iconic ? "minimised" : "restored");
        ASSERT_TRUE (setIconicOnScreen (*peer, iconic));
        EXPECT_TRUE (millisecondsUntil ([&] { return peer->isMinimised() == iconic; }, 2000));
        EXPECT_EQ (window.isShowing(), ! iconic);
    }
}

} // namespace partiva::test
