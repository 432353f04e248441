#include "EditorTestRig.h"

#include "editor/Fonts.h"
#include "editor/PanelStyle.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace partiva::test
{
namespace
{
// FNV-1a over a sequence of numbers.
struct Fingerprint
{
    void add (std::int64_t value)
    {
        for (int byte = 0; byte < 8; ++byte)
        {
            hash ^= (std::uint64_t) ((value >> (8 * byte)) & 0xff);
            hash *= 0x100000001b3ull;
        }
    }

    std::uint64_t hash = 0xcbf29ce484222325ull;
};

// What a view shows: the character under points spread over it, then its pixels, each handed to add.
template <typename Add>
void addView (juce::TextEditor& view, Add&& add)
{
    for (int y = 0; y < view.getHeight(); y += 7)
        for (int x = 0; x < view.getWidth(); x += 9)
            add (view.getTextIndexAt (x, y));

    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            add ((std::int64_t) pixels.getPixelColour (x, y).getARGB());
}

// Everything the wrapped editor shows of its text and where it puts the caret and a click: the
// size of the text, the caret's place at each character, the character under points spread over
// the view, and the view's pixels, at the top and scrolled to the end.
std::uint64_t layoutOf (juce::TextEditor& wrapped)
{
    Fingerprint f;
    f.add (wrapped.getTextWidth());
    f.add (wrapped.getTextHeight());

    for (int i = 0; i <= wrapped.getTotalNumChars(); ++i)
    {
        const auto caret = wrapped.getCaretRectangleForCharIndex (i);
        f.add (caret.getX());
        f.add (caret.getY());
        f.add (caret.getHeight());
    }

    const auto addShown = [&] (std::int64_t value) { f.add (value); };

    wrapped.setCaretPosition (0);
    addView (wrapped, addShown);
    wrapped.moveCaretToEnd();
    addView (wrapped, addShown);
    return f.hash;
}

juce::String longWord (int length)
{
    return juce::String::repeatedString ("abcdefghij", length / 10 + 1).substring (0, length);
}

const juce::String tabs = "def gain(index):\n\treturn\t0.5 *\t\tindex\n\t\t# a\ttab\tat\tevery\tword\n\n\tx\n";
const juce::String prose =
    juce::String::repeatedString ("# the wrapped editor breaks lines between words,  and keeps   runs of blanks\n", 3);
const juce::String letters = juce::String::fromUTF8 ("# caf\xc3\xa9 \xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80 na\xc3\xafve\n");

// The texts and what JUCE 7.0.5's own text editor showed of them in the editor's wrapped view,
// before it was changed to lay long texts out in linear time.
const struct
{
    const char* what;
    juce::String text;
    std::uint64_t layout;
} texts[] = {
    { "a word wider than the view", "x = " + longWord (300) + " # end\n", 1746366112225554301ull },
    { "a word of many rows between short ones", "layers = 2\n" + longWord (5000) + "\nx = 1 " + longWord (700) + " y\n",
      11300768976660617736ull },
    { "tabs", tabs, 7233633477011193572ull },
    { "prose with runs of blanks", prose, 6827065760190362051ull },
    { "letters of two to four bytes", letters + letters, 13691100531403963025ull },
    { "mixed lines, taller than the view",
      juce::String::repeatedString (tabs + prose + "x = " + longWord (130) + "\n" + letters + "\n\n", 12), 819357808153697958ull },
    { "lines ending in blanks", "a   \n    \nb " + longWord (90) + "     \n", 792185416691879310ull },
};
} // namespace

// The wrapped editor lays out and draws ordinary texts, long words, tabs and mixed lines exactly
// as JUCE's text editor did before its long-text changes, also after a character typed inside a
// long word and at a line's end.
TEST (EditorWrapLayout, TheWrappedEditorShowsTextsAsJucesTextEditorDid)
{
   #if JUCE_WINDOWS
    // The fingerprints were taken on Linux; Windows measures and draws text through GDI.
    GTEST_SKIP() << "the fingerprints are of the Linux build's text";
   #endif

    EditorRig rig;
    auto& e = *rig.editor;
    auto& wrapped = Access::wrappedEditor (e);
    click (Access::wrapButton (e));
    ASSERT_TRUE (wrapped.isVisible());

    for (const auto& t : texts)
    {
        SCOPED_TRACE (t.what);
        wrapped.setText (t.text, true);
        dispatchPendingMessages();
        ASSERT_EQ (rig.script(), t.text);

        Fingerprint shown;
        shown.add ((std::int64_t) layoutOf (wrapped));

        // Typed inside the text's longest word, and at the end of its first line.
        const auto middle = t.text.indexOf (longWord (60));
        wrapped.setCaretPosition (middle >= 0 ? middle + 30 : t.text.length() / 2);
        wrapped.insertTextAtCaret ("Q");
        shown.add ((std::int64_t) layoutOf (wrapped));

        wrapped.setCaretPosition (wrapped.getText().indexOfChar ('\n'));
        wrapped.insertTextAtCaret ("  z");
        shown.add ((std::int64_t) layoutOf (wrapped));

        EXPECT_EQ (shown.hash, t.layout);
    }
}

namespace
{
// A text editor set up as the editor's wrapped view, alone, at a width.
std::unique_ptr<juce::TextEditor> wrappedView (int width, const juce::String& text)
{
    auto view = std::make_unique<juce::TextEditor>();
    styleTextEditor (*view);
    view->setFont (codeFont (14.0f));
    view->setMultiLine (true, true);
    view->setReturnKeyStartsNewLine (true);
    view->setIndents (6, 4);
    view->setScrollBarThickness (9);
    view->setSize (width, 160);
    view->setText (text, false);
    return view;
}

juce::Viewport& viewportOf (juce::TextEditor& view)
{
    for (auto* child : view.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            return *viewport;

    throw std::logic_error ("a text editor without its viewport");
}

// Where the caret goes at a character, in the text rather than the view: where a view scrolled
// to depends on what was done in it before.
juce::Rectangle<int> caretInText (juce::TextEditor& view, int index)
{
    return view.getCaretRectangleForCharIndex (index) + viewportOf (view).getViewPosition();
}

// What a view shows scrolled to a character's line, to compare with another's: the pixels and
// the character under points spread over the view.
std::vector<std::int64_t> viewAt (juce::TextEditor& view, int index)
{
    view.setCaretPosition (index);
    viewportOf (view).setViewPosition (0, juce::jmax (0, caretInText (view, index).getY() - 50));
    std::vector<std::int64_t> shown { viewportOf (view).getViewPositionY() };
    addView (view, [&] (std::int64_t value) { shown.push_back (value); });
    return shown;
}

// The edited view shows what a view opened with its text shows: the same text, extent, caret
// at every character near the places and at every seventh elsewhere, and the same view around
// each of the places.
void expectShowsAsOpened (juce::TextEditor& edited, const std::vector<int>& places)
{
    const auto text = edited.getText();
    const auto length = text.length();
    const auto opened = wrappedView (edited.getWidth(), text);

    ASSERT_EQ (edited.getTotalNumChars(), length);
    EXPECT_EQ (edited.getTextWidth(), opened->getTextWidth());
    ASSERT_EQ (edited.getTextHeight(), opened->getTextHeight());

    const auto isNearAPlace = [&] (int i)
    {
        return std::any_of (places.begin(), places.end(), [i] (int place) { return std::abs (i - place) < 300; });
    };

    for (int i = 0; i <= length; ++i)
    {
        if (i % 7 == 0 || i == length || isNearAPlace (i))
        {
            ASSERT_EQ (caretInText (edited, i), caretInText (*opened, i)) << "character " << i;
        }
    }

    for (const auto place : places)
    {
        const auto caret = juce::jlimit (0, length, place);
        ASSERT_EQ (viewAt (edited, caret), viewAt (*opened, caret)) << "view around " << caret;
    }
}
} // namespace

namespace
{
// Long texts dense in words, each edited at a few places in a view of each width; a case each, so
// that the test program's shards share them.
struct DenseTextCase
{
    const char* name;
    int width;
    juce::String text;
};

std::vector<DenseTextCase> denseTextCases()
{
    const std::pair<const char*, juce::String> texts[] {
        { "Words", juce::String::repeatedString ("a ", 600) },         // a word and a blank, many to a row
        { "Tabs", juce::String::repeatedString ("\tb", 600) },         // tabs between one-letter words
        { "OneWord", juce::String::repeatedString ("+-", 600) },       // one word of many rows
        { "ShortWords", juce::String::repeatedString ("1,2, ", 240) + "end" },
        { "ShortLines", juce::String::repeatedString ("x = 1\n", 200) },
        { "CodeAndALongWord", juce::String::repeatedString ("gain = 0.25 * sin(ltime)  ", 30) + longWord (500) + " tail" },
    };

    std::vector<DenseTextCase> cases;
    for (const auto width : { 150, 401 })
        for (const auto& [name, text] : texts)
            cases.push_back ({ name, width, text });

    return cases;
}

class EditedDenseText : public ::testing::TestWithParam<DenseTextCase>
{
};
} // namespace

// After edits in long texts dense in words, and their undo, the wrapped editor lays the text out
// as when it opens with it.
TEST_P (EditedDenseText, ShowsAsTheSameTextOpened)
{
    const auto& text = GetParam().text;

    // Where the edits go, as fractions of the text.
    const double places[] { 0.0, 0.5, 0.9995, 1.0 };

    struct Edit
    {
        const char* what;
        int removed;        // characters selected from the place and typed over
        const char* typed;
    };

    const Edit edits[] {
        { "a letter", 0, "Q" },
        { "a line break", 0, "\n" },
        { "a letter removed", 1, "" },
        { "three characters typed over", 3, "zz" },
        { "a long word", 0, "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww" },
    };

    const auto view = wrappedView (GetParam().width, text);
    expectShowsAsOpened (*view, { 0 });

    for (const auto place : places)
    {
        const auto at = juce::roundToInt (place * text.length());

        for (const auto& edit : edits)
        {
            SCOPED_TRACE (juce::String (edit.what) + " at " + juce::String (at));

            const auto before = view->getText();
            view->setHighlightedRegion ({ at, juce::jmin (at + edit.removed, text.length()) });
            view->insertTextAtCaret (edit.typed);
            ASSERT_EQ (view->getText(), before.substring (0, at) + edit.typed
                                            + before.substring (juce::jmin (at + edit.removed, text.length())));
            expectShowsAsOpened (*view, { at, text.length() });

            view->undo();
            ASSERT_EQ (view->getText(), before);
            expectShowsAsOpened (*view, { at });
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EditorWrapLayout, EditedDenseText, ::testing::ValuesIn (denseTextCases()),
                          [] (const ::testing::TestParamInfo<DenseTextCase>& info)
                          { return std::string (info.param.name) + std::to_string (info.param.width); });

// A text opened whole is split into words, blanks and line breaks as the same text typed a few
// characters at a time, whose pieces are joined by the characters' own tests: with letters and
// blanks beyond ASCII (blanks on Windows, letters in the C library's locale on Linux), tabs, runs
// of blanks, lone line breaks of both kinds and CR LF.
TEST (EditorWrapLayout, AnOpenedTextIsSplitAsTheSameTextTyped)
{
    const auto text = juce::String::fromUTF8 ("x\xc2\xa0y caf\xc3\xa9\xe2\x80\x83na\xc3\xafve\t\tz  \xe3\x80\x80 w\xe3\x80\x80\xe3\x80\x80v"
                                              "\r\nline\rafter\n\n  \xe2\x80\x83 \xf0\x9f\x98\x80\xf0\x9f\x98\x80 end ")
                      + longWord (90) + juce::String::fromUTF8 ("\xc2\xa0") + longWord (40);
    const auto length = wrappedView (150, text)->getTotalNumChars();

    // Widths at which each of the words and blanks meets a row's end.
    for (int width = 60, pieceLength = 1; width < 240; width += 3, pieceLength = pieceLength % 7 + 1)
    {
        SCOPED_TRACE (juce::String (width) + " wide, typed " + juce::String (pieceLength) + " at a time");
        const auto opened = wrappedView (width, text);
        const auto typed = wrappedView (width, {});

        for (int i = 0; i < text.length();)
        {
            auto end = juce::jmin (text.length(), i + pieceLength);

            if (text[end - 1] == '\r' && text[end] == '\n')
                ++end; // a CR LF typed apart is two line breaks

            typed->insertTextAtCaret (text.substring (i, end));
            i = end;
        }

        ASSERT_EQ (typed->getText(), opened->getText());
        expectShowsAsOpened (*typed, { 0, length / 2, length });
    }
}

} // namespace partiva::test
