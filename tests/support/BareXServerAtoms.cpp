// A bare X server (Xvfb without a window manager, as the tests run on) has no WM_PROTOCOLS atoms
// yet. JUCE looks them up only if they exist and then sets them on every new window anyway, which
// the server refuses and Xlib ends the program for. Interning them before JUCE connects lets the
// tests open windows; the connection stays open so that the server does not reset and forget them.

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>

namespace
{
// Kept reachable for the program's life, so leak checkers do not count it.
void* atomsConnection = nullptr;

const bool windowManagerAtomsInterned = []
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

    atomsConnection = openDisplay (nullptr);
    if (atomsConnection == nullptr)
        return false;

    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE" })
        internAtom (atomsConnection, name, 0);

    return true;
}();
} // namespace
#endif
