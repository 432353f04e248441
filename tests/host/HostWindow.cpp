// JUCE's own connection is declared only beside X11's headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostWindow.h"

#include "support/MessageLoop.h"

#if JUCE_LINUX
 // After JUCE's headers: X11's define names (KeyPress, None, Bool) that JUCE's use. This file
 // therefore compiles on its own, outside the test program's batches.
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
#endif

namespace partiva::test
{
#if JUCE_LINUX
namespace
{
// A connection of its own to the display in DISPLAY: window ids are the server's, and JUCE's
// connection is private to it.
struct Connection
{
    // XOpenDisplay with null reads the DISPLAY environment variable. The display stays null when
    // no server answers, and every caller checks for that before use.
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection() { if (display != nullptr) XCloseDisplay (display); }

    ::Display* display;

    // Copying would close the same display twice.
    JUCE_DECLARE_NON_COPYABLE (Connection)
};

::Window windowOf (juce::ComponentPeer& peer)
{
    // On X, a JUCE peer's native handle holds the window id, carried through a pointer-sized
    // integer.
    return (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
}

// The last window on the way down through the first child of each window, or 0 at a window
// without children.
::Window innermostWindow (::Display* display, ::Window window)
{
    ::Window innermost = 0;

    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        // A failed query stops the walk with the deepest window reached so far, or 0 if none was
        // reached.
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return innermost;

        const auto first = count > 0 ? children[0] : (::Window) 0;
        // The child list is Xlib's allocation and is freed here, whether or not it is used.
        if (children != nullptr)
            XFree (children);

        if (first == 0)
            return innermost;

        // Example: if window P holds A and A holds a childless B, the loop returns B; a P without
        // children gives 0.
        innermost = window = first;
    }
}
} // namespace
#endif

juce::Image pixelsOnScreen (juce::ComponentPeer& peer)
{
   #if JUCE_LINUX
    Connection connection;
    if (connection.display == nullptr)
        return {};

    const auto window = windowOf (peer);
    XWindowAttributes attributes {};
    juce::Image image;

    // XGetImage needs a viewable window, so an unmapped or unknown window gives an invalid image
    // instead.
    if (XGetWindowAttributes (connection.display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return image;

    if (auto* shown = XGetImage (connection.display, window, 0, 0, (unsigned int) attributes.width,
                                 (unsigned int) attributes.height, AllPlanes, ZPixmap))
    {
        // Every pixel is written below, so the image is not cleared first.
        image = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);

        for (int y = 0; y < attributes.height; ++y)
        {
            for (int x = 0; x < attributes.width; ++x)
            {
                // A 24-bit true-colour screen, as the virtual display's.
                const auto pixel = XGetPixel (shown, x, y);
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8),
                                                      (juce::uint8) pixel));
            }
        }

        XDestroyImage (shown);
    }

    return image;
   #else
    juce::ignoreUnused (peer);
    return {};
   #endif
}

juce::Rectangle<int> boundsOnScreen (juce::ComponentPeer& peer)
{
   #if JUCE_LINUX
    Connection connection;
    if (connection.display == nullptr)
        return {};

    const auto window = windowOf (peer);
    XWindowAttributes attributes {};
    ::Window child = 0;
    int x = 0, y = 0;

    // XTranslateCoordinates gives the window's origin relative to the root window, so a window
    // nested inside another still gets screen coordinates.
    if (XGetWindowAttributes (connection.display, window, &attributes) == 0 || attributes.map_state != IsViewable
        || XTranslateCoordinates (connection.display, window, DefaultRootWindow (connection.display), 0, 0, &x, &y, &child) == 0)
        return {};

    return { x, y, attributes.width, attributes.height };
   #else
    juce::ignoreUnused (peer);
    return {};
   #endif
}

