#pragma once

#include <juce_graphics/juce_graphics.h>

namespace partiva
{

// The editor asks for "Segoe UI" (titles, labels, prose) and "Consolas" (script and code). Where
// the platform lacks one, JUCE's default sans-serif typeface, or an installed monospaced one
// (DejaVu Sans Mono on Debian), takes its place, so that code stays monospaced everywhere.
juce::Font uiFont (float height, int styleFlags = juce::Font::plain);
juce::Font codeFont (float height);

} // namespace partiva
