#include "RequestDetectableAutoRepeat.h"

// JUCE declares its X connection only beside X's headers, whose names (KeyPress, None, Bool)
// clash with JUCE's: this unit compiles outside the batches.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace partiva
{

void requestDetectableAutoRepeat()
{
   #if JUCE_LINUX
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    // JUCE loads Xlib when it connects rather than linking it; this finds the library it loaded.
    juce::DynamicLibrary x11 ("libX11.so.6");
    const auto setDetectable = reinterpret_cast<decltype (&XkbSetDetectableAutoRepeat)> (x11.getFunction ("XkbSetDetectableAutoRepeat"));
    if (setDetectable == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    Bool supported = False;
    setDetectable (display, True, &supported);
   #endif
}

} // namespace partiva
