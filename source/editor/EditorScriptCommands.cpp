#include "Editor.h"

#include "Palette.h"

#include <limits>

namespace partiva
{

void Editor::setStatus (const juce::String& text, bool error)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, error ? palette::error : palette::mutedText);
    // A message squeezed into the line can still be read whole.
    statusLabel.setTooltip (text);
}

void Editor::applyEditorScript()
{
    syncWrappedText();

    juce::String error;
    if (! processorRef.applyScript (scriptDocument.getAllContent(), std::nullopt, error))
    {
        setStatus (error, true);
        return;
    }

    seedEditor.setText (juce::String (processorRef.getSeed()), false);
    setStatus (processorRef.isScriptActive() ? "Script active. Dimmed controls follow the script." : "No formulas applied.",
               false);
    refreshFromProcessor();
}

void Editor::applySeedText()
{
    if (processorRef.scriptSetsSeed())
        return;

    const auto text = seedEditor.getText();
    const auto value = text.getLargeIntValue();

    // Compared as unsigned, so a negative value counts as too large.
    if (text.isEmpty() || (juce::uint64) value > (juce::uint64) std::numeric_limits<std::uint32_t>::max())
    {
        setStatus ("Seed must be an integer from 0 to 4,294,967,295.", true);
        return;
    }

    const auto seed = (std::uint32_t) value;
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

    if (wrap == wrappedEditor.isVisible())
        return;

    if (wrap)
    {
        wrappedEditor.setText (scriptDocument.getAllContent(), false);
        wrappedEditor.setCaretPosition (codeEditor.getCaretPosition());
        wrappedEditor.setHighlightedRegion (codeEditor.getHighlightedRegion());
    }
    else
    {
        syncWrappedText();
        codeEditor.moveCaretTo (juce::CodeDocument::Position (scriptDocument, wrappedEditor.getCaretPosition()), false);
        codeEditor.setHighlightedRegion (wrappedEditor.getHighlightedRegion());
    }

    auto& hidden = wrap ? static_cast<juce::Component&> (codeEditor) : wrappedEditor;
    auto& shown = wrap ? static_cast<juce::Component&> (wrappedEditor) : codeEditor;
    const auto hadFocus = hidden.hasKeyboardFocus (false);

    wrappedEditor.setVisible (wrap);
    codeEditor.setVisible (! wrap);

    if (hadFocus)
        shown.grabKeyboardFocus();
}

void Editor::syncWrappedText()
{
    if (! wrappedEditor.isVisible() || syncingDocument)
        return;

    const auto text = wrappedEditor.getText();
    if (text == scriptDocument.getAllContent())
        return;

    {
        // Applied as ordinary undoable edits; the listener stays silent meanwhile.
        const juce::ScopedValueSetter<bool> guard (syncingDocument, true);
        scriptDocument.applyChanges (text);
    }

    processorRef.setDraftText (scriptDocument.getAllContent());
}

} // namespace partiva
