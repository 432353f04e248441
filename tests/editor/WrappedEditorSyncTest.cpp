#include "EditorTestRig.h"

#include <vector>

namespace partiva::test
{
namespace
{
// The edits that reach the script document, as the code editor and its undo history get them.
struct DocumentEdits : juce::CodeDocument::Listener
{
    explicit DocumentEdits (juce::CodeDocument& d) : document (d) { document.addListener (this); }
    ~DocumentEdits() override { document.removeListener (this); }

    void codeDocumentTextInserted (const juce::String& text, int index) override
    {
        edits.push_back ("+" + juce::String (index) + " " + text);
    }

    void codeDocumentTextDeleted (int start, int end) override
    {
        edits.push_back ("-" + juce::String (start) + ".." + juce::String (end));
    }

    juce::CodeDocument& document;
    std::vector<juce::String> edits;
};

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

const juce::String script = "layers = 2\ndef gain(index):\n    return 0.5\n";

// An edit in the wrapped editor: the selection replaced by a text, or a key pressed there.
struct Edit
{
    const char* what;
    juce::String before;
    juce::Range<int> selection;
    juce::String typed;
    int key = 0; // instead of typing: a key code
    juce::String after;
    std::vector<juce::String> documentEdits; // the one stretch that differs
    juce::String shown {};                   // what the wrapped editor holds, when not after
};

std::vector<Edit> edits()
{
    const auto length = script.length();
    const auto longScript = juce::String::repeatedString (script, 1500); // 60,000 characters
    const auto emoji = utf8 ("\xf0\x9f\x98\x80");

    return {
        { "typed at the start", script, { 0, 0 }, "# x\n", 0, "# x\n" + script, { "+0 # x\n" } },
        { "typed inside a word", script, { 16, 16 }, "X", 0, script.replaceSection (16, 0, "X"), { "+16 X" } },
        { "typed at the end", script, { length, length }, "y", 0, script + "y", { "+" + juce::String (length) + " y" } },
        { "a word replaced", script, { 11, 14 }, "DEF", 0, script.replaceSection (11, 3, "DEF"), { "-11..14", "+11 DEF" } },
        { "a number replaced by one sharing its ends", script, { 39, 42 }, "0.25", 0, script.replaceSection (39, 3, "0.25"),
          { "+41 2" } },
        { "the first character deleted", script, { 0, 0 }, {}, juce::KeyPress::deleteKey, script.substring (1), { "-0..1" } },
        { "the last character deleted", script, { length, length }, {}, juce::KeyPress::backspaceKey,
          script.dropLastCharacters (1), { "-" + juce::String (length - 1) + ".." + juce::String (length) } },
        { "a selection deleted", script, { 11, 27 }, {}, juce::KeyPress::deleteKey, script.replaceSection (11, 16, {}), { "-11..27" } },
        { "a tab typed after a tab", "def f(i):\n\treturn i\n", { 11, 11 }, "\t", 0, "def f(i):\n\t\treturn i\n", { "+11 \t" } },
        { "a letter replaced by one of the same lead byte", utf8 ("# \xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac\n"), { 3, 4 },
          utf8 ("\xc3\xb8"), 0, utf8 ("# \xc3\xa4\xc3\xb8\xc3\xbc \xe2\x82\xac\n"), { "-3..4", utf8 ("+3 \xc3\xb8") } },
        { "a last letter replaced by one of the same trail byte", utf8 ("x = 1 # caf\xc3\xa9"), { 11, 12 }, utf8 ("\xc2\xa9"), 0,
          utf8 ("x = 1 # caf\xc2\xa9"), { "-11..12", utf8 ("+11 \xc2\xa9") } },
        { "a four-byte character between two", "# " + emoji + emoji, { 3, 3 }, emoji, 0, "# " + emoji + emoji + emoji,
          { "+4 " + emoji } },
        // The wrapped editor shows a CR LF as an LF; the document's new-line characters replace
        // the line ends of the edited text.
        { "CR LF line ends", "a = 1\r\nb = 2\r\n", { 12, 12 }, "x", 0, "a = 1\nb = 2\nx", { "-5..14", "+5 \nb = 2\nx" } },
        // The stretch takes the last LF in too: no edit can end between a CR and its LF.
        { "CR LF line ends, typed at the start", "a = 1\r\nb = 2\r\n", { 0, 0 }, "x", 0, "xa = 1\nb = 2\n",
          { "-0..14", "+0 xa = 1\nb = 2\n" } },
        { "a lone CR typed", script, { length, length }, "p\rq", 0, script + "p\nq", { "+" + juce::String (length) + " p\nq" },
          script + "p\rq" },
        { "a key in the middle of a long script", longScript, { 30000, 30000 }, "z", 0, longScript.replaceSection (30000, 0, "z"),
          { "+30000 z" } },
    };
}
} // namespace

// What is typed in the wrapped editor reaches the document as the one stretch that differs, and
// then both editors and the processor's draft hold the same text.
TEST (EditorWrapSync, EditsInTheWrappedEditorReachTheDocumentAsTheStretchThatDiffers)
{
    // One window for all cases: windows are slow to make on some systems.
    EditorRig rig;
    rig.showOnDesktop();
    auto& e = *rig.editor;
    auto& wrapped = Access::wrappedEditor (e);
    auto& code = Access::codeEditor (e);

    for (const auto& edit : edits())
    {
        SCOPED_TRACE (edit.what);
        rig.setScript (edit.before);
        click (Access::wrapButton (e));
        ASSERT_TRUE (wrapped.isVisible());
        wrapped.setHighlightedRegion (edit.selection);

        const DocumentEdits recorded (Access::scriptDocument (e));

        if (edit.key != 0)
            EXPECT_TRUE (wrapped.keyPressed (juce::KeyPress (edit.key)));
        else
            wrapped.insertTextAtCaret (edit.typed);

        dispatchPendingMessages();

        EXPECT_EQ (rig.script(), edit.after);
        EXPECT_EQ (wrapped.getText(), edit.shown.isEmpty() ? edit.after : edit.shown);
        EXPECT_EQ (rig.processor->getDraftText(), edit.after);
        EXPECT_EQ (recorded.edits, edit.documentEdits);

        const auto caret = wrapped.getCaretPosition();
        click (Access::wrapButton (e));
        EXPECT_TRUE (code.isVisible());
        EXPECT_EQ (rig.script(), edit.after);
        EXPECT_EQ (code.getCaretPosition(), caret);
    }
}

// JUCE's text editor counted a word's characters in 16 bits, so that in a word of more than
// 65,535 characters the caret and what was typed went to the wrong place.
TEST (EditorWrapSync, AWordLongerThanSixteenBitsCountsAndWrapsAllItsCharacters)
{
    EditorRig rig;
    const auto word = juce::String::repeatedString ("abcdefghij", 7000);
    rig.setScript (word);
    auto& e = *rig.editor;
    auto& wrapped = Access::wrappedEditor (e);
    click (Access::wrapButton (e));

    ASSERT_EQ (wrapped.getTotalNumChars(), word.length());
    wrapped.setCaretPosition (word.length());
    EXPECT_EQ (wrapped.getCaretPosition(), word.length());
    wrapped.insertTextAtCaret ("y");
    dispatchPendingMessages();
    EXPECT_EQ (rig.script(), word + "y");

    // The word fills row after row of the same number of characters, each from the left edge.
    const auto first = wrapped.getCaretRectangleForCharIndex (0);
    int perRow = 1;

    while (wrapped.getCaretRectangleForCharIndex (perRow).getY() == first.getY())
        ++perRow;

    ASSERT_GT (perRow, 10);

    for (const auto row : { 1, 2, 100, 1000 })
    {
        const auto start = wrapped.getCaretRectangleForCharIndex (row * perRow);
        EXPECT_EQ (start.getX(), first.getX()) << row;
        EXPECT_EQ (start.getY(), first.getY() + row * first.getHeight()) << row;
    }

}

// A host may lay the editor out far below its limits (JUCE's VST3 wrapper does at 1 x 1). The
// wrapped editor then keeps its bounds, rather than wrapping its text into a column of single
// characters or again without its scroll bar, and takes its place again at the next real size.
TEST (EditorWrapSync, BelowTheWindowsLimitsTheWrappedEditorKeepsItsBounds)
{
    EditorRig rig;
    rig.setScript (script);
    auto& e = *rig.editor;
    auto& wrapped = Access::wrappedEditor (e);
    click (Access::wrapButton (e));
    const auto bounds = wrapped.getBounds();
    ASSERT_GT (bounds.getWidth(), 200);

    for (const auto size : { juce::Point<int> (1, 1), juce::Point<int> (0, 0), juce::Point<int> (700, 720) })
    {
        SCOPED_TRACE (size.toString());
        e.setSize (size.x, size.y);
        EXPECT_EQ (wrapped.getBounds(), bounds);
        EXPECT_EQ (wrapped.getText(), script);
    }

    e.setSize (Editor::initialWidth, Editor::initialHeight);
    EXPECT_EQ (wrapped.getBounds(), Access::codeEditor (e).getBounds());
    EXPECT_EQ (wrapped.getBounds(), bounds);
}

} // namespace partiva::test
