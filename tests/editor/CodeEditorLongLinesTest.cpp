// The code editor and its document with long lines, tabs, characters of two to four bytes and
// every kind of line break, edited anywhere: the document holds the text and its lines as a
// plain model of the characters says, the caret stands at the column of its character, and each
// character is drawn at its column in the colour of its token. The model is a std::u32string
// edited here, so that what is expected is never worked out the way the editor works it out.

#include "ComponentTestSupport.h"
#include "editor/Fonts.h"
#include "editor/ScriptCodeEditor.h"
#include "editor/ScriptTokeniser.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace partiva::test
{
namespace
{
using Chars = std::u32string;

Chars charsOf (const char* utf8)
{
    Chars chars;

    for (auto p = juce::CharPointer_UTF8 (utf8); ! p.isEmpty();)
        chars += (char32_t) p.getAndAdvance();

    return chars;
}

juce::String stringOf (const Chars& chars)
{
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (chars.c_str())));
}

Chars repeated (const Chars& piece, int times)
{
    Chars chars;

    for (int i = 0; i < times; ++i)
        chars += piece;

    return chars;
}

bool isLineBreak (char32_t c) { return c == '\r' || c == '\n'; }

// Where each line starts: a line ends after its first break, "\r\n" being one, and a text that
// ends in a break has an empty line after it.
std::vector<size_t> lineStartsOf (const Chars& text)
{
    std::vector<size_t> starts;

    if (text.empty())
        return starts;

    starts.push_back (0);

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (! isLineBreak (text[i]))
            continue;

        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;

        starts.push_back (i + 1);
    }

    return starts;
}

// A change of the text, as a person makes it: characters typed or pasted at a position (counted
// back from the end when negative), or a stretch deleted. None starts or ends inside a "\r\n",
// where a position stands before the break.
struct TextEdit
{
    int position;
    Chars inserted;
    int deletedLength = 0;
};

void applyEdit (const TextEdit& edit, juce::CodeDocument& document, Chars& model)
{
    const auto position = edit.position < 0 ? (int) model.size() + edit.position : edit.position;

    if (edit.deletedLength > 0)
    {
        document.deleteSection (position, position + edit.deletedLength);
        model.erase ((size_t) position, (size_t) edit.deletedLength);
    }
    else
    {
        document.insertText (position, stringOf (edit.inserted));
        model.insert ((size_t) position, edit.inserted);
    }
}

// Every way the document gives its text back, against the model.
void expectDocumentHolds (const juce::CodeDocument& document, const Chars& model)
{
    ASSERT_EQ (document.getAllContent(), stringOf (model));
    EXPECT_EQ (document.getNumCharacters(), (int) model.size());

    const auto starts = lineStartsOf (model);
    ASSERT_EQ (document.getNumLines(), (int) starts.size());

    for (size_t line = 0; line < starts.size(); ++line)
    {
        const auto end = line + 1 < starts.size() ? starts[line + 1] : model.size();
        SCOPED_TRACE ("line " + std::to_string (line));
        EXPECT_EQ (document.getLine ((int) line), stringOf (model.substr (starts[line], end - starts[line])));
        EXPECT_EQ (juce::CodeDocument::Position (document, (int) line, 0).getPosition(), (int) starts[line]);
    }

    // Stretches and iterators from positions near the text's start and end, around each line's
    // start and every so often along the lines.
    std::vector<int> positions { 0, 1, 2, 31, 32, 33, 999, 1000, 1001 };

    for (auto start : starts)
        for (int offset = -2; offset <= 2; ++offset)
            positions.push_back ((int) start + offset);

    for (int p = 0; p < (int) model.size(); p += 97)
        positions.push_back (p);

    for (int offset = 1; offset <= 3; ++offset)
        positions.push_back ((int) model.size() - offset);

    for (auto p : positions)
    {
        if (p < 0 || p >= (int) model.size())
            continue;

        // A position between the "\r" and the "\n" of a break stands before the break.
        const juce::CodeDocument::Position from (document, p);
        const auto q = from.getPosition();
        SCOPED_TRACE ("from " + std::to_string (q));

        for (auto length : { 1, 2, 7, 40, 1500 })
        {
            const juce::CodeDocument::Position to (document, std::min ((int) model.size(), q + length));
            const auto end = std::max (q, to.getPosition());
            EXPECT_EQ (document.getTextBetween (from, to), stringOf (model.substr ((size_t) q, (size_t) (end - q))));
        }

        juce::CodeDocument::Iterator iterator (from);
        EXPECT_EQ (iterator.getPosition(), q);
        Chars read;

        // An empty last line reads as a 0 before the end.
        for (int i = 0; i < 40 && ! iterator.isEOF(); ++i)
            if (const auto c = iterator.nextChar())
                read += (char32_t) c;

        EXPECT_EQ (stringOf (read), stringOf (model.substr ((size_t) q, read.size())));
        EXPECT_EQ (read.size(), std::min ((size_t) 40, model.size() - (size_t) q));
    }
}

