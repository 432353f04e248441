/*
 * Runs the editor's script commands: applying the script, taking a typed seed, detaching the
 * script and switching between the code editor and a word-wrapping text editor. Applying and
 * switching back first call syncWrappedText, which carries edits made in the visible wrapped
 * editor into scriptDocument, so the processor and the code editor read the latest text. Each
 * command reports through setStatus and, after a change, calls refreshFromProcessor so the
 * controls show the processor's state.
 */
#include "Editor.h"

#include "Palette.h"
#include "ScriptTextEdit.h"

#include <limits>
#include <optional>

namespace partiva
{
namespace
{
// The seed a text of digits names, or nothing for any other text or a value beyond 32 bits. The
// field filters typed and pasted text, but a text set as a whole (as accessibility interfaces
// do) reaches it unfiltered.
std::optional<std::uint32_t> seedFromText (const juce::String& text)
{
    // An empty text, or one with a sign, space or decimal point, is refused before any arithmetic.
    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        return std::nullopt;

    // A 64-bit total holds 4294967295 * 10 + 9, so a 33rd bit shows up in the check below instead
    // of wrapping: "4294967296" reaches 4294967296 on its last digit and is refused.
    std::uint64_t value = 0;

    for (auto digits = text.getCharPointer(); ! digits.isEmpty();)
    {
        value = value * 10 + (std::uint64_t) (digits.getAndAdvance() - '0');

        // The check runs after every digit, so a long run of digits stops before the 64-bit total
        // itself could overflow; leading zeros still work ("0007" gives 7).
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }

    return (std::uint32_t) value;
}
} // namespace

void Editor::setStatus (const juce::String& text, bool error)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, error ? palette::error : palette::mutedText);
    // A message squeezed into the line can still be read whole.
    statusLabel.setTooltip (text);
}

void Editor::applyEditorScript()
{
    // Text typed in the wrapped editor reaches scriptDocument only through this sync; without it
    // Apply would run the older text.
    syncWrappedText();

    juce::String error;
    if (! processorRef.applyScript (scriptDocument.getAllContent(), std::nullopt, error))
    {
        setStatus (error, true);
        return;
    }

    // The script may choose the seed, or Apply may pick a new one, so the field is rewritten from
    // the processor.
    seedEditor.setText (juce::String (processorRef.getSeed()), false);
    setStatus (processorRef.isScriptActive() ? "Script active. Dimmed controls follow the script." : "No formulas applied.",
               false);
    refreshFromProcessor();
}

void Editor::applySeedText()
{
    // While the script sets the seed, a typed seed is ignored and leaves no status message.
    if (processorRef.scriptSetsSeed())
        return;

    const auto value = seedFromText (seedEditor.getText());

    if (! value.has_value())
    {
        setStatus ("Seed must be an integer from 0 to 4,294,967,295.", true);
        return;
    }

    const auto seed = *value;
    // An unchanged seed costs no reseed and no status message.
    if (seed == processorRef.getSeed())
        return;

    juce::String error;
    if (processorRef.reseed (seed, error))
    {
        setStatus ("Seed updated.", false);
        refreshFromProcessor();
    }
    else
    {
        setStatus (error, true);
    }
}

void Editor::detachButtonClicked()
{
    processorRef.detachScript();
    setStatus ("Script detached. Applied values are editable.", false);
    refreshFromProcessor();
}

void Editor::wrapButtonClicked()
{
    processorRef.setWrapCode (wrapButton.getToggleState());
    setWrapMode (processorRef.wrapCode);
}

void Editor::setWrapMode (bool wrap)
{
    wrapButton.setToggleState (wrap, juce::dontSendNotification);

    // Which editor is visible records the current mode, so a repeated request only updates the
    // toggle.
    if (wrap == wrappedEditor.isVisible())
        return;

    if (wrap)
    {
        // Caret and selection carry over as character offsets into the same text.
        wrappedEditor.setText (scriptDocument.getAllContent(), false);
        wrappedEditor.setCaretPosition (codeEditor.getCaretPosition());
        wrappedEditor.setHighlightedRegion (codeEditor.getHighlightedRegion());
    }
    else
    {
        // The wrapped editor's edits must reach the document before it hides, or the code editor
        // would show the text from before them.
        syncWrappedText();
        codeEditor.moveCaretTo (juce::CodeDocument::Position (scriptDocument, wrappedEditor.getCaretPosition()), false);
        codeEditor.setHighlightedRegion (wrappedEditor.getHighlightedRegion());
    }

    auto& hidden = wrap ? static_cast<juce::Component&> (codeEditor) : wrappedEditor;
    auto& shown = wrap ? static_cast<juce::Component&> (wrappedEditor) : codeEditor;
    // Focus is read before the visibility changes, since the hidden editor loses it.
    const auto hadFocus = hidden.hasKeyboardFocus (false);

    wrappedEditor.setVisible (wrap);
    codeEditor.setVisible (! wrap);

    if (hadFocus)
        shown.grabKeyboardFocus();
}

void Editor::syncWrappedText()
{
    // Only the visible wrapped editor holds newer text; syncingDocument stops the document
    // listener from starting a second sync while this one edits.
    if (! wrappedEditor.isVisible() || syncingDocument)
        return;

    const auto text = wrappedEditor.getText();
    const auto current = scriptDocument.getAllContent();
    if (sameText (text, current))
        return;

    juce::String edited;

    {
        // Applied as ordinary undoable edits; the listener stays silent meanwhile.
        const juce::ScopedValueSetter<bool> guard (syncingDocument, true);
        edited = applyEditedText (scriptDocument, current, text);
    }

    keepDraft (edited);
}

} // namespace partiva
