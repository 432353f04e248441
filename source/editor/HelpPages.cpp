/*
 * Builds the help window: a tabbed component with one read-only page per tutorial and a Reference
 * page. makeHelpPage creates and sizes a page, appendHelpText and appendHelpCode add runs at the
 * caret (prose in the interface font, code coloured token by token), and addHelpTab finishes the
 * page and moves it into the tabs. The order matters: while text is added the view does not follow
 * the caret, and only addHelpTab puts the caret back at the start, makes the page read-only and
 * lets the view follow it again.
 */
#include "HelpPages.h"

#include "Fonts.h"
#include "Palette.h"
#include "PanelStyle.h"
#include "ScriptTokeniser.h"

#include "script/Builtins.h"

namespace partiva
{
namespace
{
// A page fills the window less the tab bar and outline: 590 - 2 * 1 = 588 pixels wide and 388 - 31
// - 1 = 356 tall.
constexpr int windowWidth = 590;
constexpr int windowHeight = 388;
constexpr int tabBarDepth = 31;
constexpr int tabsOutline = 1; // the tabbed component's own outline, drawn round the page but above it
constexpr int pageLeftIndent = 18;
constexpr int pageTopIndent = 15;
constexpr float proseFontHeight = 15.0f;
constexpr float codeFontHeight = 14.0f;

// The reference text separates a signature from its description by 4 spaces; the page shows 2.
const juce::String referenceSeparator ("    ");
const juce::String referenceGap ("  ");

// Each tutorial gives prose, then its example as coloured code, then more prose, all on one page.
void addTutorialTab (juce::TabbedComponent& tabs, const HelpTutorial& tutorial)
{
    std::unique_ptr<juce::TextEditor> page;
    makeHelpPage (page);
    // The two newlines leave a blank line between the first paragraph and the example.
    appendHelpText (*page, juce::String (tutorial.firstParagraph) + "\n\n");
    appendHelpCode (*page, tutorial.example);
    appendHelpText (*page, tutorial.secondParagraph);
    addHelpTab (tabs, tutorial.tabName, page);
}
} // namespace

// The examples end with an empty line, so each second paragraph starts apart from the code.
const std::array<HelpTutorial, 5> helpTutorials { {
    { "Basics",
      "Set the layer count and define functions for the controls you want to generate. Use spaces to indent the "
      "body and return a value. # starts a comment.",
      "layers = 6\n"
      "spread = 0.8\n"
      "\n"
      "def pan(index):\n"
      "    return spread * (2 * index / layers - 1)\n"
      "\n",
      "Top-level variables are available inside every formula. layers is the active layer count. Click Apply or "
      "press Ctrl or Cmd + Enter. Detach leaves the values from the start of the note on the knobs." },

    { "Parameters",
      "List only the inputs a formula needs. ltime is seconds since note-on, including release. gtime is seconds of "
      "rendered audio since the synth started or reset. pitch is the incoming MIDI note number including pitch "
      "bend. index starts at 1 for each layer.",
      "layers = 4   # 1 to 40, set on Apply or reseed\n"
      "# Per layer\n"
      "def pitch(index):\n"
      "    return 12 * log2(index)   # -48 to +48 semitones\n"
      "\n"
      "def morph(ltime):\n"
      "    return 0.25   # 0 is waveform A, 1 is B\n"
      "\n"
      "# Per note\n"
      "def output(gtime):\n"
      "    return 0.7    # 0 to 1\n"
      "\n",
      "Gain and sustain run from 0 to 1. Pan runs from -1 (left) to 1 (right). Attack and decay run from 0.001 to 10 "
      "seconds, and release runs from 0.001 to 20 seconds. A pitch offset of 0.01 is one cent. Apply previews "
      "formulas at MIDI note 60 with both clocks at zero." },

    { "Math",
      "Call math functions directly. Angles are in radians.",
      "def pitch(ltime, index):\n"
      "    return 0.1 * sin(tau * ltime) * index\n"
      "\n"
      "# Operators\n"
      "+  -  *  /  //  %  **\n"
      "# Constants\n"
      "pi  tau  e\n"
      "\n",
      "Use ** for exponentiation. The Reference tab lists the available functions." },

    { "Conditions",
      "Use if, elif, and else to return different values. Every possible path needs a return.",
      "def release(ltime, index):\n"
      "    if index == 1:\n"
      "        return 0.25\n"
      "    elif index <= 4:\n"
      "        return 0.4 + index * 0.08\n"
      "    else:\n"
      "        return 0.9\n"
      "\n",
      "Compare values with ==, !=, <, <=, >, and >=. Use and, or, and not to combine conditions." },

    { "Random",
      "Put seed(integer) first to keep a patch repeatable. Otherwise Apply picks a fresh seed. Enter a seed to "
      "repeat that variation.",
      "seed(12345)\n"
      "layers = round(rand(4, 8))\n"
      "\n"
      "def pitch(index):\n"
      "    return rand(-0.12, 0.12) * (index - 1)\n"
      "\n"
      "def pan(index):\n"
      "    return rand(-0.5, 0.5)\n"
      "\n",
      "rand() gives a value from 0 to 1. rand(low, high) sets the range. Each call site and layer gets a repeatable "
      "value for the same seed. Seeds are integers from 0 to 4,294,967,295." },
} };

// The caller keeps ownership of the page through this pointer until addHelpTab releases it.
void makeHelpPage (std::unique_ptr<juce::TextEditor>& page)
{
    page = std::make_unique<juce::TextEditor>();
    // Multi-line with word wrapping, so prose reflows to the page width set below.
    page->setMultiLine (true, true);
    page->setScrollbarsShown (true);
    page->setIndents (pageLeftIndent, pageTopIndent);
    styleTextEditor (*page);

    // The page is written before it is added to the window: at the size the window gives it
    // (laid out at its real width, not wrapped at no width at all, which also moved its view)
    // and with its view left at the top while the caret runs down the text.
    page->setSize (windowWidth - 2 * tabsOutline, windowHeight - tabBarDepth - tabsOutline);
    page->setScrollToShowCursor (false);
}

void appendHelpText (juce::TextEditor& page, const juce::String& text)
{
    // The page gives its current font and colour to newly inserted text only, so every run
    // keeps its own.
    page.setFont (uiFont (proseFontHeight));
    // Reset on every call, since a code run before it leaves the colour of its last token.
    page.setColour (juce::TextEditor::textColourId, palette::text);
    page.insertTextAtCaret (text);
}

void appendHelpCode (juce::TextEditor& page, const juce::String& text)
{
    // The tokeniser's default scheme maps each token type it returns to the colour used in the
    // script editor.
    ScriptTokeniser tokeniser;
    const auto scheme = tokeniser.getDefaultColourScheme();

    juce::CodeDocument document;
    document.setNewLineCharacters ("\n");
    document.replaceAllContent (text);

    page.setFont (codeFont (codeFontHeight));
    juce::CodeDocument::Iterator source (document);

    // Every token becomes its own run in its type's colour, so the page receives the code's text
    // unchanged, only coloured.
    while (! source.isEOF())
    {
        const juce::CodeDocument::Position start (document, source.getPosition());
        const int type = tokeniser.readNextToken (source);
        const juce::CodeDocument::Position end (document, source.getPosition());

        page.setColour (juce::TextEditor::textColourId, scheme.types[type].colour);
        page.insertTextAtCaret (document.getTextBetween (start, end));
    }
}

void appendReferenceText (juce::TextEditor& page, const juce::String& referenceText)
{
    // A line without the separator (a heading or a blank line) goes in whole as prose.
    for (const auto& line : juce::StringArray::fromLines (referenceText))
    {
        const int separator = line.indexOf (referenceSeparator);

        if (separator < 0)
        {
            appendHelpText (page, line + "\n");
            continue;
        }

        // Only the first run of 4 spaces splits the line: "sin(x)    sine of x" gives "sin(x)" as
        // code and "  sine of x" as prose.
        appendHelpCode (page, line.substring (0, separator));
        appendHelpText (page, referenceGap + line.substring (separator + referenceSeparator.length()) + "\n");
    }
}

void addHelpTab (juce::TabbedComponent& tabs, const juce::String& tabName, std::unique_ptr<juce::TextEditor>& page)
{
    // The page then opens at its top, not at the end where the last run was inserted.
    page->setCaretPosition (0);
    page->setReadOnly (true);

    // From now on the keys move the caret through the page, and the view follows it.
    page->setScrollToShowCursor (true);
    // release hands the page to the tabbed component, which deletes it when no longer needed; the
    // caller's pointer is null afterwards, and index -1 adds the tab last.
    tabs.addTab (tabName, palette::control, page.release(), true, -1);
}

std::unique_ptr<juce::TabbedComponent> makeHelpWindow()
{
    auto tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabs->setSize (windowWidth, windowHeight);
    tabs->setTabBarDepth (tabBarDepth);
    tabs->setColour (juce::TabbedComponent::backgroundColourId, palette::background);
    tabs->setColour (juce::TabbedComponent::outlineColourId, palette::outline);
    tabs->getTabbedButtonBar().setColour (juce::TabbedButtonBar::tabTextColourId, palette::mutedText);
    tabs->getTabbedButtonBar().setColour (juce::TabbedButtonBar::frontTextColourId, palette::text);

    // Tutorials are added in array order before Reference, so "Basics" is the first tab.
    for (const auto& tutorial : helpTutorials)
        addTutorialTab (*tabs, tutorial);

    std::unique_ptr<juce::TextEditor> reference;
    makeHelpPage (reference);
    appendReferenceText (*reference, juce::String (scriptReferenceText()));
    addHelpTab (*tabs, "Reference", reference);

    return tabs;
}

} // namespace partiva
