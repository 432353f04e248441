#include "StateMarkupScan.h"

#include "MarkupSpace.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>

namespace partiva
{

namespace
{
    // The characters of names, as JUCE's XML parser takes them: its table for the first 160
    // code points, letters and digits beyond.
    bool isNameCharacter (juce::juce_wchar c) noexcept
    {
        static constexpr std::uint32_t asciiNames[] { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

        // juce_wchar is signed on Linux and unsigned on Windows.
        if (const auto code = (std::uint32_t) c; code < 160)
            return (asciiNames[code >> 5] & (1u << (code & 31))) != 0;

        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // Reads the text as XmlDocument does; each step is the parser's own, and whatever would make
    // the parser fail, guess or read differently ends the scan with false. Every character is
    // looked at a bounded number of times.
    class MarkupScanner
    {
    public:
        MarkupScanner (const char* textBegin, const char* textEnd, int maxAttributesPerTag)
            : p (textBegin), end (textEnd), maxAttributes (maxAttributesPerTag),
              commentEnds (textEnd, "-->"), instructionEnds (textEnd, "?>"), characterDataEnds (textEnd, "]]>")
        {
        }

        bool scan()
        {
            bool skippedInstruction = false;

            if (! skipMarkupSpace (skippedInstruction) || ! startsWith ("<"))
                return false;

            int depth = 0;

            for (;;)
            {
                bool selfClosing = false;

                if (! startTag (selfClosing))
                    return false;

                if (! selfClosing)
                    ++depth;

                // The content of the innermost open element, up to the next start tag.
                for (;;)
                {
                    if (depth == 0)
                        return true; // the parser reads nothing after the outermost element

                    skippedInstruction = false;

                    if (! skipMarkupSpace (skippedInstruction) || p == end)
                        return false;

                    if (*p == '<')
                    {
                        if (p[1] == '/')
                        {
                            // A closing tag ends the element at the next '>', whatever it names.
                            const auto* close = static_cast<const char*> (std::memchr (p, '>', (size_t) (end - p)));

                            if (close == nullptr)
                                return false;

                            p = close + 1;
                            --depth;
                            continue;
                        }

                        if (startsWith ("<![CDATA["))
                        {
                            const auto* close = characterDataEnds.findFrom (p + 9);

                            if (close == nullptr)
                                return false;

                            p = close + 3;
                            continue;
                        }

                        break;
                    }

                    // Text behind a processing instruction is where the parser never gets on.
                    if (skippedInstruction || ! text())
                        return false;
                }
            }
        }

    private:
        bool startsWith (const char* literal) const noexcept
        {
            const auto length = std::strlen (literal);
            return (size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0;
        }

        bool atNameCharacter() const noexcept
        {
            return p < end && isNameCharacter (*juce::CharPointer_UTF8 (p));
        }

        void skipName() noexcept
        {
            juce::CharPointer_UTF8 c (p);

            while (isNameCharacter (*c))
                ++c;

            p = c.getAddress();
        }

        bool skipMarkupSpace (bool& skippedInstruction)
        {
            return passMarkupSpace (p, end, commentEnds, instructionEnds, skippedInstruction);
        }

        // From '<' to the end of the start tag; its attributes are counted.
        bool startTag (bool& selfClosing)
        {
            bool ignored = false;
            ++p;

            if (! atNameCharacter() && (! skipMarkupSpace (ignored) || ! atNameCharacter()))
                return false;

            skipName();

            for (int attributes = 0;;)
            {
                if (! skipMarkupSpace (ignored))
                    return false;

                if (startsWith ("/>") || startsWith (">"))
                {
                    selfClosing = *p == '/';
                    p += selfClosing ? 2 : 1;
                    return true;
                }

                if (! atNameCharacter())
                    return false;

                skipName();

                if (! skipMarkupSpace (ignored) || ! startsWith ("="))
                    return false;

                ++p;

                // Without a quote the parser would end the element here, without a word.
                if (! skipMarkupSpace (ignored) || ! (startsWith ("\"") || startsWith ("'")))
                    return false;

                if (++attributes > maxAttributes || ! quotedValue())
                    return false;
            }
        }

        bool quotedValue()
        {
            const char quote = *p++;

            while (p < end)
            {
                if (*p == quote)
                {
                    ++p;
                    return true;
                }

                if (*p != '&')
                    ++p;
                else if (! reference())
                    return false;
            }

            return false;
        }

        // Element text up to the next '<' that starts no comment.
        bool text()
        {
            while (p < end)
            {
                if (startsWith ("<!--"))
                {
                    const auto* close = commentEnds.findFrom (p + 4);

                    if (close == nullptr)
                        return false;

                    p = close + 3;
                }
                else if (*p == '<')
                {
                    return true;
                }
                else if (*p != '&')
                {
                    ++p;
                }
                else if (! reference())
                {
                    return false;
                }
            }

            return false;
        }

        // One of the five named references, or a numeric one of a character other than zero,
        // a surrogate or one beyond Unicode. JUCE would read any other '&' as a reference to a
        // document type's entity, which ends wherever the next ';' happens to stand.
        bool reference()
        {
            ++p;

            for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                const auto length = (int) std::strlen (name);

                if (juce::CharacterFunctions::compareIgnoreCaseUpTo (juce::CharPointer_UTF8 (p), juce::CharPointer_ASCII (name),
                                                                     length) == 0)
                {
                    p += length;
                    return true;
                }
            }

            if (! startsWith ("#"))
                return false;

            ++p;
            const bool hex = startsWith ("x") || startsWith ("X");
            const int maxDigits = hex ? 8 : 12;
            p += hex ? 1 : 0;

            std::uint64_t code = 0;
            int digits = 0;

            for (;; ++p, ++digits)
            {
                const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                       : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

                if (digit < 0)
                    break;

                if (digits == maxDigits)
                    return false;

                code = code * (hex ? 16u : 10u) + (std::uint64_t) digit;
            }

            if (digits == 0 || ! startsWith (";"))
                return false;

            ++p;
            return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        }

        const char* p;
        const char* const end;
        const int maxAttributes;
        TerminatorFinder commentEnds, instructionEnds, characterDataEnds;
    };
}

bool hasPlausibleMarkup (const char* begin, const char* end, int maxAttributes)
{
    return MarkupScanner (begin, end, maxAttributes).scan();
}

} // namespace partiva
