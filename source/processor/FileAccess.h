#pragma once

#include <juce_core/juce_core.h>

namespace partiva
{

// True for a regular file (a link to one included). Opening a named pipe waits for a writer and
// reading a device may never end, so whatever else the name stands for is refused before it is
// opened.
bool isRegularFile (const juce::File& file);

} // namespace partiva
