/*
 * Tests the editor's script commands: Apply, Detach, the seed field, the switch between the code
 * editor and the wrapped text editor, and keyboard shortcuts. Each test drives an EditorRig's
 * editor by clicks, key presses or direct calls to component callbacks, then checks the status
 * text and colour, which sliders are locked, and what the processor holds. The status label's
 * tooltip repeats its text, and a failing script must leave the processor's patch unchanged apart
 * from the draft. Some cases share one rig with a window and reset it between cases.
 */
#include "EditorTestRig.h"

#include "processor/PatchStateTestHelpers.h"

namespace partiva::test
{
namespace
{
// A gain formula of 0.5 / index; layer 1 gets 0.5 / 1 = 0.5, as the checks below expect.
const juce::String gainScript = "def gain(index):\n    return 0.5 / index\n";

// Types a seed into the field and presses Return in it.
void enterSeed (Editor& e, const juce::String& text)
{
    // The Return callback is called directly, so no window or focus is needed.
    auto& field = Access::seedEditor (e);
    field.setText (text, false);
    field.onReturnKey();
}
} // namespace

TEST (EditorApply, GoodScriptLocksItsSlidersAndReportsIt)
{
    EditorRig rig;
    const auto versionBefore = rig.processor->stateVersion.load();
    rig.apply (gainScript);

    EXPECT_EQ (rig.status(), "Script active. Dimmed controls follow the script.");
    EXPECT_EQ (rig.statusColour(), palette::mutedText);
    EXPECT_EQ (Access::statusLabel (*rig.editor).getTooltip(), rig.status());
    // A successful apply moves the state version by exactly one.
    EXPECT_EQ (rig.processor->stateVersion.load(), versionBefore + 1);
    // The seed field shows the seed the processor uses.
    EXPECT_EQ (Access::seedEditor (*rig.editor).getText(), juce::String (rig.processor->getSeed()));
    EXPECT_TRUE (knobOf (*rig.editor, ParameterIndex::gain).locked);
    EXPECT_FALSE (knobOf (*rig.editor, ParameterIndex::pan).locked);
    EXPECT_TRUE (Access::detachButton (*rig.editor).isEnabled());
    EXPECT_FLOAT_EQ (plainValue (*rig.processor, "layer1_gain"), 0.5f);

    // A script of only a comment applies no formula: the locks clear and Detach is disabled again.
    rig.apply ("# only a comment\n");
    EXPECT_EQ (rig.status(), "No formulas applied.");
    EXPECT_FALSE (knobOf (*rig.editor, ParameterIndex::gain).locked);
    EXPECT_FALSE (Access::detachButton (*rig.editor).isEnabled());
}

TEST (EditorApply, FailingScriptOnlyReportsItsMessage)
{
    struct Failure
    {
        const char* text;
        const char* message; // the start of the message where the compiler's detail follows
        // When set, the status must equal the message; otherwise it only has to start with it.
        bool exact;
    };

    // A syntax error, a layer count the script cannot give, and a pan formula that divides by zero
    // at layer 1, where index - 1 is 0.
    const Failure failures[] {
        { "layers = 3 +\n", "Line 1: ", false },
        { "layers = log(0)\n", "layers gives an invalid count.", true },
        { "def pan(index):\n    return 1 / (index - 1)\n", "pan gives an invalid result at time 0 and pitch 60 for layer 1", true },
    };

    for (const auto& failure : failures)
    {
        SCOPED_TRACE (failure.text);
        EditorRig rig;
        rig.apply (gainScript);
        // Seed text typed but not entered; the failing apply must leave it as it is.
        Access::seedEditor (*rig.editor).setText ("31", false);
        // A record of the whole patch, compared after the failure.
        const auto before = recordPatch (*rig.processor);

        rig.apply (failure.text);

        expectRefusalMessage (rig.status(), failure.message, failure.exact);
        EXPECT_EQ (rig.statusColour(), palette::error);
        EXPECT_EQ (Access::statusLabel (*rig.editor).getTooltip(), rig.status());
        // The editor keeps showing the failing text, so the user can correct it.
        EXPECT_EQ (rig.script(), failure.text);
        EXPECT_EQ (Access::seedEditor (*rig.editor).getText(), "31");
        // The locks from the earlier gainScript still hold.
        EXPECT_TRUE (knobOf (*rig.editor, ParameterIndex::gain).locked);
        EXPECT_FALSE (knobOf (*rig.editor, ParameterIndex::pan).locked);

        // The processor changed nothing but the draft the user typed.
        rig.processor->setDraftText (gainScript);
        expectPatchUnchanged (before, *rig.processor);

        // A later success replaces the message.
        rig.apply (gainScript);
        EXPECT_EQ (rig.status(), "Script active. Dimmed controls follow the script.");
        EXPECT_EQ (rig.statusColour(), palette::mutedText);
    }
}

TEST (EditorApply, TextTypedInTheWrappedEditorIsApplied)
{
    EditorRig rig;
    click (Access::wrapButton (*rig.editor));
    auto& wrapped = Access::wrappedEditor (*rig.editor);
    // Clears the wrapped editor, then types the script at the caret as a user would.
    wrapped.setText ({}, false);
    wrapped.insertTextAtCaret (gainScript);

    // Apply must read the text from the wrapped editor, which is the one on show.
    Access::applyButton (*rig.editor).onClick();
    EXPECT_TRUE (knobOf (*rig.editor, ParameterIndex::gain).locked);
    EXPECT_EQ (rig.script(), gainScript);
}

TEST (EditorSeed, FieldAcceptsTheUnsigned32BitRange)
{
    struct SeedCase
    {
        const char* text;
        const char* status;
        bool error;
        std::uint32_t seedAfter;
    };

    // 4294967295 is 2^32 - 1, the largest seed accepted; 4294967296 is one past it; an empty field
    // is refused too, and each refusal leaves the default seed 1.
    const SeedCase cases[] {
        { "0", "Seed updated.", false, 0u },
        { "4294967295", "Seed updated.", false, 4294967295u },
        { "4294967296", "Seed must be an integer from 0 to 4,294,967,295.", true, 1u },
        { "9999999999", "Seed must be an integer from 0 to 4,294,967,295.", true, 1u },
        { "", "Seed must be an integer from 0 to 4,294,967,295.", true, 1u },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EditorRig rig;
        ASSERT_EQ (rig.processor->getSeed(), 1u); // "Default" plays with seed 1
        enterSeed (*rig.editor, c.text);

        EXPECT_EQ (rig.status(), c.status);
        EXPECT_EQ (rig.statusColour(), c.error ? palette::error : palette::mutedText);
        EXPECT_EQ (rig.processor->getSeed(), c.seedAfter);
    }
}

TEST (EditorSeed, TextSetAsAWholeCountsOnlyWhenItIsDigits)
{
    struct WholeTextCase
    {
        const char* text;
        bool accepted;
        std::uint32_t seedAfter;
    };

    // Only plain ASCII digits are accepted, with leading zeros allowed while the value fits 32
    // bits; signs, spaces, decimal points, hex prefixes and overlong numbers are refused.
    const WholeTextCase cases[] {
        { "1e10", false, 1u },
        { "abc", false, 1u },
        { "12abc", false, 1u },
        { " 12", false, 1u },
        { "12 ", false, 1u },
        { "-5", false, 1u },
        { "+5", false, 1u },
        { "3.0", false, 1u },
        { "0x10", false, 1u },
        { "\xd9\xa3", false, 1u }, // ARABIC-INDIC DIGIT THREE, as UTF-8
        { "99999999999999999999999", false, 1u },
        { "0000000000004294967295", true, 4294967295u },
        { "42", true, 42u },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EditorRig rig;
        // The field's text is set through its accessibility interface instead of typing, so the
        // field's input filter does not apply.
        rig.showOnDesktop(); // JUCE offers accessibility only to components in a window
        auto& field = Access::seedEditor (*rig.editor);

        // As JUCE's accessibility interface sets a text, past the field's input filter.
        auto* handler = field.getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        ASSERT_NE (handler->getTextInterface(), nullptr);
        // The check below shows the text was stored unfiltered; only then does the test check what
        // the field accepts.
        handler->getTextInterface()->setText (juce::String::fromUTF8 (c.text));
        ASSERT_EQ (field.getText(), juce::String::fromUTF8 (c.text));
        // Calls the focus-lost callback directly to commit the text.
        field.onFocusLost();

        EXPECT_EQ (rig.status(), c.accepted ? "Seed updated." : "Seed must be an integer from 0 to 4,294,967,295.");
        EXPECT_EQ (rig.statusColour(), c.accepted ? palette::mutedText : palette::error);
        EXPECT_EQ (rig.processor->getSeed(), c.seedAfter);
    }
}

TEST (EditorSeed, SameSeedAgainIsSilent)
{
    EditorRig rig;
    enterSeed (*rig.editor, "77");
    ASSERT_EQ (rig.status(), "Seed updated.");
    // A marker message; the status must not change when the same seed is entered again.
    Access::statusLabel (*rig.editor).setText ("earlier", juce::dontSendNotification);
    const auto version = rig.processor->stateVersion.load();

    // Both Return and losing the focus with the same value must stay silent and move no version.
    enterSeed (*rig.editor, "77");
    Access::seedEditor (*rig.editor).onFocusLost();

    EXPECT_EQ (rig.status(), "earlier");
    EXPECT_EQ (rig.processor->stateVersion.load(), version);
}

TEST (EditorSeed, ScriptWithItsOwnSeedDisablesTheField)
{
    EditorRig rig;
    rig.apply ("seed(7)\ndef pan(index):\n    return rand(-1, 1)\n");
    auto& field = Access::seedEditor (*rig.editor);

    // The script calls seed(7), so the field shows 7 and is disabled.
    EXPECT_EQ (field.getText(), "7");
    EXPECT_FALSE (field.isEnabled());
    EXPECT_EQ (field.getTooltip(), "The active script sets the seed.");

    const auto status = rig.status();
    // Entering a seed while the script sets it must change neither the status nor the seed.
    enterSeed (*rig.editor, "12");
    EXPECT_EQ (rig.status(), status);
    EXPECT_EQ (rig.processor->getSeed(), 7u);

    // A script without seed() gives the field back, with its plain tooltip.
    rig.apply (gainScript);
    EXPECT_TRUE (field.isEnabled());
    EXPECT_EQ (field.getTooltip(), "Seed for this patch");
}

TEST (EditorSeed, ReturnInTheFocusedFieldReseeds)
{
    EditorRig rig;
    rig.showOnDesktop();
    auto& field = Access::seedEditor (*rig.editor);
    ASSERT_TRUE (takeKeyboardFocus (field));

    // Clears the field, then types at the caret, so the real key press below commits typed text.
    field.setText ({}, false);
    field.insertTextAtCaret ("4242");
    EXPECT_TRUE (pressKey (field, plainReturn));
    dispatchPendingMessages();
    EXPECT_EQ (rig.processor->getSeed(), 4242u);
    EXPECT_EQ (rig.status(), "Seed updated.");
}

TEST (EditorDetach, UnlocksTheSlidersAndKeepsTheirValues)
{
    EditorRig rig;
    rig.apply ("layers = 3\n" + gainScript);
    // A layers line in the script disables the layer-count slider.
    ASSERT_FALSE (Access::layerCountSlider (*rig.editor).isEnabled());

    // Detaching must keep every applied value, the gain of 0.5 and the count of 3, and make it
    // editable.
    click (Access::detachButton (*rig.editor));

    EXPECT_EQ (rig.status(), "Script detached. Applied values are editable.");
    EXPECT_EQ (rig.statusColour(), palette::mutedText);
    EXPECT_FALSE (rig.processor->isScriptActive());
    EXPECT_FALSE (knobOf (*rig.editor, ParameterIndex::gain).locked);
    EXPECT_TRUE (Access::layerCountSlider (*rig.editor).isEnabled());
    EXPECT_FALSE (Access::detachButton (*rig.editor).isEnabled());
    EXPECT_FLOAT_EQ (plainValue (*rig.processor, "layer1_gain"), 0.5f);
    EXPECT_EQ (Access::layerCountSlider (*rig.editor).getValue(), 3.0);
}

TEST (EditorWrap, SwitchingKeepsCaretAndSelectionBothWays)
{
    EditorRig rig;
    rig.setScript ("layers = 4\ndef gain(index):\n    return 0.25\n");
    auto& e = *rig.editor;
    auto& code = Access::codeEditor (e);
    auto& wrapped = Access::wrappedEditor (e);

    // Characters 11 to 19; both editors hold the same text, so the same offsets must select the
    // same characters after the switch.
    code.setHighlightedRegion ({ 11, 19 });
    click (Access::wrapButton (e));

    EXPECT_TRUE (rig.processor->wrapCode);
    EXPECT_TRUE (wrapped.isVisible());
    EXPECT_FALSE (code.isVisible());
    EXPECT_EQ (wrapped.getText(), rig.script());
    EXPECT_EQ (wrapped.getHighlightedRegion(), juce::Range<int> (11, 19));

    wrapped.setHighlightedRegion ({ 3, 6 });
    click (Access::wrapButton (e));

    EXPECT_FALSE (rig.processor->wrapCode);
    EXPECT_TRUE (code.isVisible());
    EXPECT_FALSE (wrapped.isVisible());
    EXPECT_EQ (code.getHighlightedRegion(), juce::Range<int> (3, 6));

    // A plain caret survives too.
    code.moveCaretTo (juce::CodeDocument::Position (Access::scriptDocument (e), 15), false);
    click (Access::wrapButton (e));
    EXPECT_EQ (wrapped.getCaretPosition(), 15);
    EXPECT_TRUE (wrapped.getHighlightedRegion().isEmpty());
    wrapped.setCaretPosition (22);
    click (Access::wrapButton (e));
    EXPECT_EQ (code.getCaretPosition(), 22);
    EXPECT_TRUE (code.getHighlightedRegion().isEmpty());
}

TEST (EditorWrap, TypedTextReachesTheDocumentAsUndoableEdits)
{
    EditorRig rig;
    rig.setScript ("layers = 4\n");
    auto& e = *rig.editor;
    auto& document = Access::scriptDocument (e);
    // With the history cleared, the undo below can only revert the text typed in the wrapped
    // editor.
    document.clearUndoHistory();
    click (Access::wrapButton (e));

    auto& wrapped = Access::wrappedEditor (e);
    wrapped.setCaretPosition (wrapped.getTotalNumChars());
    wrapped.insertTextAtCaret ("def pan(index):\n    return 0\n");
    // Pending messages run before the checks, so any queued update has reached the document and
    // the draft.
    dispatchPendingMessages();

    EXPECT_EQ (rig.script(), "layers = 4\ndef pan(index):\n    return 0\n");
    EXPECT_EQ (rig.processor->getDraftText(), rig.script());

    click (Access::wrapButton (e));
    // Closes the open transaction, so the undo below reverts the whole insertion.
    document.newTransaction();
    ASSERT_TRUE (document.getUndoManager().canUndo());
    document.undo();
    EXPECT_EQ (rig.script(), "layers = 4\n");
    EXPECT_EQ (rig.processor->getDraftText(), "layers = 4\n");
}

TEST (EditorWrap, FocusMovesToTheEditorNowShown)
{
    EditorRig rig;
    rig.showOnDesktop();
    auto& code = Access::codeEditor (*rig.editor);
    auto& wrapped = Access::wrappedEditor (*rig.editor);

    ASSERT_TRUE (takeKeyboardFocus (code));
    click (Access::wrapButton (*rig.editor));
    EXPECT_TRUE (wrapped.hasKeyboardFocus (false));

    click (Access::wrapButton (*rig.editor));
    EXPECT_TRUE (code.hasKeyboardFocus (false));
}

TEST (EditorKeys, CtrlReturnAppliesFromEachPlace)
{
    struct Place
    {
        const char* name;
        std::function<juce::Component* (Editor&)> focus; // null: nothing inside has the focus
        bool wrap;
    };

    const Place places[] {
        { "editor", [] (Editor&) { return nullptr; }, false },
        { "code editor", [] (Editor& e) { return &Access::codeEditor (e); }, false },
        { "wrapped editor", [] (Editor& e) { return &Access::wrappedEditor (e); }, true },
        { "seed field", [] (Editor& e) { return &Access::seedEditor (e); }, false },
    };

    // One window for all cases: windows are slow to make on some systems.
    EditorRig rig;
    rig.showOnDesktop();
    auto& e = *rig.editor;

    for (const auto& place : places)
        for (const int modifiers : { (int) juce::ModifierKeys::commandModifier,
                                     juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier })
        {
            SCOPED_TRACE (juce::String (place.name) + " with modifiers " + juce::String (modifiers));
            // Each case starts from the same place: the script detached, wrapping off, gainScript
            // loaded into the editor, and the gain knob unlocked.
            click (Access::detachButton (e));
            if (Access::wrapButton (e).getToggleState())
                click (Access::wrapButton (e));
            rig.setScript (gainScript);
            if (place.wrap)
                click (Access::wrapButton (e));
            ASSERT_FALSE (knobOf (e, ParameterIndex::gain).locked);

            // With no focus anywhere, the null focus case presses the key on the editor itself.
            juce::Component::unfocusAllComponents();
            if (auto* target = place.focus (e))
            {
                ASSERT_TRUE (takeKeyboardFocus (*target));
            }

            // The shortcut must apply the script from every place and lock the gain knob.
            EXPECT_TRUE (pressKey (e, juce::KeyPress (juce::KeyPress::returnKey, modifiers, 0)));
            EXPECT_EQ (rig.status(), "Script active. Dimmed controls follow the script.");
            EXPECT_TRUE (knobOf (e, ParameterIndex::gain).locked);
        }
}

TEST (EditorKeys, TabAndReturnIndentInTheWrappedEditor)
{
    struct IndentCase
    {
        const char* line;
        const char* inserted;
    };

    // After a line ending in a colon, Return adds one more four-space level; trailing spaces after
    // the colon do not matter, and other lines keep their own indent.
    const IndentCase cases[] {
        { "    if x:", "\n        " },
        { "    y = 1", "\n    " },
        { "z = 2", "\n" },
        { "    if x:   ", "\n        " },
        { "def f(index):", "\n    " },
    };

    // One window for all cases: windows are slow to make on some systems.
    EditorRig rig;
    rig.showOnDesktop();
    click (Access::wrapButton (*rig.editor));
    auto& wrapped = Access::wrappedEditor (*rig.editor);
    wrapped.grabKeyboardFocus();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        // Each case sets its text afresh, so earlier cases leave nothing behind.
        wrapped.setText (juce::String ("layers = 2\n") + c.line, false);
        wrapped.setCaretPosition (wrapped.getTotalNumChars());

        EXPECT_TRUE (pressKey (wrapped, plainReturn));
        dispatchPendingMessages();
        EXPECT_EQ (wrapped.getText(), juce::String ("layers = 2\n") + c.line + c.inserted);
        EXPECT_EQ (rig.script(), wrapped.getText());
    }

