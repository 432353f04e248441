#include "ScriptTokeniser.h"

#include "Palette.h"
#include "common/IdentifierCharacters.h"
#include "common/ScriptInputSlots.h"
#include "script/ScriptKeywords.h"

#include <algorithm>
#include <array>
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

// For each first character, the lengths of the keywords and names that start with it, one bit a
// length: a line of a million short words asks for each whether it is one of them.
constexpr auto listedLengths = []
{
    std::array<juce::uint32, 128> table {};

    const auto add = [&table] (const auto& list)
    {
        for (const auto word : list)
            table[(size_t) word[0]] |= 1u << word.size();
    };

    add (scriptKeywords);
    add (names);
    add (inputNames);
    return table;
}();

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

constexpr auto operators = []
{
    std::array<bool, 128> table {};

    for (auto* c = operatorCharacters; *c != 0; ++c)
        table[(size_t) *c] = true;

    return table;
}();

bool isOperator (juce::juce_wchar c) noexcept
{
    return (juce::uint32) c < operators.size() && operators[(size_t) c];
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

// Reads on while the characters are of the run, handing each to take, leaves the source at the
// first character that is not and returns it (0 at the document's end). A run can be a whole
// long line, read again on every key: one call into the document a character, where peeking at
// each before reading it cost twice that, and the character after the run given back. A line can
// also hold a million runs of one character, whose end a peek finds for less than reading on and
// stepping back.
template <typename IsOfRun, typename Take>
juce::juce_wchar readRun (juce::CodeDocument::Iterator& source, IsOfRun isOfRun, Take take) noexcept
{
    for (int peeked = 0; peeked < 2; ++peeked)
    {
        const auto c = source.peekNextChar();

        if (! isOfRun (c))
            return c;

        take (source.nextChar());
    }

    for (;;)
    {
        const auto c = source.nextChar();

        if (! isOfRun (c))
        {
            // Nothing was read at the document's end.
            if (c != 0)
                giveBack (source);

            return c;
        }

        take (c);
    }
}

// As the document's skipWhitespace tells white space, ASCII looked up rather than asked of the
// C library.
const auto asciiWhitespace = []
{
    std::array<bool, 128> table {};

    for (size_t c = 0; c < table.size(); ++c)
        table[c] = juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) c);

    return table;
}();

bool isWhitespace (juce::juce_wchar c) noexcept
{
    return (juce::uint32) c < asciiWhitespace.size() ? asciiWhitespace[(size_t) c] : juce::CharacterFunctions::isWhitespace (c);
}

int readIdentifier (juce::CodeDocument::Iterator& source) noexcept
{
    std::array<char, longestListedWord> word {};
    int length = 0;

    const auto after = readRun (source, continuesIdentifier, [&] (juce::juce_wchar c)
    {
        if (length < longestListedWord)
            word[(size_t) length] = (char) c;

        ++length;
    });

    if (length <= longestListedWord && (listedLengths[(size_t) word[0]] & (1u << length)) != 0)
    {
        const std::string_view text (word.data(), (size_t) length);

        if (isScriptKeyword (text))
            return ScriptTokeniser::keywordToken;

        if (isListed (names, text) || findInputSlot (text) >= 0)
            return ScriptTokeniser::nameToken;
    }

    // Any other identifier is a name when a call follows; the look-ahead belongs to no token.
    if (! isWhitespace (after))
        return after == '(' ? ScriptTokeniser::nameToken : ScriptTokeniser::textToken;

    auto ahead = source;
    ahead.skip();
    auto next = ahead.peekNextChar();

    if (isWhitespace (next))
    {
        ahead.skipWhitespace();
        next = ahead.peekNextChar();
    }

    return next == '(' ? ScriptTokeniser::nameToken : ScriptTokeniser::textToken;
}

// Returns the character after the digits.
juce::juce_wchar skipDigits (juce::CodeDocument::Iterator& source) noexcept
{
    return readRun (source, isAsciiDigit, [] (juce::juce_wchar) {});
}

// The digits after the point, then an exponent only when digits follow its sign: '1e' and
// '1e+' leave the 'e' to the next token. The character after the digits before is given.
int readNumberTail (juce::CodeDocument::Iterator& source, juce::juce_wchar next) noexcept
{
    const auto c = isAsciiDigit (next) ? skipDigits (source) : next;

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
    // Most tokens of a line dense in them follow no white space: one call into the document less.
    auto c = source.peekNextChar();

    if (isWhitespace (c))
    {
        source.skipWhitespace();
        c = source.peekNextChar();
    }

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
        auto next = skipDigits (source);

        if (next == '.')
        {
            source.skip();
            next = source.peekNextChar();
        }

        return readNumberTail (source, next);
    }

    if (c == '.')
    {
        source.skip();
        const auto next = source.peekNextChar();
        return isAsciiDigit (next) ? readNumberTail (source, next) : (int) punctuationToken;
    }

    source.skip();
    return isOperator (c) ? punctuationToken : textToken;
}

juce::CodeEditorComponent::ColourScheme ScriptTokeniser::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;

    for (const auto& type : tokenColours)
        scheme.set (type.name, type.colour);

    return scheme;
}

} // namespace partiva
