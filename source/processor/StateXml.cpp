#include "StateXml.h"

#include "StateMarkupScan.h"
#include "MarkupSpace.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace partiva
{

bool fitsScriptTextLimit (const juce::String& text) noexcept
{
    return (juce::int64) std::strlen (text.toRawUTF8()) <= maxScriptTextBytes;
}

bool textFromOutsideBytes (const void* data, size_t size, juce::String& text)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    const bool utf16 = size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));

    if (size > (size_t) std::numeric_limits<int>::max())
        return false;

    if (! utf16 && ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data), (int) size))
        return false;

    text = juce::String::createStringFromData (data, (int) size);
    return true;
}

namespace
{
    // Inside an element, JUCE's parser skips comments and processing instructions as if they
    // were white space, then rolls back to read the text behind them; the text reader passes
    // over comments but stops at the processing instruction's '<', so a processing instruction
    // followed by text loops for ever. Simulates that skip from the '<' at p and tells whether
    // text (rather than a tag or the end) follows.
    bool textFollowsSkippedMarkup (const char* p, const char* end, TerminatorFinder& commentEnds,
                                   TerminatorFinder& instructionEnds)
    {
        bool skippedInstruction = false;
        return passMarkupSpace (p, end, commentEnds, instructionEnds, skippedInstruction) && *p != '<' && *p != 0;
    }
}

bool isSafeStateText (juce::StringRef text)
{
    const auto* const begin = text.text.getAddress();
    const auto* const end = begin + std::strlen (begin);
    TerminatorFinder commentEnds (end, "-->");
    TerminatorFinder instructionEnds (end, "?>");

    // Every element JUCE opens starts at a '<' that no '/' follows, so their count bounds the
    // nesting depth from above, whatever comments, quotes or errors the text holds.
    int openings = 0;

    for (const auto* p = begin; p < end; ++p)
    {
        if (*p != '<' || p[1] == '/')
            continue;

        if (++openings > maxStateElementOpenings)
            return false;

        if (p[1] == '!' && juce::CharacterFunctions::compareIgnoreCaseUpTo (juce::CharPointer_UTF8 (p + 2),
                                                                            juce::CharPointer_ASCII ("DOCTYPE"), 7) == 0)
            return false;

        if (p[1] == '?' && textFollowsSkippedMarkup (p, end, commentEnds, instructionEnds))
            return false;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseStateXml (const juce::String& text)
{
    const auto* const begin = text.toRawUTF8();

    if (! isSafeStateText (text) || ! hasPlausibleMarkup (begin, begin + text.getNumBytesAsUTF8(), maxStateElementAttributes))
        return {};

    juce::XmlDocument document (text);
    document.setEmptyTextElementsIgnored (false);
    return document.getDocumentElement();
}

namespace
{
    // The envelope of AudioProcessor::copyXmlToBinary: a magic number, the text's length, the text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
}

std::unique_ptr<juce::XmlElement> stateXmlFromBinary (const void* data, int sizeInBytes)
{

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return {};

    // getXmlFromBinary reads the text as UTF-8, up to its first zero byte.
    const auto* textBytes = static_cast<const char*> (data) + 8;
    const auto available = (size_t) juce::jmin (sizeInBytes - 8, stringLength);
    const auto length = std::find (textBytes, textBytes + available, '\0') - textBytes;

    if (! juce::CharPointer_UTF8::isValidString (textBytes, (int) length))
        return {};

    return parseStateXml (juce::String::fromUTF8 (textBytes, (int) length));
}

namespace
{
    bool isXmlBlank (char c) { return c == ' ' || c == '\t' || c == '\n'; }

    // JUCE's reader passes over blanks right before a closing tag, so an element whose whole text
    // is blanks (a script of spaces, say) would come back empty. Its first blank is written as a
    // character reference, which the reader takes as text, and the blanks after it with it. Only
    // blanks between an element's opening tag and its own closing tag are element text: those
    // after a closing or empty tag are the layout of the format.
    juce::String withBlankTextsKept (const juce::String& xml)
    {
        const auto* const begin = xml.toRawUTF8();
        const auto* const end = begin + xml.getNumBytesAsUTF8();
        juce::MemoryOutputStream out ((size_t) (end - begin) + 16);
        const auto* written = begin;

        for (const auto* close = std::strstr (begin, "</"); close != nullptr; close = std::strstr (close + 2, "</"))
        {
            auto* blanks = close;

            while (blanks > begin && isXmlBlank (blanks[-1]))
                --blanks;

            if (blanks == close || blanks == begin || blanks[-1] != '>' || blanks - 1 == begin || blanks[-2] == '/')
                continue;

            // The tag that the '>' ends: its name must be the one that closes here.
            const auto* open = blanks - 1;

            while (open > begin && *open != '<')
                --open;

            const auto* name = open + 1;
            const auto* nameEnd = name;

            while (nameEnd < blanks - 1 && ! isXmlBlank (*nameEnd))
                ++nameEnd;

            const auto nameLength = (size_t) (nameEnd - name);

            if (*open != '<' || *name == '/' || *name == '?' || *name == '!' || nameLength == 0
                || std::strncmp (close + 2, name, nameLength) != 0 || close[2 + nameLength] != '>')
                continue;

            out.write (written, (size_t) (blanks - written));
            out << "&#" << (int) *blanks << ';';
            written = blanks + 1;
        }

        out.write (written, (size_t) (end - written));
        return out.toUTF8();
    }
}

juce::String stateXmlText (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    // Attribute values have their carriage returns escaped already, and neither format writes
    // one of its own, so every one left stands in element text.
    return withBlankTextsKept (element.toString (format).replace ("\r", "&#13;"));
}

void copyStateXmlToBinary (const juce::XmlElement& element, juce::MemoryBlock& destData)
{
    const auto text = stateXmlText (element, juce::XmlElement::TextFormat().singleLine());
    const auto length = text.getNumBytesAsUTF8();

    juce::MemoryOutputStream out (destData, false);
    out.writeInt ((int) magicXmlNumber);
    out.writeInt ((int) length); // the text without the zero that ends it
    out.write (text.toRawUTF8(), length);
    out.writeByte (0);
}

} // namespace partiva