const Chars twoBytes = charsOf ("\xc3\xa9");       // U+00E9
const Chars threeBytes = charsOf ("\xe2\x82\xac");  // U+20AC
const Chars fourBytes = charsOf ("\xf0\x9d\x84\x9e"); // U+1D11E

// Mixed widths that fall across every boundary of the editor's 32-byte blocks and eight-byte words.
Chars mixedLine (int pieces)
{
    return repeated (U"ab" + threeBytes + U"cd" + twoBytes + U"\tx" + fourBytes + U"yz", pieces);
}

struct EditCase
{
    const char* name;
    Chars text;
    std::vector<TextEdit> edits;
};

std::vector<EditCase> editCases()
{
    const auto longAscii = repeated (U"abcdefghij", 300);
    const auto mixed = mixedLine (120);
    const auto breaks = Chars (U"one\r\ntwo\rthree\nfour\r\n\r\nsix\n") + mixed + U"\r\nend";

    return {
        { "a long ASCII line typed into at its end, middle and start and deleted from",
          longAscii,
          { { 3000, U"k" }, { 1500, U"xyz" }, { 0, U"_" }, { 1000, {}, 37 }, { 2960, {}, 5 }, { 0, {}, 1 } } },
        { "characters of two, three and four bytes along a long line",
          mixed,
          { { (int) mixed.size(), fourBytes }, { 501, threeBytes + twoBytes }, { 17, U"\t" },
            { 260, {}, 33 }, { 3, {}, 1 }, { -20, {}, 9 } } },
        { "text with line breaks pasted into a line, and breaks deleted",
          longAscii,
          { { 1200, U"first\r\nsecond\rthird\nfourth" }, { 5, U"\n" }, { 1210, {}, 12 }, { 2, {}, 5 },
            { 0, mixed + U"\r\n" } } },
        { "every kind of line break, edited before, at and across them",
          breaks,
          { { 3, U"!" }, { 0, threeBytes }, { 11, U"\t" }, { 4, {}, 3 }, { 24, twoBytes }, { 19, {}, 6 },
            { -2, U"\r\n" } } },
        { "an empty text typed into, emptied and typed into again",
          {},
          { { 0, U"x" }, { 1, U"\n" }, { 2, mixed }, { 0, {}, (int) mixed.size() + 2 }, { 0, U"y\r\n" } } },
    };
}
} // namespace

TEST (CodeEditorLongLines, EditsKeepTheTextLinesAndPositionsOfTheModel)
{
    for (const auto& editCase : editCases())
    {
        SCOPED_TRACE (editCase.name);
        juce::CodeDocument document;
        document.replaceAllContent (stringOf (editCase.text));
        auto model = editCase.text;
        expectDocumentHolds (document, model);
        std::vector<Chars> versions { model };

        for (size_t i = 0; i < editCase.edits.size(); ++i)
        {
            SCOPED_TRACE ("after edit " + std::to_string (i + 1));
            document.newTransaction();
            applyEdit (editCase.edits[i], document, model);
            expectDocumentHolds (document, model);
            versions.push_back (model);
        }

        // Undo takes each edit back, redo brings it again.
        for (size_t i = versions.size() - 1; i > 0; --i)
        {
            SCOPED_TRACE ("undone to version " + std::to_string (i - 1));
            document.undo();
            expectDocumentHolds (document, versions[i - 1]);
        }

        for (size_t i = 1; i < versions.size(); ++i)
        {
            SCOPED_TRACE ("redone to version " + std::to_string (i));
            document.redo();
            expectDocumentHolds (document, versions[i]);
        }
    }
}

