/*
 * Tests the help pages' text builders and the help window. RecordingPage captures the font and
 * colour of each inserted run. expectRuns then compares the runs produced by appendHelpText,
 * appendHelpCode and appendReferenceText with a list of expected runs, each of which is either
 * prose or a token type. Prose must use uiFont(15) in palette::text, and code must use
 * codeFont(14) in the tokeniser's default scheme colour for its type. The other tests build a
 * single page with makeHelpPage and addHelpTab, or the whole window with makeHelpWindow. They
 * check its tabs, colours, tutorial and reference text, scroll position and painted pixels.
 */
#include "ComponentTestSupport.h"

#include "editor/Fonts.h"
#include "editor/HelpPages.h"
#include "editor/Palette.h"
#include "editor/ScriptTokeniser.h"
#include "script/Builtins.h"
#include "support/PublishedScriptReference.h"

#include <vector>

namespace partiva::test
{
namespace
{

using Type = ScriptTokeniser::TokenType;

// One recorded insertTextAtCaret call.
struct PageRun
{
    juce::String text;
    juce::Font font;
    juce::Colour colour;
};

// A page that notes the font and colour each run is inserted with: the text editor gives
// exactly these to the inserted characters.
struct RecordingPage : juce::TextEditor
{
    // Multi-line with word wrap, so line breaks are kept as line breaks, the same as on a help
    // page.
    RecordingPage() { setMultiLine (true, true); }

    void insertTextAtCaret (const juce::String& text) override
    {
        // The font and colour are read before the base class inserts the text, so they are the
        // settings in effect for this run.
        runs.push_back ({ text, getFont(), findColour (juce::TextEditor::textColourId) });
        // The text is still inserted, so that getText can be compared with the input.
        juce::TextEditor::insertTextAtCaret (text);
    }

