#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace partiva
{

// What juce::CodeDocument::applyChanges does, in time linear in the texts' length: the text's
// line breaks (CR LF, CR or LF) become the document's new-line characters, and the stretch
// between the longest common start and the longest common end of the two texts is replaced by
// ordinary undoable edits. current is the document's whole text, which the caller has at hand;
// the result is its whole text afterwards. JUCE's own diff guards its quadratic search with a
// product of two int lengths, which overflows above about 46,000 characters, so that a long
// script was compared character by character with itself after every key.
juce::String applyEditedText (juce::CodeDocument& document, const juce::String& current, const juce::String& text);

// Whether two texts are the same, compared byte by byte (juce::String's comparison decodes
// every character, which for a long script costs more than the rest of a key).
bool sameText (const juce::String& a, const juce::String& b) noexcept;

} // namespace partiva
