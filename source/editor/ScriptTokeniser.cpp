#include "ScriptTokeniser.h"

#include "Palette.h"
#include "common/IdentifierCharacters.h"
#include "common/ScriptInputSlots.h"
#include "script/ScriptKeywords.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace partiva
{
namespace
{
struct TokenColour
{
    const char* name;
    juce::Colour colour;
};

// In TokenType order.
const std::array<TokenColour, 6> tokenColours { {
    { "Text", palette::text },
    { "Comment", palette::scriptTokens::comment },
    { "Keyword", palette::accent },
    { "Number", palette::scriptTokens::number },
    { "Name", palette::secondaryAccent },
    { "Punctuation", palette::scriptTokens::punctuation },
} };

// Besides the script's inputs.
constexpr std::array<std::string_view, 6> names { "time", "pi", "tau", "e", "True", "False" };
constexpr const char* operatorCharacters = "+-*/%<>=!():,";

// Longer than every keyword and name: an identifier that does not fit matches none of them.
constexpr int longestListedWord = 8;

template <size_t size>
constexpr bool fitsTheWordBuffer (const std::array<std::string_view, size>& list) noexcept
{
    for (const auto word : list)
        if (word.size() > (size_t) longestListedWord)
            return false;

    return true;
}

static_assert (fitsTheWordBuffer (scriptKeywords) && fitsTheWordBuffer (names) && fitsTheWordBuffer (inputNames),
               "every keyword and name fits the word buffer");

bool isAsciiDigit (juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}

// Looked up rather than compared: a long identifier asks for each of its characters.
constexpr auto identifierCharacters = []
{
    std::array<bool, 128> table {};

    for (size_t c = 0; c < table.size(); ++c)
        table[c] = isIdentifierCharacter ((char) c);

    return table;
}();

// Wide characters are tested as such: a code point above 127 must not be cut down to a byte
// that happens to be a letter.
bool continuesIdentifier (juce::juce_wchar c) noexcept
{
    return (juce::uint32) c < identifierCharacters.size() && identifierCharacters[(size_t) c];
}

bool startsIdentifier (juce::juce_wchar c) noexcept
{
    return continuesIdentifier (c) && ! isAsciiDigit (c);
}

template <size_t size>
bool isListed (const std::array<std::string_view, size>& list, std::string_view word) noexcept
{
    return std::find (list.begin(), list.end(), word) != list.end();
}

// Steps back over the character that nextChar has just read.
void giveBack (juce::CodeDocument::Iterator& source) noexcept
{
    // After the document's last character the iterator has no line left to step back in.
    if (source.isEOF())
        source = juce::CodeDocument::Iterator (source.toPosition().movedBy (-1));
    else
        source.previousChar();
}

// Reads on while the characters are of the run, handing each to take, and leaves the source at
// the first character that is not. A run can be a whole long line, read again on every key: one
// call into the document a character, where peeking at each before reading it cost twice that.
template <typename IsOfRun, typename Take>
void readRun (juce::CodeDocument::Iterator& source, IsOfRun isOfRun, Take take) noexcept
{
    for (;;)
    {
        const auto c = source.nextChar();

        if (! isOfRun (c))
        {
            // Nothing was read at the document's end.
            if (c != 0)
                giveBack (source);

            return;
        }

        take (c);
    }
}

int readIdentifier (juce::CodeDocument::Iterator& source) noexcept
{
    std::array<char, longestListedWord> word {};
    int length = 0;

    readRun (source, continuesIdentifier, [&] (juce::juce_wchar c)
    {
        if (length < longestListedWord)
            word[(size_t) length] = (char) c;

        ++length;
    });

    if (length <= longestListedWord)
    {
        const std::string_view text (word.data(), (size_t) length);

        if (isScriptKeyword (text))
            return ScriptTokeniser::keywordToken;

        if (isListed (names, text) || findInputSlot (text) >= 0)
            return ScriptTokeniser::nameToken;
    }

    // Any other identifier is a name when a call follows; the look-ahead belongs to no token.
    auto ahead = source;
    ahead.skipWhitespace();
    return ahead.peekNextChar() == '(' ? ScriptTokeniser::nameToken : ScriptTokeniser::textToken;
}

void skipDigits (juce::CodeDocument::Iterator& source) noexcept
{
    readRun (source, isAsciiDigit, [] (juce::juce_wchar) {});
}

// The digits after the point, then an exponent only when digits follow its sign: '1e' and
// '1e+' leave the 'e' to the next token.
int readNumberTail (juce::CodeDocument::Iterator& source) noexcept
{
    skipDigits (source);
    const auto c = source.peekNextChar();

    if (c == 'e' || c == 'E')
    {
        auto exponent = source;
        exponent.skip();

        if (exponent.peekNextChar() == '+' || exponent.peekNextChar() == '-')
            exponent.skip();

        if (isAsciiDigit (exponent.peekNextChar()))
        {
            source = exponent;
            skipDigits (source);
        }
    }

    return ScriptTokeniser::numberToken;
}
} // namespace

int ScriptTokeniser::readNextToken (juce::CodeDocument::Iterator& source)
{
    source.skipWhitespace();
    const auto c = source.peekNextChar();

    if (c == 0)
    {
        source.skip();
        return textToken;
    }

    if (c == '#')
    {
        source.skipToEndOfLine();
        return commentToken;
    }

    if (startsIdentifier (c))
        return readIdentifier (source);

    if (isAsciiDigit (c))
    {
        skipDigits (source);

        if (source.peekNextChar() == '.')
            source.skip();

        return readNumberTail (source);
    }

    if (c == '.')
    {
        source.skip();
        return isAsciiDigit (source.peekNextChar()) ? readNumberTail (source) : (int) punctuationToken;
    }

    source.skip();
    return c < 128 && std::strchr (operatorCharacters, (int) c) != nullptr ? punctuationToken : textToken;
}

juce::CodeEditorComponent::ColourScheme ScriptTokeniser::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;

    for (const auto& type : tokenColours)
        scheme.set (type.name, type.colour);

    return scheme;
}

} // namespace partiva
