/*
 * Checks the script tokeniser by reading each text the way the code editor does: the text goes
 * into a CodeDocument and readNextToken is called until the iterator reaches the end. Each step
 * becomes a token of trimmed text and type, and the result is compared with an expected list.
 * Other tests check how reading behaves at the end of the text, the six entries of the default
 * colour scheme, and that a CodeEditorComponent built with this tokeniser takes the scheme's
 * colours.
 */
#include "editor/Palette.h"
#include "editor/ScriptTokeniser.h"

#include <gtest/gtest.h>

#include <vector>

namespace partiva
{
namespace
{

using Type = ScriptTokeniser::TokenType;

// One token as read: its text with surrounding white space trimmed, and the type number
// readNextToken returned. It is held as an int so it compares directly with that return value and
// with the TokenType constants.
struct Token
{
    juce::String text;
    int type;

    // Both fields must match, so a token with the right text but the wrong type fails, and so does
    // one with the right type but wrong text. EXPECT_EQ on whole vectors relies on this operator.
    bool operator== (const Token& other) const { return text == other.text && type == other.type; }
};

// Lets gtest print a failing token as its quoted text and its type number instead of raw bytes.
std::ostream& operator<< (std::ostream& stream, const Token& token)
{
    return stream << "'" << token.text.toStdString() << "' as " << token.type;
}

// Every token of a text as the code editor reads them, with the white space in front of each
// token (which belongs to it) trimmed away. A text ending in a line break ends with an empty
// line, which reads as one empty end token.
std::vector<Token> tokenise (const juce::String& text)
{
    juce::CodeDocument document;
    document.replaceAllContent (text);
    ScriptTokeniser tokeniser;
    juce::CodeDocument::Iterator source (document);
    std::vector<Token> tokens;

    // Each readNextToken must move the iterator on before the end; the loop has no other way to
    // stop.
    while (! source.isEOF())
    {
        // Positions are taken before and after each read, so the token's text is exactly what the
        // tokeniser consumed. That includes the white space it skips in front of the token, which
        // trim then removes.
        const juce::CodeDocument::Position start (document, source.getPosition());
        const int type = tokeniser.readNextToken (source);
        const juce::CodeDocument::Position end (document, source.getPosition());
        tokens.push_back ({ document.getTextBetween (start, end).trim(), type });
    }

    return tokens;
}

// One table row: the name goes to SCOPED_TRACE so a failure names its case, and expected lists
// every token in order.
struct TokenCase
{
    const char* name;
    juce::String text;
    std::vector<Token> expected;
};

const std::vector<TokenCase>& tokenCases()
{
    // A function-local static, so the juce::String and vector members are built on the first call
    // rather than during static initialisation.
    static const std::vector<TokenCase> cases {
        { "keywords are whole and case-sensitive", "def define Def",
          { { "def", Type::keywordToken }, { "define", Type::textToken }, { "Def", Type::textToken } } },
        { "every keyword", "return if elif else and or not",
          { { "return", Type::keywordToken }, { "if", Type::keywordToken }, { "elif", Type::keywordToken },
            { "else", Type::keywordToken }, { "and", Type::keywordToken }, { "or", Type::keywordToken },
            { "not", Type::keywordToken } } },
        { "True is a name, true is not", "True true False",
          { { "True", Type::nameToken }, { "true", Type::textToken }, { "False", Type::nameToken } } },
        { "inputs and constants are names", "time ltime gtime index pitch layers pi tau e",
          { { "time", Type::nameToken }, { "ltime", Type::nameToken }, { "gtime", Type::nameToken },
            { "index", Type::nameToken }, { "pitch", Type::nameToken }, { "layers", Type::nameToken },
            { "pi", Type::nameToken }, { "tau", Type::nameToken }, { "e", Type::nameToken } } },
        { "a call makes a name", "sin(", { { "sin", Type::nameToken }, { "(", Type::punctuationToken } } },
        { "white space may stand before the call's parenthesis", "sin (",
          { { "sin", Type::nameToken }, { "(", Type::punctuationToken } } },
        { "a line break counts as white space there", "sin\n(",
          { { "sin", Type::nameToken }, { "(", Type::punctuationToken } } },
        { "an identifier without a call is text", "sin", { { "sin", Type::textToken } } },
        { "arguments stay text", "clamp(x, low, high)",
          { { "clamp", Type::nameToken }, { "(", Type::punctuationToken }, { "x", Type::textToken },
            { ",", Type::punctuationToken }, { "low", Type::textToken }, { ",", Type::punctuationToken },
            { "high", Type::textToken }, { ")", Type::punctuationToken } } },
        { "a keyword stays a keyword before a parenthesis", "if(x):",
          { { "if", Type::keywordToken }, { "(", Type::punctuationToken }, { "x", Type::textToken },
            { ")", Type::punctuationToken }, { ":", Type::punctuationToken } } },
        { "digits inside an identifier", "x2 2x",
          { { "x2", Type::textToken }, { "2", Type::numberToken }, { "x", Type::textToken } } },
        { "underscores", "_a1 a_b",
          { { "_a1", Type::textToken }, { "a_b", Type::textToken } } },
        { "exponents with a sign", "1.5e-3 2E+4",
          { { "1.5e-3", Type::numberToken }, { "2E+4", Type::numberToken } } },
        { "a point on either side", ".5 1.",
          { { ".5", Type::numberToken }, { "1.", Type::numberToken } } },
        { "an exponent without digits leaves its e", "1e",
          { { "1", Type::numberToken }, { "e", Type::nameToken } } },
        { "an exponent with a sign and no digits leaves both", "1e+",
          { { "1", Type::numberToken }, { "e", Type::nameToken }, { "+", Type::punctuationToken } } },
        { "a second point starts a new number", "1.2.3",
          { { "1.2", Type::numberToken }, { ".3", Type::numberToken } } },
        { "a lone point", ". x", { { ".", Type::punctuationToken }, { "x", Type::textToken } } },
        { "a dotted name is split at its point", "math.sin(x)",
          { { "math", Type::textToken }, { ".", Type::punctuationToken }, { "sin", Type::nameToken },
            { "(", Type::punctuationToken }, { "x", Type::textToken }, { ")", Type::punctuationToken } } },
        { "two-character operators are two tokens", "** //",
          { { "*", Type::punctuationToken }, { "*", Type::punctuationToken },
            { "/", Type::punctuationToken }, { "/", Type::punctuationToken } } },
        { "every operator character", "+-%<>=!:",
          { { "+", Type::punctuationToken }, { "-", Type::punctuationToken }, { "%", Type::punctuationToken },
            { "<", Type::punctuationToken }, { ">", Type::punctuationToken }, { "=", Type::punctuationToken },
            { "!", Type::punctuationToken }, { ":", Type::punctuationToken } } },
        { "brackets and quotes are text", "[]\"",
          { { "[", Type::textToken }, { "]", Type::textToken }, { "\"", Type::textToken } } },
        { "non-ASCII letters are one-character text tokens",
          juce::String (juce::CharPointer_UTF8 ("x\xc3\xa9y")),
          { { "x", Type::textToken }, { juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), Type::textToken },
            { "y", Type::textToken } } },
        // U+0161 ends in the byte of 'a', U+0128 in that of '(': neither may pass for it.
        { "a wide character is not cut down to a letter or a parenthesis",
          juce::String (juce::CharPointer_UTF8 ("x\xc5\xa1 sin\xc4\xa8")),
          { { "x", Type::textToken }, { juce::String (juce::CharPointer_UTF8 ("\xc5\xa1")), Type::textToken },
            { "sin", Type::textToken }, { juce::String (juce::CharPointer_UTF8 ("\xc4\xa8")), Type::textToken } } },
        { "a comment runs to the end of its line, whatever it holds",
          juce::String (juce::CharPointer_UTF8 ("x # def sin(1.5) [\xc3\xa9\ny")),
          { { "x", Type::textToken }, { juce::String (juce::CharPointer_UTF8 ("# def sin(1.5) [\xc3\xa9")), Type::commentToken },
            { "y", Type::textToken } } },
        { "a comment at the end of the text", "# last", { { "# last", Type::commentToken } } },
        { "white space at the end is read as one end token", "x  \n ",
          { { "x", Type::textToken }, { "", Type::textToken } } },
        { "a long identifier matches no keyword", "returned iffy defined_later",
          { { "returned", Type::textToken }, { "iffy", Type::textToken }, { "defined_later", Type::textToken } } },
        { "runs of one, two, three and more characters end where they end, also at the text's end",
          "a 12 abc 1234 xy+7 2.50e1,x 98765",
          { { "a", Type::textToken }, { "12", Type::numberToken }, { "abc", Type::textToken }, { "1234", Type::numberToken },
            { "xy", Type::textToken }, { "+", Type::punctuationToken }, { "7", Type::numberToken }, { "2.50e1", Type::numberToken },
            { ",", Type::punctuationToken }, { "x", Type::textToken }, { "98765", Type::numberToken } } },
        { "spaces and tabs before a call's parenthesis", "f \t (", { { "f", Type::nameToken }, { "(", Type::punctuationToken } } },
        { "short words that begin as names and keywords do", "ti pix tim e2 o",
          { { "ti", Type::textToken }, { "pix", Type::textToken }, { "tim", Type::textToken }, { "e2", Type::textToken },
            { "o", Type::textToken } } },
    };
    return cases;
}

TEST (ScriptTokeniser, GivesEachTokenItsType)
{
    for (const auto& tokenCase : tokenCases())
    {
        SCOPED_TRACE (tokenCase.name);
        // The whole vectors are compared, so a missing, extra or merged token fails a case just as
        // a wrong type does.
        EXPECT_EQ (tokenise (tokenCase.text), tokenCase.expected);
    }
}

TEST (ScriptTokeniser, ReadsAWholeScriptLine)
{
    // Typical script forms in one line: a keyword, a name made by its call, input names used
    // without a call (index, layers), plain text for an unknown identifier (spread), numbers and
    // operators.
    const std::vector<Token> expected {
        { "def", Type::keywordToken }, { "pan", Type::nameToken }, { "(", Type::punctuationToken },
        { "index", Type::nameToken }, { ")", Type::punctuationToken }, { ":", Type::punctuationToken },
        { "return", Type::keywordToken }, { "spread", Type::textToken }, { "*", Type::punctuationToken },
        { "(", Type::punctuationToken }, { "2", Type::numberToken }, { "*", Type::punctuationToken },
        { "index", Type::nameToken }, { "/", Type::punctuationToken }, { "layers", Type::nameToken },
        { "-", Type::punctuationToken }, { "1", Type::numberToken }, { ")", Type::punctuationToken },
        { "# centred", Type::commentToken }, { "", Type::textToken },
    };
    // The four spaces of indentation belong to the return token and are trimmed away. The final
    // line break leaves an empty last line, which gives the closing empty text token.
    EXPECT_EQ (tokenise ("def pan(index):\n    return spread * (2 * index / layers - 1)  # centred\n"), expected);
}

TEST (ScriptTokeniser, EndOfTextIsTextAndStaysAtTheEnd)
{
    juce::CodeDocument document;
    document.replaceAllContent ("x");
    ScriptTokeniser tokeniser;
    juce::CodeDocument::Iterator source (document);

    // The single character is read as text, and that read reaches the end of the document.
    EXPECT_EQ (tokeniser.readNextToken (source), Type::textToken);
    EXPECT_TRUE (source.isEOF());

    // Reads past the end keep returning textToken and leave the position at 1, the length of "x",
    // so a caller that reads again is never moved beyond the text.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (tokeniser.readNextToken (source), Type::textToken);
        EXPECT_EQ (source.getPosition(), 1);
    }
}