namespace
{
// The column of each character of a line, tabs reaching the next multiple of the tab size.
std::vector<int> columnsOf (const Chars& line, int tabSize)
{
    std::vector<int> columns;
    int column = 0;

    for (auto c : line)
    {
        columns.push_back (column);
        column = c == '\t' ? column + tabSize - column % tabSize : column + 1;
    }

    columns.push_back (column);
    return columns;
}

// A code editor on its own document, in the script editor's font and in colours that tell each
// kind of token apart by the colour channels its glyphs use, on black. (JUCE's own default code
// font falls back to a proportional face under Wine, whose glyphs stand at no column.)
struct CodeView
{
    explicit CodeView (const Chars& text)
    {
        document.replaceAllContent (stringOf (text));
        code.setFont (codeFont (14.0f));
        code.setSize (640, 160);
        code.setVisible (true);

        juce::CodeEditorComponent::ColourScheme scheme;
        using T = ScriptTokeniser::TokenType;
        const std::pair<int, juce::Colour> colours[] {
            { T::textToken, juce::Colour (0xffff0000) },        { T::commentToken, juce::Colour (0xff00ff00) },
            { T::keywordToken, juce::Colour (0xff0000ff) },     { T::numberToken, juce::Colour (0xffffff00) },
            { T::nameToken, juce::Colour (0xffff00ff) },        { T::punctuationToken, juce::Colour (0xff00ffff) },
        };

        for (const auto& [type, colour] : colours)
            scheme.set (juce::String (type), colour);

        code.setColourScheme (scheme);
        code.setColour (juce::CodeEditorComponent::backgroundColourId, juce::Colours::black);
        code.setColour (juce::CodeEditorComponent::highlightColourId, juce::Colour (0xff606060));
        dispatchPendingMessages();
    }

    // The channels (red 1, green 2, blue 4) of a token type's colour.
    static int channelsOf (int type)
    {
        static const int channels[] { 1, 2, 4, 3, 5, 6 };
        return channels[type];
    }

    // Each character's token type, as the tokeniser reads the document from its start.
    std::vector<int> tokenTypes (const Chars& text)
    {
        std::vector<int> types (text.size(), -1);
        juce::CodeDocument::Iterator source (document);

        while (! source.isEOF())
        {
            const auto start = source.getPosition();
            const auto type = tokeniser.readNextToken (source);

            for (auto i = start; i < source.getPosition() && i < (int) types.size(); ++i)
                types[(size_t) i] = type;
        }

        return types;
    }

    // The first column shown: JUCE scrolls no further than the longest line's length in
    // characters, short of its columns when it holds tabs.
    double firstColumnShown() const
    {
        for (auto* child : code.getChildren())
            if (auto* bar = dynamic_cast<juce::ScrollBar*> (child); bar != nullptr && ! bar->isVertical())
                return bar->getCurrentRangeStart();

        ADD_FAILURE() << "no horizontal scroll bar";
        return 0.0;
    }

    int caretX (int line, int index) const
    {
        return code.getCharacterBounds (juce::CodeDocument::Position (document, line, index)).getX();
    }

