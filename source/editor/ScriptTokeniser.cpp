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

// Wide characters are tested as such: a code point above 127 must not be cut down to a byte
// that happens to be a letter.
bool continuesIdentifier (juce::juce_wchar c) noexcept
{
    return c < 128 && isIdentifierCharacter ((char) c);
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

int readIdentifier (juce::CodeDocument::Iterator& source) noexcept
{
    std::array<char, longestListedWord> word {};
    int length = 0;

    while (continuesIdentifier (source.peekNextChar()))
    {
        const auto c = (char) source.nextChar();

        if (length < longestListedWord)
            word[(size_t) length] = c;

        ++length;
    }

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
    while (isAsciiDigit (source.peekNextChar()))
        source.skip();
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