TEST (ScriptTokeniser, DefaultSchemeNamesTheSixTypesInOrder)
{
    ScriptTokeniser tokeniser;
    const auto scheme = tokeniser.getDefaultColourScheme();

    struct Expected
    {
        int type;
        const char* name;
        juce::Colour colour;
    };

    const Expected expected[] {
        { Type::textToken, "Text", palette::text },
        { Type::commentToken, "Comment", juce::Colour ((juce::uint8) 131, (juce::uint8) 157, (juce::uint8) 168) },
        { Type::keywordToken, "Keyword", palette::accent },
        { Type::numberToken, "Number", juce::Colour ((juce::uint8) 255, (juce::uint8) 181, (juce::uint8) 133) },
        { Type::nameToken, "Name", palette::secondaryAccent },
        { Type::punctuationToken, "Punctuation", juce::Colour ((juce::uint8) 171, (juce::uint8) 192, (juce::uint8) 198) },
    };

    // Checked first and fatal, because the loop below indexes scheme.types by type number and
    // would run past a shorter list.
    ASSERT_EQ (scheme.types.size(), 6);

    for (const auto& type : expected)
    {
        SCOPED_TRACE (type.name);
        // types is indexed by the token type number, so this also checks the order: entry n must
        // carry the name of type n.
        EXPECT_EQ (scheme.types[type.type].name, type.name);
        // Compared as ARGB integers, so alpha counts as well and a mismatch prints as two numbers.
        EXPECT_EQ (scheme.types[type.type].colour.getARGB(), type.colour.getARGB());
    }
}

TEST (ScriptTokeniser, CodeEditorTakesItsScheme)
{
    juce::CodeDocument document;
    ScriptTokeniser tokeniser;
    // Handing the tokeniser to the editor is the only setup here; no scheme is set by hand, so the
    // colours must come from the tokeniser's default scheme.
    juce::CodeEditorComponent editor (document, &tokeniser);

    EXPECT_EQ (editor.getColourForTokenType (Type::keywordToken).getARGB(), palette::accent.getARGB());
    EXPECT_EQ (editor.getColourForTokenType (Type::nameToken).getARGB(), palette::secondaryAccent.getARGB());
}

} // namespace
} // namespace partiva