    juce::CodeDocument document;
    ScriptTokeniser tokeniser;
    ScriptCodeEditor code { document, &tokeniser };
};

// The colour channels that the glyph in the middle half of a character's cell uses.
int channelsDrawn (const juce::Image& image, float cellLeft, float cellWidth, int top, int height)
{
    int channels = 0;

    for (auto x = juce::roundToInt (cellLeft + cellWidth * 0.25f); x < juce::roundToInt (cellLeft + cellWidth * 0.75f); ++x)
    {
        for (int y = top; y < top + height; ++y)
        {
            const auto pixel = image.getPixelAt (x, y);
            channels |= (pixel.getRed() > 24 ? 1 : 0) | (pixel.getGreen() > 24 ? 2 : 0) | (pixel.getBlue() > 24 ? 4 : 0);
        }
    }

    return channels;
}
} // namespace

TEST (CodeEditorLongLines, CaretStandsAtTheColumnOfItsCharacter)
{
    const auto mixed = mixedLine (150);
    const auto ascii = repeated (U"abcdefghij", 200);
    CodeView view (ascii + U"\n" + mixed + U"\r\n" + Chars (U"\t\t") + threeBytes + U"\tx\r" + mixed);
    const auto gutter = view.caretX (0, 0);
    const auto width = view.code.getCharWidth();

    // The columns of a line's characters as the text now stands.
    const auto columnsOfLine = [&] (int line)
    {
        auto chars = charsOf (view.document.getLine (line).toRawUTF8());

        while (! chars.empty() && isLineBreak (chars.back()))
            chars.pop_back();

        return columnsOf (chars, view.code.getTabSize());
    };

    const auto expectedX = [&] (int column) { return juce::roundToInt ((gutter - 0.0 * width) + (float) column * width); };

    const auto expectColumns = [&] (const char* stage)
    {
        SCOPED_TRACE (stage);

        for (int line = 0; line < view.document.getNumLines(); ++line)
        {
            const auto columns = columnsOfLine (line);

            for (size_t index = 0; index < columns.size(); index += (index < 80 || index + 80 > columns.size()) ? 1 : 37)
            {
                SCOPED_TRACE ("line " + std::to_string (line) + ", index " + std::to_string (index));
                EXPECT_EQ (view.caretX (line, (int) index), expectedX (columns[index]));
            }
        }
    };

    expectColumns ("as loaded");

    // The same character asked for before and after a change: the column counted before it must
    // not stand after it.
    const auto askAgainAfter = [&] (const char* change, std::function<void()> make)
    {
        SCOPED_TRACE (change);
        view.caretX (1, 900);
        make();
        EXPECT_EQ (view.caretX (1, 900), expectedX (columnsOfLine (1)[900]));
    };

    askAgainAfter ("a tab and a wide character typed before it", [&] {
        view.document.insertText (juce::CodeDocument::Position (view.document, 1, 3), "\t" + stringOf (fourBytes));
    });
    askAgainAfter ("characters deleted before it", [&] {
        view.document.deleteSection (juce::CodeDocument::Position (view.document, 1, 10), juce::CodeDocument::Position (view.document, 1, 14));
    });
    askAgainAfter ("another tab size", [&] { view.code.setTabSize (3, false); });
    askAgainAfter ("a line break typed before its line", [&] { view.document.insertText (0, "\n"); });

    expectColumns ("after the changes");
}

namespace
{
juce::Component* caretOf (juce::CodeEditorComponent& code)
{
    for (auto* child : code.getChildren())
        if (dynamic_cast<juce::CaretComponent*> (child) != nullptr)
            return child;

    ADD_FAILURE() << "the code editor has no caret";
    return nullptr;
}
} // namespace

