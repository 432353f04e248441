#pragma once

#include <juce_core/juce_core.h>

namespace partiva
{

// True for a regular file (a link to one included). Opening a named pipe waits for a writer and
// reading a device may never end, so whatever else the name stands for is refused before it is
// opened.
bool isRegularFile (const juce::File& file);

// Replaces the file's contents with the bytes, or leaves the file exactly as it was. The bytes go
// to a temporary file of a short name in the same folder (so that a name as long as the file
// system allows still works), and only when every byte of it reached the disk does it take the
// file's place in one step; on any failure the temporary file is removed.
bool replaceFileContents (const juce::File& file, const juce::MemoryBlock& bytes);

} // namespace partiva
