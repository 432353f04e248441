#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace partiva::test
{

// What a window shows on the X display, its child windows included (a hosted plug-in's view is
// one), read back from the server; an invalid image where there is no X display to ask.
juce::Image pixelsOnScreen (juce::ComponentPeer& peer);

// Paints the window black on the screen, its child windows included, so that what shows
// afterwards has been painted since; false where there is no X display.
bool blankOnScreen (juce::ComponentPeer& peer);

// Resizes the innermost window inside the peer's window (a hosted plug-in's own view) as an
// embedding host does on its own (GTK's socket in Ardour, for one); false where there is none or
// no X display.
bool resizeEmbeddedView (juce::ComponentPeer& peer, int width, int height);

} // namespace partiva::test