TEST (CodeEditorLongLines, ShownAgainTheCaretStandsAtItsColumnInTheChangedText)
{
    // The code editor hidden while another view of the document (the wrapped editor) changes a
    // character before its caret into a tab: the caret's line and index come back as they were,
    // its column does not.
    CodeView view (Chars (U"x = 1\n") + mixedLine (150));
    view.code.moveCaretTo (juce::CodeDocument::Position (view.document, 1, 900), false);
    const auto columnsBefore = columnsOf (charsOf (view.document.getLine (1).toRawUTF8()), view.code.getTabSize());

    view.code.setVisible (false);
    view.document.deleteSection (juce::CodeDocument::Position (view.document, 1, 0), juce::CodeDocument::Position (view.document, 1, 1));
    view.document.insertText (juce::CodeDocument::Position (view.document, 1, 0), "\t");
    view.code.setVisible (true);
    dispatchPendingMessages();

    const auto columns = columnsOf (charsOf (view.document.getLine (1).toRawUTF8()), view.code.getTabSize());
    ASSERT_NE (columns[900], columnsBefore[900]);
    ASSERT_EQ (view.code.getCaretPos().getLineNumber(), 1);
    ASSERT_EQ (view.code.getCaretPos().getIndexInLine(), 900);

    auto* caret = caretOf (view.code);
    ASSERT_NE (caret, nullptr);
    EXPECT_NEAR (caret->getX(), (float) view.caretX (1, 0) + (float) columns[900] * view.code.getCharWidth(), 1.0f);
}

TEST (CodeEditorLongLines, TypedCharactersMoveTheCaretAlongALongLine)
{
    const auto line = mixedLine (300);
    CodeView view (line);
    view.code.moveCaretTo (juce::CodeDocument::Position (view.document, (int) line.size()), false);
    auto model = line;
    auto* caret = caretOf (view.code);

    for (const auto& typed : { Chars (U"q"), Chars (U"\t"), twoBytes, fourBytes, Chars (U"w") })
    {
        view.code.insertTextAtCaret (stringOf (typed));
        model += typed;
        dispatchPendingMessages();

        // The caret is drawn where its character's column stands, the view scrolled to show it.
        const auto columns = columnsOf (model, view.code.getTabSize());
        const auto lineStartX = view.caretX (0, 0);
        const auto expectedX = juce::roundToInt ((float) lineStartX + (float) columns.back() * view.code.getCharWidth());
        ASSERT_NE (caret, nullptr);
        EXPECT_NEAR (caret->getX(), expectedX, 1) << stringOf (typed);
        EXPECT_EQ (view.code.getCaretPos().getPosition(), (int) model.size());
        EXPECT_EQ (view.document.getAllContent(), stringOf (model));
    }
}

TEST (CodeEditorLongLines, EachCharacterIsDrawnAtItsColumnInItsTokensColour)
{
    // Far along a line: a long identifier, cut into pieces for drawing, then tokens of every kind.
    const Chars tail = U"  if 12+sin(x2)-e*3  ab  # tail note";
    const Chars start = Chars (U"\t") + twoBytes + U"\t" + repeated (U"name", 400) + U" ";
    CodeView view (start + tail);
    const auto gutter = (float) view.caretX (0, 0);

    struct Stage
    {
        const char* name;
        std::function<void (CodeView&)> change;
    };

    const Stage stages[] {
        { "as loaded", [] (CodeView&) {} },
        // The identifier is split by a character that is not its own and moves its end by a tab.
        { "a character and a tab typed into the identifier",
          [] (CodeView& v) { v.document.insertText (juce::CodeDocument::Position (v.document, 0, 700), stringOf (threeBytes) + "\t"); } },
        { "a tab typed at the line's start", [] (CodeView& v) { v.document.insertText (0, "\t"); } },
        { "part of the identifier deleted", [] (CodeView& v) { v.document.deleteSection (20, 333); } },
        // Tokens of the same kinds and lengths as before, one character different.
        { "a shown letter of the identifier changed",
          [&tail] (CodeView& v) {
              const auto at = v.document.getNumCharacters() - (int) tail.size() - 6;
              v.document.deleteSection (at, at + 1);
              v.document.insertText (at, "x");
          } },
    };

    for (const auto& stage : stages)
    {
        SCOPED_TRACE (stage.name);
        stage.change (view);
        dispatchPendingMessages();

        const auto chars = charsOf (view.document.getAllContent().toRawUTF8());
        const auto columns = columnsOf (chars, view.code.getTabSize());
        const auto types = view.tokenTypes (chars);
        const auto tailStart = chars.size() - tail.size();

        // The view scrolled so that the identifier's last characters and the tokens after it show.
        view.code.scrollToColumn (columns[tailStart] - 20);
        const auto firstColumn = (float) view.firstColumnShown();
        const auto image = paintToImage (view.code);
        const auto width = view.code.getCharWidth();
        int checked = 0;

        for (auto i = tailStart - 20; i < chars.size(); ++i)
        {
            if (chars[i] == ' ' || chars[i] == '\t')
                continue;

            SCOPED_TRACE ("character " + std::to_string (i) + " at column " + std::to_string (columns[i]));
            EXPECT_EQ (channelsDrawn (image, gutter + ((float) columns[i] - firstColumn) * width, width, 0, view.code.getLineHeight()),
                       CodeView::channelsOf (types[i]));
            ++checked;
        }

        EXPECT_GT (checked, 40);
        saveScreenshot (image, juce::String ("code-editor-long-line-") + juce::String (stage.name).replaceCharacter (' ', '-'));

        // The glyphs themselves: as a view opened on the text as it now stands draws them.
        CodeView opened (chars);
        opened.code.scrollToColumn (columns[tailStart] - 20);
        EXPECT_TRUE (sameImages (image, paintToImage (opened.code)));
    }
}