    std::vector<PageRun> runs;
};

juce::Colour schemeColour (int type)
{
    // A fresh tokeniser is built for each call; type must be a valid index into the scheme's
    // types.
    return ScriptTokeniser().getDefaultColourScheme().types[type].colour;
}

::testing::AssertionResult sameFont (const juce::Font& actual, const juce::Font& expected)
{
    // Only the typeface name, height and style flags are compared, and the height must match
    // exactly.
    if (actual.getTypefaceName() == expected.getTypefaceName() && actual.getHeight() == expected.getHeight()
        && actual.getStyleFlags() == expected.getStyleFlags())
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual.toString() << " instead of " << expected.toString();
}

// A value that is not a token type, used to mark a prose run.
constexpr int proseRun = -1;

// A run as it should be: prose, or code of a token type.
struct ExpectedRun
{
    juce::String text;
    // Either a token type or proseRun.
    int type;
};

// A text and the runs it should append.
struct RunsCase
{
    const char* name;
    juce::String text;
    std::vector<ExpectedRun> runs;
};

void expectRuns (const std::vector<PageRun>& runs, const std::vector<ExpectedRun>& expected)
{
    // The sizes must match before any run is indexed; this ASSERT ends the helper and skips the
    // per-run checks when they differ.
    ASSERT_EQ (runs.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Names the run's index and its expected text in the failure trace.
        SCOPED_TRACE ("run " + juce::String ((int) i) + ": '" + expected[i].text + "'");
        const auto& run = runs[i];
        EXPECT_EQ (run.text, expected[i].text);

        if (expected[i].type == proseRun)
        {
            EXPECT_TRUE (sameFont (run.font, uiFont (15.0f)));
            EXPECT_EQ (run.colour.getARGB(), palette::text.getARGB());
        }
        else
        {
            EXPECT_TRUE (sameFont (run.font, codeFont (14.0f)));
            EXPECT_EQ (run.colour.getARGB(), schemeColour (expected[i].type).getARGB());
        }
    }
}

TEST (HelpPages, ProseIsOneRunInTheInterfaceFont)
{
    RecordingPage page;
    // A large code font and an error colour are set on the page, so the check passes only if
    // appendHelpText sets its own font and colour rather than inheriting the page's.
    page.setFont (codeFont (30.0f));
    page.setColour (juce::TextEditor::textColourId, palette::error);

    appendHelpText (page, "Use ** for exponentiation.\n");
    expectRuns (page.runs, { { "Use ** for exponentiation.\n", proseRun } });
}

TEST (HelpPages, CodeIsColouredTokenByToken)
{
    // In the first case, "\n    return" is a single keyword run: the line break and the indent
    // travel with the keyword.
    const std::vector<RunsCase> cases {
        // White space travels with the token after it; a text that ends in a line break ends
        // with an empty line, read as one empty end token.
        { "a function", "def pan(index):\n    return 0.5  # centre\n",
          { { "def", Type::keywordToken }, { " pan", Type::nameToken }, { "(", Type::punctuationToken },
            { "index", Type::nameToken }, { ")", Type::punctuationToken }, { ":", Type::punctuationToken },
            { "\n    return", Type::keywordToken }, { " 0.5", Type::numberToken },
            { "  # centre\n", Type::commentToken }, { "", Type::textToken } } },
        { "trailing blank lines are kept", "x\n\n", { { "x", Type::textToken }, { "\n\n", Type::textToken } } },
    };

    for (const auto& codeCase : cases)
    {
        SCOPED_TRACE (codeCase.name);
        RecordingPage page;
        appendHelpCode (page, codeCase.text);
        expectRuns (page.runs, codeCase.runs);
        // The runs must put the input back together exactly, with no characters added or dropped.
        EXPECT_EQ (page.getText(), codeCase.text);
    }
}

TEST (HelpPages, ReferenceLinesSplitAtTheirFirstFourSpaces)
{
    // Every line gets a "\n" even when the input has none ("a   b" becomes "a   b\n"), and input
    // that ends in a line break gains one more empty line. At the split, the term is tokenised and
    // two of the four spaces begin the prose run, so "pi    one    two" gives "pi" and then "  one
    // two\n".
    const std::vector<RunsCase> cases {
        { "a line without four spaces is one prose run; the final line break adds an empty line", "CONSTANTS\n",
          { { "CONSTANTS\n", proseRun }, { "\n", proseRun } } },
        { "an empty line is a prose line break", "\n", { { "\n", proseRun }, { "\n", proseRun } } },
        { "three spaces do not split", "a   b", { { "a   b\n", proseRun } } },
        { "only the first run of four spaces splits, and shows as two", "pi    one    two",
          { { "pi", Type::nameToken }, { "  one    two\n", proseRun } } },
        { "a fifth space stays with the prose", "e     x", { { "e", Type::nameToken }, { "   x\n", proseRun } } },
        { "a signature is tokenised", "rand(low, high)    Scales it.",
          { { "rand", Type::nameToken }, { "(", Type::punctuationToken }, { "low", Type::textToken },
            { ",", Type::punctuationToken }, { " high", Type::textToken }, { ")", Type::punctuationToken },
            { "  Scales it.\n", proseRun } } },
        { "carriage returns end lines too", "x\r\ny", { { "x\n", proseRun }, { "y\n", proseRun } } },
    };

    for (const auto& referenceCase : cases)
    {
        SCOPED_TRACE (referenceCase.name);
        RecordingPage page;
        appendReferenceText (page, referenceCase.text);
        expectRuns (page.runs, referenceCase.runs);
    }
}

TEST (HelpPages, NewPageIsAnEditableWrappingStyledEditor)
{
    std::unique_ptr<juce::TextEditor> page;
    // makeHelpPage fills the unique_ptr that is passed to it.
    makeHelpPage (page);
    ASSERT_NE (page, nullptr);

    EXPECT_TRUE (page->isMultiLine());
    EXPECT_TRUE (page->areScrollbarsShown());
    EXPECT_FALSE (page->isReadOnly());
    EXPECT_EQ (page->getLeftIndent(), 18);
    EXPECT_EQ (page->getTopIndent(), 15);
    EXPECT_TRUE (page->getName().isEmpty());

    const std::pair<int, juce::Colour> colours[] {
        { juce::TextEditor::backgroundColourId, palette::background },
        { juce::TextEditor::textColourId, palette::text },
        { juce::TextEditor::highlightColourId, palette::secondaryAccent.withAlpha (0.25f) },
        { juce::TextEditor::highlightedTextColourId, palette::text },
        { juce::TextEditor::outlineColourId, palette::background },
        { juce::TextEditor::focusedOutlineColourId, palette::background },
    };

    // Each colour must be set on the page itself, not merely found through the look and feel.
    for (const auto& [id, colour] : colours)
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE (page->isColourSpecified (id));
        EXPECT_EQ (page->findColour (id).getARGB(), colour.getARGB());
    }