bool blankOnScreen (juce::ComponentPeer& peer)
{
   #if JUCE_LINUX
    Connection connection;
    if (connection.display == nullptr)
        return false;

    const auto window = windowOf (peer);
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (connection.display, window, &attributes) == 0)
        return false;

    XGCValues values {};
    values.foreground = BlackPixel (connection.display, DefaultScreen (connection.display));
    // IncludeInferiors lets the fill draw over child windows too, such as an embedded plug-in
    // view.
    values.subwindow_mode = IncludeInferiors;
    auto gc = XCreateGC (connection.display, window, GCForeground | GCSubwindowMode, &values);
    XFillRectangle (connection.display, window, gc, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height);
    XFreeGC (connection.display, gc);
    // XSync waits until the server has handled the fill, so the black is on screen when this
    // returns.
    XSync (connection.display, False);
    return true;
   #else
    juce::ignoreUnused (peer);
    return false;
   #endif
}

bool coverAndUncoverOnScreen (juce::ComponentPeer& peer, juce::Colour colour)
{
   #if JUCE_LINUX
    Connection connection;
    if (connection.display == nullptr)
        return false;

    const auto area = boundsOnScreen (peer);
    if (area.isEmpty())
        return false;

    const auto screen = DefaultScreen (connection.display);
    XSetWindowAttributes attributes {};
    // With override_redirect set, the window manager neither moves nor decorates the cover, so it
    // lies exactly over the area.
    attributes.override_redirect = True;
    // This drops the alpha byte: 0xff336699 becomes the pixel 0x336699, as a 24-bit true-colour
    // visual expects.
    attributes.background_pixel = colour.getARGB() & 0xffffff;
    const auto cover = XCreateWindow (connection.display, RootWindow (connection.display, screen), area.getX(), area.getY(),
                                      (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), 0,
                                      DefaultDepth (connection.display, screen), InputOutput,
                                      DefaultVisual (connection.display, screen), CWOverrideRedirect | CWBackPixel,
                                      &attributes);
    XMapRaised (connection.display, cover);
    // Each XSync makes the server finish one step before the next: mapping the cover, painting its
    // background with XClearWindow, then destroying it. Destroying it uncovers the peer's window,
    // and the server sends that window Expose events.
    XSync (connection.display, False);
    XClearWindow (connection.display, cover);
    XSync (connection.display, False);
    XDestroyWindow (connection.display, cover);
    XSync (connection.display, False);
    return true;
   #else
    juce::ignoreUnused (peer, colour);
    return false;
   #endif
}

bool resizeEmbeddedView (juce::ComponentPeer& peer, int width, int height)
{
   #if JUCE_LINUX
    Connection connection;
    if (connection.display == nullptr)
        return false;

    // The peer's own window is left alone; only its deepest first-child descendant is resized.
    const auto view = innermostWindow (connection.display, windowOf (peer));
    if (view == 0)
        return false;

    XResizeWindow (connection.display, view, (unsigned int) width, (unsigned int) height);
    XSync (connection.display, False);
    return true;
   #else
    juce::ignoreUnused (peer, width, height);
    return false;
   #endif
}

bool setIconicOnScreen (juce::ComponentPeer& peer, bool iconic)
{
   #if JUCE_LINUX
    Connection connection;
    if (connection.display == nullptr)
        return false;

    // WM_STATE: the state, then the icon window (none).
    const auto state = XInternAtom (connection.display, "WM_STATE", False);
    // Xlib takes format-32 property data as longs, so the array is long even where long is 64
    // bits.
    const long value[] { iconic ? IconicState : NormalState, 0 };
    XChangeProperty (connection.display, windowOf (peer), state, state, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (value), 2);
    XSync (connection.display, False);
    return true;
   #else
    juce::ignoreUnused (peer, iconic);
    return false;
   #endif
}