TEST (CodeEditorLongLines, SelectionFarAlongALineCoversItsColumns)
{
    // Spaces around the selection's ends, so that the highlight shows bare there; few tabs, so
    // that the view scrolls as far as the selection.
    const Chars line = Chars (U"\t") + fourBytes + U"\t" + repeated (U"ab" + threeBytes + U"cd" + twoBytes + U" x" + fourBytes + U"yz", 60)
                     + U"  abc def  ghi";
    CodeView view (line);
    const auto columns = columnsOf (line, view.code.getTabSize());
    const auto selectionStart = (int) line.size() - 13; // the second space before "abc"
    const auto selectionEnd = (int) line.size() - 4;    // the first space after "def"

    const auto gutter = (float) view.caretX (0, 0);
    view.code.setHighlightedRegion ({ selectionStart, selectionEnd });
    view.code.scrollToColumn (columns[(size_t) selectionStart] - 10);
    dispatchPendingMessages();
    const auto firstColumn = (float) view.firstColumnShown();

    const auto image = paintToImage (view.code);
    saveScreenshot (image, "code-editor-long-line-selection");
    ASSERT_GT ((float) columns[(size_t) selectionStart], firstColumn) << "the selection shows";
    const auto width = view.code.getCharWidth();
    const auto middleOf = [&] (int index)
    {
        return juce::Point<int> (juce::roundToInt (gutter + ((float) columns[(size_t) index] - firstColumn + 0.5f) * width),
                                 view.code.getLineHeight() / 2);
    };

    const auto highlight = view.code.findColour (juce::CodeEditorComponent::highlightColourId);
    EXPECT_TRUE (hasColour (image, middleOf (selectionStart - 1), juce::Colours::black));
    EXPECT_TRUE (hasColour (image, middleOf (selectionStart), highlight));
    EXPECT_TRUE (hasColour (image, middleOf (selectionEnd), juce::Colours::black));
    EXPECT_TRUE (hasColour (image, middleOf (selectionEnd - 1), highlight)) << "the space after \"def\" is not selected";
}