    // Long proseRun wraps at the page's width instead of running off to the side.
    page->setSize (300, 200);
    // A tutorial paragraph is used as a long text, to test wrapping at a width of 300.
    appendHelpText (*page, juce::String (helpTutorials[1].firstParagraph));
    EXPECT_LE (page->getTextWidth(), 300);
}

TEST (HelpPages, AddedTabHoldsTheFinishedPage)
{
    juce::TabbedComponent tabs (juce::TabbedButtonBar::TabsAtTop);
    std::unique_ptr<juce::TextEditor> page;
    makeHelpPage (page);
    appendHelpText (*page, "Some words.");
    // The raw pointer is kept before ownership passes to the tab.
    auto* const added = page.get();

    addHelpTab (tabs, "Words", page);

    // addHelpTab takes the page out of the unique_ptr, and the tab shows the same object.
    EXPECT_EQ (page, nullptr);
    ASSERT_EQ (tabs.getNumTabs(), 1);
    EXPECT_EQ (tabs.getTabContentComponent (0), added);
    EXPECT_EQ (tabs.getTabBackgroundColour (0).getARGB(), palette::control.getARGB());
    // Unlike a new page from makeHelpPage, the finished page is read-only with its caret at the
    // start.
    EXPECT_TRUE (added->isReadOnly());
    EXPECT_EQ (added->getCaretPosition(), 0);
}

juce::TextEditor& pageOf (juce::TabbedComponent& tabs, int index)
{
    // Each tab's content is expected to be a TextEditor.
    auto* const page = dynamic_cast<juce::TextEditor*> (tabs.getTabContentComponent (index));
    EXPECT_NE (page, nullptr);
    return *page;
}

TEST (HelpWindow, HasSixTabsAndOpensOnBasics)
{
    const auto window = makeHelpWindow();

    EXPECT_EQ (window->getTabNames(), juce::StringArray ({ "Basics", "Parameters", "Math", "Conditions", "Random", "Reference" }));
    EXPECT_EQ (window->getCurrentTabIndex(), 0);
    EXPECT_EQ (window->getCurrentTabName(), "Basics");
    EXPECT_EQ (window->getWidth(), 590);
    EXPECT_EQ (window->getHeight(), 388);
    EXPECT_EQ (window->getTabBarDepth(), 31);
    EXPECT_EQ (window->getOrientation(), juce::TabbedButtonBar::TabsAtTop);

    EXPECT_EQ (window->findColour (juce::TabbedComponent::backgroundColourId).getARGB(), palette::background.getARGB());
    EXPECT_EQ (window->findColour (juce::TabbedComponent::outlineColourId).getARGB(), palette::outline.getARGB());
    auto& bar = window->getTabbedButtonBar();
    EXPECT_EQ (bar.findColour (juce::TabbedButtonBar::tabTextColourId).getARGB(), palette::mutedText.getARGB());
    EXPECT_EQ (bar.findColour (juce::TabbedButtonBar::frontTextColourId).getARGB(), palette::text.getARGB());

    for (int i = 0; i < window->getNumTabs(); ++i)
    {
        SCOPED_TRACE (window->getTabNames()[i]);
        EXPECT_EQ (window->getTabBackgroundColour (i).getARGB(), palette::control.getARGB());
        auto& page = pageOf (*window, i);
        EXPECT_TRUE (page.isReadOnly());
        EXPECT_EQ (page.getCaretPosition(), 0);
        EXPECT_EQ (page.getLeftIndent(), 18);
    }
}

TEST (HelpWindow, TutorialPagesHoldParagraphExampleParagraph)
{
    const auto window = makeHelpWindow();
    // The count is asserted before helpTutorials is indexed from 0 to 4; the five tutorial tabs
    // come first, and Reference is index 5.
    ASSERT_EQ (helpTutorials.size(), 5u);

    for (int i = 0; i < 5; ++i)
    {
        const auto& tutorial = helpTutorials[(size_t) i];
        SCOPED_TRACE (tutorial.tabName);
        // The example ends in "\n\n", so the second paragraph follows a blank line; because the
        // second paragraph has no trailing "\n", the page ends on its last word.
        const auto expected = juce::String (tutorial.firstParagraph) + "\n\n" + tutorial.example + tutorial.secondParagraph;
        EXPECT_EQ (pageOf (*window, i).getText(), expected);
        EXPECT_TRUE (juce::String (tutorial.example).endsWith ("\n\n"));
        EXPECT_FALSE (juce::String (tutorial.secondParagraph).endsWithChar ('\n'));
    }
}

TEST (HelpWindow, TutorialTextsStandAsWritten)
{
    // These texts are pinned word for word, so any change to them must be made here as well.
    EXPECT_STREQ (helpTutorials[0].firstParagraph,
                  "Set the layer count and define functions for the controls you want to generate. Use spaces to "
                  "indent the body and return a value. # starts a comment.");
    EXPECT_STREQ (helpTutorials[0].example,
                  "layers = 6\nspread = 0.8\n\ndef pan(index):\n    return spread * (2 * index / layers - 1)\n\n");
    EXPECT_STREQ (helpTutorials[1].example,
                  "layers = 4   # 1 to 40, set on Apply or reseed\n# Per layer\ndef pitch(index):\n"
                  "    return 12 * log2(index)   # -48 to +48 semitones\n\ndef morph(ltime):\n"
                  "    return 0.25   # 0 is waveform A, 1 is B\n\n# Per note\ndef output(gtime):\n"
                  "    return 0.7    # 0 to 1\n\n");
    EXPECT_STREQ (helpTutorials[2].example,
                  "def pitch(ltime, index):\n    return 0.1 * sin(tau * ltime) * index\n\n# Operators\n"
                  "+  -  *  /  //  %  **\n# Constants\npi  tau  e\n\n");
    EXPECT_STREQ (helpTutorials[3].example,
                  "def release(ltime, index):\n    if index == 1:\n        return 0.25\n    elif index <= 4:\n"
                  "        return 0.4 + index * 0.08\n    else:\n        return 0.9\n\n");
    EXPECT_STREQ (helpTutorials[4].example,
                  "seed(12345)\nlayers = round(rand(4, 8))\n\ndef pitch(index):\n"
                  "    return rand(-0.12, 0.12) * (index - 1)\n\ndef pan(index):\n    return rand(-0.5, 0.5)\n\n");
    EXPECT_STREQ (helpTutorials[4].secondParagraph,
                  "rand() gives a value from 0 to 1. rand(low, high) sets the range. Each call site and layer gets a "
                  "repeatable value for the same seed. Seeds are integers from 0 to 4,294,967,295.");
}

TEST (HelpWindow, ReferencePageShowsEveryLineWithTwoSpacesAndEndsEmpty)
{
    const auto window = makeHelpWindow();
    // Tab 5 is the Reference page.
    const auto text = pageOf (*window, 5).getText();

    // The reference as published, each term two spaces before its description.
    juce::String expected;

    // An entry with a null description puts its term alone on a line.
    for (const auto& line : publishedReferenceIntroduction)
        expected << line.term << (line.description != nullptr ? juce::String ("  ") + line.description : juce::String()) << "\n";

    for (const auto& row : publishedBuiltins)
        expected << row.signature << "  " << row.help << "\n";

    expected << "\n"; // and ends with an empty line

    EXPECT_EQ (text, expected);
    // Spot checks of the start, a middle row and the end, which stay readable when the full
    // comparison above fails.
    EXPECT_TRUE (text.startsWith ("CONSTANTS\n\npi  The ratio of a circle's circumference to its diameter.\n"));
    EXPECT_TRUE (text.contains ("\nrand(low, high)  Scales that repeatable random value to the given range.\n"));
    EXPECT_TRUE (text.contains ("\nabs(x)  Returns the absolute value of x.\n"));
    EXPECT_TRUE (text.endsWith ("trunc(x)  Drops the fractional part of x.\n\n"));
}

// How far a page is scrolled down: its text sits in the page's one viewport.
int scrolledDown (juce::TextEditor& page)
{
    // Uses the first Viewport among the page's children, and returns -1 with a recorded failure
    // when there is none.
    for (auto* child : page.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            return viewport->getViewPositionY();

    ADD_FAILURE() << "the page holds no viewport";
    return -1;
}

// Every page opens at its top, though it was written before it was added to the window: the
// first lines ("CONSTANTS" on the Reference page) show. A new page has the size the window
// gives it, so that it is written at its real width; and the view still follows the caret
// once the page is in its tab.
TEST (HelpWindow, EveryPageOpensAtItsTop)
{
    const auto window = makeHelpWindow();
    std::unique_ptr<juce::TextEditor> newPage;
    // A fresh page, used only as the measure of the size a new page gets.
    makeHelpPage (newPage);

    for (int i = 0; i < window->getNumTabs(); ++i)
    {
        SCOPED_TRACE (window->getTabNames()[i]);
        window->setCurrentTabIndex (i);
        auto& page = pageOf (*window, i);
        EXPECT_EQ (page.getBounds().getWidth(), newPage->getWidth());
        EXPECT_EQ (page.getBounds().getHeight(), newPage->getHeight());
        EXPECT_EQ (scrolledDown (page), 0);
        EXPECT_EQ (page.getCaretPosition(), 0);
    }

    auto& reference = pageOf (*window, 5);
    reference.moveCaretToEnd();
    // Once the caret is at the end, the view must be within 20 pixels of its furthest scroll,
    // which is the text height minus the page height.
    EXPECT_GT (scrolledDown (reference), reference.getTextHeight() - reference.getHeight() - 20);
    reference.moveCaretToTop (false);
    // Moving the caret back to the top must scroll to within 16 pixels of the top.
    EXPECT_LT (scrolledDown (reference), 16);
}

// The pages are really painted in their runs' colours: the text editor's own rendering of a
// tutorial page holds the keyword, name, number and comment colours.
TEST (HelpWindow, PagesArePaintedInTheirRunsColours)
{
    const auto window = makeHelpWindow();
    window->setCurrentTabIndex (1);
    // Tab 1 (Parameters) is showing; its example holds keywords, names, numbers and comments.
    const auto image = paintToImage (*window);
    saveScreenshot (image, "HelpWindowParameters");

    for (const int type : { Type::textToken, Type::keywordToken, Type::nameToken, Type::numberToken, Type::commentToken })
    {
        SCOPED_TRACE (type);
        // anyPixelIs must find each scheme colour somewhere in the rendered image.
        EXPECT_TRUE (anyPixelIs (image, schemeColour (type), 3));
    }

    // The Basics screenshot is only saved for viewing; nothing about it is checked.
    window->setCurrentTabIndex (0);
    saveScreenshot (paintToImage (*window), "HelpWindowBasics");
}

} // namespace
} // namespace partiva::test
