#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace partiva
{

// JUCE's XML parser recurses once per nesting level (and so do the element's copy and
// destructor), it expands entities that a document type declares, and it never finishes a
// processing instruction that text follows inside an element; so a hostile text
// could exhaust the stack of the thread that reads it or hold it for ever. A patch has none of
// these and about 380 elements: texts with a document type, with a processing instruction
// followed by text, or with more element openings than this are refused before
// JUCE sees them.
constexpr int maxStateElementOpenings = 1024;

// The attributes of each of those elements are few (five at most), while JUCE's work on many
// attributes grows with the square of their number: a text with an element of more than this
// is refused too (by parseStateXml, see StateMarkupScan.h).
constexpr int maxStateElementAttributes = 16;

// The longest script text, in UTF-8 bytes, that the processor reads or keeps: preset and script
// files are read up to this size, and so is the editor's draft text, which travels in the host
// state. The editor opens and edits texts up to this size within its time for a key.
constexpr juce::int64 maxScriptTextBytes = 1024 * 1024;

// Whether a text is no longer than that (counted without decoding it).
bool fitsScriptTextLimit (const juce::String& text) noexcept;

// Turns outside bytes into text. JUCE's string iteration trusts UTF-8 lead bytes and would step
// over the terminator of a malformed sequence, so only valid UTF-8 (or text behind a UTF-16
// byte-order mark, which JUCE decodes itself) is accepted; false leaves text untouched.
bool textFromOutsideBytes (const void* data, size_t size, juce::String& text);

// True when parseXML may safely be given the text.
bool isSafeStateText (juce::StringRef text);

// parseXML behind that check and hasPlausibleMarkup: null for a refused or unreadable text.
// Texts are read as they stand, blanks-only ones included.
std::unique_ptr<juce::XmlElement> parseStateXml (const juce::String& text);

// AudioProcessor::getXmlFromBinary behind the same check.
std::unique_ptr<juce::XmlElement> stateXmlFromBinary (const void* data, int sizeInBytes);

// The element as XML text that parseStateXml gives back unchanged. JUCE writes a carriage
// return in element text as it is and its reader turns it into a line feed, which could change
// what a script means; here it is written as a character reference.
juce::String stateXmlText (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format);

// AudioProcessor::copyXmlToBinary with the text of stateXmlText.
void copyStateXmlToBinary (const juce::XmlElement& element, juce::MemoryBlock& destData);

} // namespace partiva