namespace
{
// A line as dense in tokens as scripts get, of every kind, with tabs and characters of two and
// three bytes among them: most of its tokens are one character long.
Chars denseLine (int pieces)
{
    return repeated (U"a+1,\tb-2.5 " + threeBytes + U"(x)*if" + twoBytes + U"7", pieces);
}

juce::ScrollBar* horizontalBarOf (juce::CodeEditorComponent& code)
{
    for (auto* child : code.getChildren())
        if (auto* bar = dynamic_cast<juce::ScrollBar*> (child); bar != nullptr && ! bar->isVertical())
            return bar;

    ADD_FAILURE() << "no horizontal scroll bar";
    return nullptr;
}

// Paints the view and checks every character in view on every line shown: its glyph stands at
// its column in the colour of its token, as the tokeniser reads the text from its start. Returns
// the picture.
juce::Image expectShownInTheirColours (CodeView& view)
{
    const auto chars = charsOf (view.document.getAllContent().toRawUTF8());
    const auto types = view.tokenTypes (chars);
    const auto starts = lineStartsOf (chars);
    const auto image = paintToImage (view.code);
    const auto gutter = (float) view.caretX (0, 0) + (float) view.firstColumnShown() * view.code.getCharWidth();
    const auto width = view.code.getCharWidth();
    const auto firstColumn = view.firstColumnShown();
    const auto lastColumn = firstColumn + view.code.getNumColumnsOnScreen() - 1;
    const auto firstLine = view.code.getFirstLineOnScreen();
    int checked = 0;

    for (int shownLine = 0; shownLine < view.code.getNumLinesOnScreen() && firstLine + shownLine < (int) starts.size(); ++shownLine)
    {
        const auto line = (size_t) (firstLine + shownLine);
        const auto end = line + 1 < starts.size() ? starts[line + 1] : chars.size();
        const auto text = chars.substr (starts[line], end - starts[line]);
        const auto columns = columnsOf (text, view.code.getTabSize());

        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == ' ' || text[i] == '\t' || isLineBreak (text[i]) || columns[i] < firstColumn || columns[i] > lastColumn)
                continue;

            SCOPED_TRACE ("line " + std::to_string (line) + ", character " + std::to_string (i) + " at column " + std::to_string (columns[i]));
            EXPECT_EQ (channelsDrawn (image, gutter + ((float) columns[i] - (float) firstColumn) * width, width,
                                      shownLine * view.code.getLineHeight(), view.code.getLineHeight()),
                       CodeView::channelsOf (types[starts[line] + i]));
            ++checked;
        }
    }

    EXPECT_GT (checked, 60);
    return image;
}
} // namespace

TEST (CodeEditorLongLines, ADenseLineShowsEachTokenInItsColourWhereverItIsScrolledAndEdited)
{
    // Tokens that come into view by a short scroll, a long one, one through the scroll bar to
    // part of a column, or an edit that moves the text are drawn at their columns in their
    // colours, as the tokeniser reads the whole line.
    const auto line = denseLine (2000); // 40,000 characters
    CodeView view (line);
    view.document.clearUndoHistory();
    const auto columnsOfLine = columnsOf (line, view.code.getTabSize());

    struct Stage
    {
        const char* name;
        std::function<void (CodeView&)> change;
    };

    const Stage stages[] {
        { "as loaded", [] (CodeView&) {} },
        { "scrolled a few columns", [] (CodeView& v) { v.code.scrollToColumn (7); } },
        { "scrolled far along the line", [&] (CodeView& v) { v.code.scrollToColumn (columnsOfLine[20000]); } },
        { "scrolled on by less than a view", [] (CodeView& v) { v.code.scrollToColumn ((int) v.firstColumnShown() + 50); } },
        { "scrolled on by more than the columns kept", [] (CodeView& v) { v.code.scrollToColumn ((int) v.firstColumnShown() + 3000); } },
        { "scrolled back towards the start", [] (CodeView& v) { v.code.scrollToColumn ((int) v.firstColumnShown() - 2500); } },
        { "dragged through the scroll bar to part of a column",
          [] (CodeView& v) { if (auto* bar = horizontalBarOf (v.code)) bar->setCurrentRangeStart (bar->getCurrentRangeStart() + 1234.5); } },
        { "a tab typed before the view, moving every column after it",
          [] (CodeView& v) { v.document.insertText (juce::CodeDocument::Position (v.document, 0, 3), "\t"); } },
        { "characters deleted before the view",
          [] (CodeView& v) { v.document.deleteSection (100, 117); } },
        { "tokens typed in view",
          [] (CodeView& v) {
              const auto at = v.code.getPositionAt (v.caretX (0, 0) + 200, 2);
              v.document.insertText (at, "9-" + stringOf (twoBytes) + "\tq(");
          } },
        { "typed at the end, the view following the caret",
          [] (CodeView& v) {
              v.code.moveCaretToEnd (false);
              v.code.insertTextAtCaret ("+z");
          } },
        { "scrolled back to the start", [] (CodeView& v) { v.code.scrollToColumn (0); } },
    };

    for (const auto& stage : stages)
    {
        SCOPED_TRACE (stage.name);
        stage.change (view);
        dispatchPendingMessages();
        const auto image = expectShownInTheirColours (view);
        saveScreenshot (image, juce::String ("code-editor-dense-line-") + juce::String (stage.name).replaceCharacter (' ', '-'));

        // The glyphs themselves: as a view opened on the text as it now stands, at the same place.
        // (The scroll bar goes no further than a view short of the longest line's length, the
        // editor's own scrolling a little past it.)
        CodeView opened (charsOf (view.document.getAllContent().toRawUTF8()));
        const auto firstColumn = view.firstColumnShown();

        if (firstColumn == std::floor (firstColumn))
            opened.code.scrollToColumn ((int) firstColumn);
        else if (auto* bar = horizontalBarOf (opened.code))
            bar->setCurrentRangeStart (firstColumn);

        dispatchPendingMessages();
        ASSERT_EQ (opened.firstColumnShown(), firstColumn);
        const auto openedImage = paintToImage (opened.code);
        saveScreenshot (openedImage, juce::String ("code-editor-dense-line-opened-") + juce::String (stage.name).replaceCharacter (' ', '-'));
        EXPECT_TRUE (sameImages (image, openedImage));
    }

    // Undo and redo bring the text back, and the view shows it.
    for (auto redo : { false, true })
    {
        auto& undoManager = view.document.getUndoManager();

        while (redo ? undoManager.canRedo() : undoManager.canUndo())
            redo ? view.document.redo() : view.document.undo();

        dispatchPendingMessages();
        SCOPED_TRACE (redo ? "everything redone" : "everything undone");
        EXPECT_EQ (view.document.getAllContent() == stringOf (line), ! redo);
        expectShownInTheirColours (view);
    }
}

