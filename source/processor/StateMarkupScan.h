#pragma once

namespace partiva
{

// Walks the text as JUCE's XML parser would read it, without building anything, and tells
// whether its markup is of the plain kind a patch consists of: every start tag with at most
// maxAttributes attributes, and every '&' starting a reference that stands for one character.
// JUCE pools the name of every attribute it reads and its XML and value trees look attributes
// up one by one, so attributes by the thousand cost time that grows with their square; and a
// reference it cannot resolve makes it take text for markup and markup for text. The text
// [begin, end) is valid UTF-8 with a zero at end.
bool hasPlausibleMarkup (const char* begin, const char* end, int maxAttributes);

} // namespace partiva