void movePointerOnScreen (juce::Point<int> position)
{
   #if JUCE_LINUX
    Connection connection;
    if (connection.display != nullptr)
    {
        // With no source window and the root as destination, the pointer moves to the absolute
        // position given.
        XWarpPointer (connection.display, 0, DefaultRootWindow (connection.display), 0, 0, 0, 0, position.x, position.y);
        XSync (connection.display, False);
        return;
    }
   #endif

    // This is reached without an X display or off Linux; JUCE then moves the pointer itself.
    juce::Desktop::setMousePosition (position);
}

#if JUCE_LINUX
namespace
{
// Shared by countXError and xErrorsDuring, and reset at the start of each call.
int xErrorCount = 0;

int countXError (::Display*, XErrorEvent*)
{
    ++xErrorCount;
    // Returning from the handler lets Xlib carry on instead of ending the process.
    return 0;
}
} // namespace
#endif

int xErrorsDuring (const std::function<void()>& action, int millisecondsAfter)
{
   #if JUCE_LINUX
    xErrorCount = 0;
    // The handler is process-wide, so errors on JUCE's connection and on any Connection here are
    // counted alike.
    const auto previous = XSetErrorHandler (countXError);
    action();

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) millisecondsAfter;
    // Errors on JUCE's connection surface only as its events are read. Messages are therefore
    // dispatched until the time runs out, with a 5 ms sleep after each drained pass.
    while (juce::Time::getMillisecondCounter() < end)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (5);
    }

    // Restoring the previous handler keeps later errors out of the count.
    XSetErrorHandler (previous);
    return xErrorCount;
   #else
    action();
    return 0;
   #endif
}

unsigned long juceRequestsDuring (const std::function<void()>& action)
{
   #if JUCE_LINUX
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    // XNextRequest is the serial number the next request will get, so the difference after the
    // action is the number of requests sent in between.
    const auto before = display != nullptr ? XNextRequest (display) : 0;
    action();
    return display != nullptr ? XNextRequest (display) - before : 0;
   #else
    action();
    return 0;
   #endif
}

// Holds its own Connection, so the window belongs to a client separate from JUCE's and the display
// closes when the ForeignWindow goes.
struct ForeignWindow::State
{
   #if JUCE_LINUX
    Connection connection;
    ::Window window = 0;
   #endif
};

ForeignWindow::ForeignWindow (juce::Rectangle<int> bounds, int processId) : state (std::make_unique<State>())
{
   #if JUCE_LINUX
    auto* display = state->connection.display;
    if (display == nullptr)
        return;

    const auto screen = DefaultScreen (display);
    state->window = XCreateSimpleWindow (display, RootWindow (display, screen), bounds.getX(), bounds.getY(),
                                         (unsigned int) bounds.getWidth(), (unsigned int) bounds.getHeight(), 0,
                                         BlackPixel (display, screen), BlackPixel (display, screen));
    const long pid = processId;
    // _NET_WM_PID is a single CARDINAL of format 32, passed as one long.
    XChangeProperty (display, state->window, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*> (&pid), 1);
    XMapWindow (display, state->window);
    // Syncing makes the window exist and be mapped on the server before its handle is given out.
    XSync (display, False);
   #else
    juce::ignoreUnused (bounds, processId);
   #endif
}

ForeignWindow::~ForeignWindow()
{
   #if JUCE_LINUX
    if (state->window != 0)
    {
        // This runs before the State's Connection closes the display, because members are
        // destroyed after the destructor body.
        XDestroyWindow (state->connection.display, state->window);
        XSync (state->connection.display, False);
    }
   #endif
}

void* ForeignWindow::getHandle() const
{
   #if JUCE_LINUX
    return (void*) (juce::pointer_sized_uint) state->window;
   #else
    return nullptr;
   #endif
}

void ForeignWindow::takeFocus()
{
   #if JUCE_LINUX
    if (state->window != 0)
    {
        // RevertToParent hands focus to the parent if this window goes away; CurrentTime lets the
        // server stamp the request.
        XSetInputFocus (state->connection.display, state->window, RevertToParent, CurrentTime);
        XSync (state->connection.display, False);
    }
   #endif
}

} // namespace partiva::test
