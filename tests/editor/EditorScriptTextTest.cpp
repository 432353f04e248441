#include "EditorTestRig.h"

#include "processor/FactoryPresets.h"
#include "processor/StateXml.h"

#include <functional>

namespace partiva::test
{
namespace
{
const juce::String longScriptStatus = "A script longer than 1 MiB is not kept with the session or in presets.";
const juce::String keptScript = "layers = 3\n";
constexpr int glassBellsId = 3; // the preset box's item

// A paste that takes the script past what the processor keeps as its draft, in many lines.
juce::String pastTheDraftLimit()
{
    const juce::String line ("# a pasted line of comment, long enough to fill a row of the editor\n");
    return juce::String::repeatedString (line, (int) (maxScriptTextBytes / line.length()) + 2);
}

void typeInto (juce::Component& editor, const juce::String& text)
{
    for (auto character : text)
        editor.keyPressed (juce::KeyPress (character, {}, character));

    dispatchPendingMessages();
}

juce::Component& shownScriptEditor (Editor& e)
{
    auto& wrapped = Access::wrappedEditor (e);
    return wrapped.isVisible() ? static_cast<juce::Component&> (wrapped) : Access::codeEditor (e);
}

// "Glass Bells" chosen in the preset box.
void loadGlassBells (EditorRig& rig)
{
    Access::presetBox (*rig.editor).setSelectedId (glassBellsId, juce::sendNotificationSync);
    dispatchPendingMessages();
}

juce::MemoryBlock hostStateWithDraft (const juce::String& draft)
{
    Processor other;
    other.setDraftText (draft);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    return state;
}

// A state the host restores, which the editor's next tick shows.
void restoreHostState (EditorRig& rig, const juce::MemoryBlock& state)
{
    rig.processor->setStateInformation (state.getData(), (int) state.getSize());
    rig.tick();
}

// An editor whose script went past the draft limit with a paste, in the code editor or the
// wrapped one, and on which something was typed after it.
struct LongScriptRig : EditorRig
{
    explicit LongScriptRig (bool wrap)
    {
        apply (keptScript); // three layers, so that there are layer rows to click
        dispatchPendingMessages();

        Access::codeEditor (*editor).moveCaretToEnd (false);

        if (wrap)
        {
            click (Access::wrapButton (*editor));
            Access::wrappedEditor (*editor).moveCaretToEnd();
        }

        // What a paste inserts, without the system clipboard, which another program may own.
        auto& shown = shownScriptEditor (*editor);

        if (wrap)
            Access::wrappedEditor (*editor).insertTextAtCaret (pasted);
        else
            Access::codeEditor (*editor).insertTextAtCaret (pasted);

        dispatchPendingMessages();
        EXPECT_EQ (script(), keptScript + pasted);

        // What is typed next is an undo step of its own, as after a paste in the code editor
        // (Return begins one in the wrapped editor).
        Access::scriptDocument (*editor).newTransaction();
        EXPECT_TRUE (shown.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        typeInto (shown, typed);
    }

    const juce::String pasted = pastTheDraftLimit();
    const juce::String typed = "# typed";
    const juce::String typedScript = keptScript + pasted + "\n" + typed;
};
} // namespace

// The processor keeps no draft past the limit. What was pasted and typed stays in the editor
// through every refresh, with its undo history, the status line says why the session does not
// keep it, and the draft is kept again once an edit brings the text under the limit.
TEST (EditorScriptText, TypingPastTheDraftLimitSurvivesRefreshes)
{
    const struct
    {
        const char* what;
        std::function<void (Editor&)> refresh;
    } refreshes[] = {
        { "a waveform edit", [] (Editor& e) { click (Access::smoothButton (e)); e.timerCallback(); } },
        { "a new seed", [] (Editor& e) {
              Access::seedEditor (e).setText ("77", false);
              Access::seedEditor (e).onReturnKey();
          } },
        { "a click on a layer row", [] (Editor& e) { Access::selectLayer (e, 2); } },
        { "detaching the script", [] (Editor& e) { click (Access::detachButton (e)); } },
    };

    for (const auto wrap : { false, true })
    {
        SCOPED_TRACE (wrap ? "wrapped editor" : "code editor");
        LongScriptRig rig (wrap);
        auto& e = *rig.editor;
        const auto& typedScript = rig.typedScript;

        ASSERT_EQ (rig.script(), typedScript);
        EXPECT_EQ (rig.status(), longScriptStatus);
        EXPECT_EQ (rig.statusColour(), palette::error);
        // The session goes on keeping the last draft that fitted.
        EXPECT_EQ (rig.processor->getDraftText(), keptScript);

        for (const auto& r : refreshes)
        {
            SCOPED_TRACE (r.what);
            r.refresh (e);
            EXPECT_EQ (Access::seenStateVersion (e), rig.processor->stateVersion.load());
            EXPECT_EQ (rig.script(), typedScript);

            if (wrap)
            {
                EXPECT_EQ (Access::wrappedEditor (e).getText(), typedScript);
            }
        }

        // Undo takes back what was typed, then the paste.
        auto& shown = shownScriptEditor (e);
        const auto undo = [&]
        {
            EXPECT_TRUE (wrap ? Access::wrappedEditor (e).undo() : Access::codeEditor (e).undo());
            dispatchPendingMessages();
        };

        undo();
        EXPECT_EQ (rig.script(), keptScript + rig.pasted);
        undo();
        EXPECT_EQ (rig.script(), keptScript);

        // Under the limit again, the draft is kept again and the status line no longer warns.
        typeInto (shown, "x");
        EXPECT_EQ (rig.script(), keptScript + "x");
        EXPECT_EQ (rig.processor->getDraftText(), keptScript + "x");
        EXPECT_NE (rig.status(), longScriptStatus);
    }
}

// A preset or a state brings a draft of its own, which replaces a text too long to keep, even
// when it is the draft the processor kept before the paste.
TEST (EditorScriptText, ADraftThatArrivesReplacesATextTooLongToKeep)
{
    const struct
    {
        const char* what;
        std::function<void (EditorRig&)> load;
        juce::String draft;
    } loads[] = {
        { "a factory preset", loadGlassBells, juce::String (factoryPresets()[(size_t) glassBellsId - 1].scriptText) },
        { "a host state with the draft kept before",
          [] (EditorRig& rig) { restoreHostState (rig, hostStateWithDraft (keptScript)); }, keptScript },
    };

    for (const auto& l : loads)
    {
        SCOPED_TRACE (l.what);
        LongScriptRig rig (false);
        ASSERT_EQ (rig.status(), longScriptStatus);

        l.load (rig);
        EXPECT_EQ (rig.script(), l.draft);
        EXPECT_NE (rig.status(), longScriptStatus);

        // The document is the processor's draft again: typing reaches it.
        typeInto (Access::codeEditor (*rig.editor), "#");
        EXPECT_EQ (rig.processor->getDraftText(), rig.script());
    }
}

// A text that replaces the script whole shows from its first line and column in both editors,
// as a new editor shows it, whatever the text before had scrolled to; also once the view returns
// from wrap mode or code-only mode.
TEST (EditorScriptText, AReplacedScriptShowsFromItsStart)
{
    // A line typed wider than the editor, the caret at its end.
    const auto longLine = "x = 1 # " + juce::String::repeatedString ("a comment far wider than the editor ", 12);
    const auto manyLines = juce::String::repeatedString ("y = 2 # one of many lines of a script\n", 300);
    const auto restoredState = hostStateWithDraft ("z = 3\n" + longLine.substring (0, 40) + "\n");

    const auto restoreState = [&restoredState] (EditorRig& rig) { restoreHostState (rig, restoredState); };
    const auto toLineEnd = [] (Editor& e) { Access::codeEditor (e).moveCaretToEnd (false); };

    const struct
    {
        const char* what;
        juce::String before;
        std::function<void (Editor&)> scroll; // away from the start, before the load
        std::function<void (EditorRig&)> load;
        std::function<void (Editor&)> after;  // once loaded
        bool wrapped;                         // the editor shown at the end
    } cases[] = {
        { "the code editor scrolled sideways", longLine, toLineEnd, loadGlassBells, [] (Editor&) {}, false },
        { "the wrapped editor scrolled down", manyLines, [] (Editor& e) {
              click (Access::wrapButton (e));
              Access::wrappedEditor (e).moveCaretToEnd();
          }, loadGlassBells, [] (Editor&) {}, true },
        { "a load in wrap mode, then back to the code editor", longLine, [toLineEnd] (Editor& e) {
              toLineEnd (e);
              click (Access::wrapButton (e));
          }, loadGlassBells, [] (Editor& e) { click (Access::wrapButton (e)); }, false },
        { "a state in code-only mode, then back to the full editor", longLine, [toLineEnd] (Editor& e) {
              toLineEnd (e);
              click (Access::codeViewButton (e));
          }, restoreState, [] (Editor& e) { click (Access::codeViewButton (e)); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorRig rig;
        auto& e = *rig.editor;
        rig.setScript (c.before);
        c.scroll (e);
        dispatchPendingMessages();
        c.load (rig);
        dispatchPendingMessages();
        c.after (e);
        dispatchPendingMessages();

        // A new editor on the same patch, never scrolled: its caret goes to the start before it
        // shows the text wrapped.
        juce::MemoryBlock state;
        rig.processor->getStateInformation (state);
        Processor sameProcessor;
        sameProcessor.setStateInformation (state.getData(), (int) state.getSize());
        sameProcessor.setWrapCode (false);
        Editor fresh (sameProcessor);
        Access::codeEditor (fresh).moveCaretToTop (false);

        if (c.wrapped)
            click (Access::wrapButton (fresh));

        dispatchPendingMessages();
        ASSERT_EQ (rig.script(), Access::scriptDocument (fresh).getAllContent());

        auto& shown = shownScriptEditor (e);
        auto& expected = shownScriptEditor (fresh);
        ASSERT_EQ (&shown == &Access::wrappedEditor (e), c.wrapped);
        ASSERT_EQ (shown.getBounds(), expected.getBounds());

        const auto image = paintToImage (shown);
        EXPECT_TRUE (sameImages (image, paintToImage (expected)));
        saveScreenshot (image, "replaced-script-" + juce::String (c.what).replaceCharacter (' ', '-').removeCharacters (","));
    }
}

} // namespace partiva::test
