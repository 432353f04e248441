#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace partiva::test
{

// What a window shows on the X display, its child windows included (a hosted plug-in's view is
// one), read back from the server; an invalid image where there is no X display to ask.
juce::Image pixelsOnScreen (juce::ComponentPeer& peer);

// Where the window stands on the screen, as the X server has it (a window inside another one
// included); empty where there is no X display or the window is not shown.
juce::Rectangle<int> boundsOnScreen (juce::ComponentPeer& peer);

// Paints the window black on the screen, its child windows included, so that what shows
// afterwards has been painted since; false where there is no X display.
bool blankOnScreen (juce::ComponentPeer& peer);

// Shows a window of another program, filled with the colour, over the peer's window and takes it
// away again: the X server then tells the peer's window to repaint what it covered (Expose).
// False where there is no X display.
bool coverAndUncoverOnScreen (juce::ComponentPeer& peer, juce::Colour colour);

// Resizes the innermost window inside the peer's window (a hosted plug-in's own view) as an
// embedding host does on its own (GTK's socket in Ardour, for one); false where there is none or
// no X display.
bool resizeEmbeddedView (juce::ComponentPeer& peer, int width, int height);

// Marks the window minimised (iconic) or back in its normal state, as a window manager does, on
// its WM_STATE property; false where there is no X display.
bool setIconicOnScreen (juce::ComponentPeer& peer, bool iconic);

// Moves the mouse pointer to a position on the screen as a person would: the windows it leaves
// and enters hear of it by their own events. (JUCE's own move waits in its connection's queue
// until its next request that wants an answer, and that answer takes the events in with it,
// where they wait for the next event to come.)
void movePointerOnScreen (juce::Point<int> position);

// Runs the action with an X error handler that counts the errors of every connection of the
// process (JUCE's included, whose errors arrive as its messages are handled for the given time
// afterwards); 0 where there is no X display. Outside a JUCEApplication, JUCE keeps Xlib's own
// handler, which ends the process at the first error.
int xErrorsDuring (const std::function<void()>& action, int millisecondsAfter);

// How many requests JUCE's own connection to the X server sent while the action ran; 0 where there
// is no X display.
unsigned long juceRequestsDuring (const std::function<void()>& action);

// A bare window of another toolkit on the X display, as a host gives a plug-in's editor to live
// in: shown at the bounds given on a connection of its own, and named a window of the process with
// the given id by _NET_WM_PID, as GTK names its top-level windows. Without an X display it has no
// handle.
class ForeignWindow
{
public:
    ForeignWindow (juce::Rectangle<int> bounds, int processId);
    ~ForeignWindow();

    // The window's id, for Component::addToDesktop; null without an X display.
    void* getHandle() const;

    // Gives the window the keyboard focus, as its toolkit does when it is clicked.
    void takeFocus();

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace partiva::test
