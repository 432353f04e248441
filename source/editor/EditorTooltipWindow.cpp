// JUCE declares its X connection only beside X's headers, whose names (KeyPress, None, Bool)
// clash with JUCE's: this unit compiles outside the batches.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "EditorTooltipWindow.h"

namespace partiva
{
namespace
{
// Whether the keyboard focus is in a window of this process, as the toolkit's top-level window
// around the focus names it by _NET_WM_PID (GTK, a host's toolkit, does). A few round trips to
// the X server; asked only for a component that has a tip while JUCE sees another program in
// front.
bool keyboardFocusIsInThisProcess()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto pidAtom = display != nullptr ? juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WM_PID") : None;

    if (pidAtom == None)
        return false;

    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Window window = None;
    int revertTo = 0;
    x11->xGetInputFocus (display, &window, &revertTo);

    while (window != None && window != PointerRoot)
    {
        const juce::XWindowSystemUtilities::GetXProperty pid (display, window, pidAtom, 0, 1, false, XA_CARDINAL);

        if (pid.success && pid.actualFormat == 32 && pid.numItems == 1)
            return (pid_t) *reinterpret_cast<const unsigned long*> (pid.data) == getpid();

        ::Window root = None, parent = None, *children = nullptr;
        unsigned int numChildren = 0;

        if (x11->xQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return false;

        if (children != nullptr)
            x11->xFree (children);

        window = parent != root ? parent : None;
    }
   #endif

    return false;
}
} // namespace

juce::String EditorTooltipWindow::getTipFor (juce::Component& component)
{
    const auto tip = juce::TooltipWindow::getTipFor (component);
    if (tip.isNotEmpty() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return tip;

    // JUCE gave none: the component may have a tip that it held back for the foreground alone.
    auto* client = dynamic_cast<juce::TooltipClient*> (&component);
    const auto held = client != nullptr && ! component.isCurrentlyBlockedByAnotherModalComponent()
                          ? client->getTooltip() : juce::String();

    return held.isNotEmpty() && keyboardFocusIsInThisProcess() ? held : juce::String();
}

} // namespace partiva
