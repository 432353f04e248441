#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace partiva::test
{

#if JUCE_LINUX || JUCE_BSD
// A bare X server (Xvfb without a window manager) has no WM_PROTOCOLS atoms yet. JUCE looks them
// up only if they exist and then sets them on every new window anyway, which the server refuses
// and Xlib ends the program for. Interning them before JUCE connects lets the tests open windows;
// the connection stays open so that the server does not reset and forget them.
inline const bool windowManagerAtomsInterned = []
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    const auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return false;

    auto* display = openDisplay (nullptr);
    if (display == nullptr)
        return false;

    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE" })
        internAtom (display, name, 0);

    return true;
}();
#endif

// A window on the desktop holding one child, so that the child can take the keyboard focus.
struct FocusWindow
{
    explicit FocusWindow (juce::Component& child)
    {
        window.setBounds (child.getBounds().withZeroOrigin().withPosition (20, 20));
        child.setTopLeftPosition (0, 0);
        window.addAndMakeVisible (child);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~FocusWindow()
    {
        window.removeFromDesktop();
    }

    // True once the child holds the focus; false where the platform refuses it.
    bool focus (juce::Component& child)
    {
        child.grabKeyboardFocus();
        return child.hasKeyboardFocus (false);
    }

    juce::Component window;

    JUCE_DECLARE_NON_COPYABLE (FocusWindow)
};

} // namespace partiva::test
