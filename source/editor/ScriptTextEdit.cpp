#include "ScriptTextEdit.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace partiva
{
namespace
{
juce::String withLineBreaks (const juce::String& text, const juce::String& newLine)
{
    if (newLine == "\n" && std::strchr (text.toRawUTF8(), '\r') == nullptr)
        return text;

    // JUCE's own line split and join, as applyChanges uses them; both are linear.
    return juce::StringArray::fromLines (text).joinIntoString (newLine);
}

bool continuesCharacter (char byte) noexcept
{
    return (static_cast<unsigned char> (byte) & 0xc0) == 0x80;
}

// The document counts characters, the texts are UTF-8.
int charactersIn (const char* begin, const char* end) noexcept
{
    return (int) std::count_if (begin, end, [] (char byte) { return ! continuesCharacter (byte); });
}
} // namespace

juce::String applyEditedText (juce::CodeDocument& document, const juce::String& current, const juce::String& text)
{
    const auto target = withLineBreaks (text, document.getNewLineCharacters());

    const auto* const a = current.toRawUTF8();
    const auto* const b = target.toRawUTF8();
    // String::getNumBytesAsUTF8 decodes every character; the texts hold no zero byte.
    const auto sizeA = std::strlen (a);
    const auto sizeB = std::strlen (b);

    // The common start and end are compared byte by byte and then cut back to whole characters.
    auto start = (size_t) (std::mismatch (a, a + std::min (sizeA, sizeB), b).first - a);

    while (start > 0 && (continuesCharacter (a[start]) || continuesCharacter (b[start])))
        --start;

    const auto longestEnd = std::min (sizeA, sizeB) - start;
    const auto reversedEnd = std::mismatch (std::make_reverse_iterator (a + sizeA),
                                            std::make_reverse_iterator (a + sizeA - longestEnd),
                                            std::make_reverse_iterator (b + sizeB));
    auto end = (size_t) (reversedEnd.first - std::make_reverse_iterator (a + sizeA));

    while (end > 0 && continuesCharacter (a[sizeA - end]))
        --end;

    // The document has no position between a CR and its LF: a stretch that began or ended there
    // would leave the CR behind.
    if (start > 0 && a[start - 1] == '\r' && a[start] == '\n')
        --start;

    if (end > 0 && end < sizeA - start && a[sizeA - end] == '\n' && a[sizeA - end - 1] == '\r')
        --end;

    const auto startIndex = charactersIn (a, a + start);
    const auto removed = charactersIn (a + start, a + sizeA - end);

    if (removed > 0)
        document.deleteSection (startIndex, startIndex + removed);

    if (sizeB - end > start)
        document.insertText (startIndex, juce::String::fromUTF8 (b + start, (int) (sizeB - end - start)));

    return target;
}

bool sameText (const juce::String& a, const juce::String& b) noexcept
{
    return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) == 0;
}

} // namespace partiva