TEST (CodeEditorLongLines, LinesAfterDenseOnesReadOnFromWhereTheLinesBeforeEnded)
{
    // Dense lines above one another, some ending in white space that the next line's first token
    // reads on from: when the view scrolls down or grows, the line after the last one in view is
    // read from where that line really ends.
    Chars text;

    for (int i = 0; i < 14; ++i)
        text += denseLine (200 + 37 * i) + (i % 3 == 0 ? U"  \r\n" : i % 3 == 1 ? U"\t\n" : U"\n");

    text += U"x = 1";
    CodeView view (text);
    ASSERT_LT (view.code.getNumLinesOnScreen() + 2, view.document.getNumLines());

    const std::pair<const char*, std::function<void (CodeView&)>> stages[] {
        { "as loaded", [] (CodeView&) {} },
        { "scrolled down a line", [] (CodeView& v) { v.code.scrollToLine (1); } },
        { "scrolled along the lines", [] (CodeView& v) { v.code.scrollToColumn (5000); } },
        { "made taller by two lines", [] (CodeView& v) { v.code.setSize (v.code.getWidth(), v.code.getHeight() + 2 * v.code.getLineHeight()); } },
        { "scrolled down three more lines", [] (CodeView& v) { v.code.scrollToLine (4); } },
        { "a line break typed into the first line in view",
          [] (CodeView& v) { v.document.insertText (juce::CodeDocument::Position (v.document, 4, 4000), "\n"); } },
        { "scrolled up again", [] (CodeView& v) { v.code.scrollToLine (0); } },
        { "scrolled to the last lines", [] (CodeView& v) { v.code.scrollToLine (v.document.getNumLines() - 3); } },
    };

    for (const auto& [name, change] : stages)
    {
        SCOPED_TRACE (name);
        change (view);
        dispatchPendingMessages();
        const auto image = expectShownInTheirColours (view);
        saveScreenshot (image, juce::String ("code-editor-dense-lines-") + juce::String (name).replaceCharacter (' ', '-'));
    }
}

} // namespace partiva::test