    wrapped.setText ("abcdef", false);
    wrapped.setHighlightedRegion ({ 1, 3 });

    // Tab replaces the selected "bc" with four spaces: "a" + "    " + "def".
    EXPECT_TRUE (pressKey (wrapped, plainTab));
    EXPECT_EQ (wrapped.getText(), "a    def");

    // Shift + Tab and Shift + Return are the text editor's own.
    const juce::KeyPress shiftReturn (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, '\n');
    const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, '\t');
    // keyPressed returning false leaves the key to the text editor.
    EXPECT_FALSE (rig.editor->keyPressed (shiftReturn, &wrapped));
    EXPECT_FALSE (rig.editor->keyPressed (shiftTab, &wrapped));
    // Outside the wrapped editor, Tab and Return are left alone as well.
    EXPECT_FALSE (rig.editor->keyPressed (plainTab, &Access::codeEditor (*rig.editor)));
    EXPECT_FALSE (rig.editor->keyPressed (plainReturn, &Access::seedEditor (*rig.editor)));
}

TEST (EditorKeys, EscapeLeavesCodeOnlyModeOnly)
{
    EditorRig rig;
    rig.showOnDesktop();
    auto& e = *rig.editor;
    // Outside code-only mode, the editor does not take Escape.
    EXPECT_FALSE (e.keyPressed (escapeKey, &e));

    // Escape leaves code-only mode with or without Shift held.
    for (const auto modifiers : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::shiftModifier) })
    {
        click (Access::codeViewButton (e));
        ASSERT_TRUE (Access::codeOnly (e));
        Access::codeEditor (e).grabKeyboardFocus();

        EXPECT_TRUE (pressKey (e, juce::KeyPress (juce::KeyPress::escapeKey, modifiers, 0)));
        EXPECT_FALSE (Access::codeOnly (e));
        EXPECT_FALSE (Access::codeViewButton (e).getToggleState());
        EXPECT_TRUE (Access::keyboard (e).isVisible());
    }
}

} // namespace partiva::test
