#include "Editor.h"

namespace partiva
{
namespace
{
// The indent of the line before the caret, one step deeper after a line that opens a block.
int autoIndentWidth (const juce::String& textBeforeCaret, int step)
{
    const auto line = textBeforeCaret.fromLastOccurrenceOf ("\n", false, false);
    auto indent = line.length() - line.trimStart().length();

    if (line.trimEnd().endsWithChar (':'))
        indent += step;

    return indent;
}
} // namespace

// JUCE offers a key to a component's key listeners before the component itself, so what this
// uses never reaches the focused editor.
bool Editor::keyPressed (const juce::KeyPress& key, juce::Component* originator)
{
    if (codeOnly && key.isKeyCode (juce::KeyPress::escapeKey))
    {
        setCodeOnly (false);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey) && key.getModifiers().isCommandDown())
    {
        applyEditorScript();
        return true;
    }

    const auto mods = key.getModifiers();
    if (originator != &wrappedEditor || mods.isAnyModifierKeyDown() || mods.isAnyMouseButtonDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        wrappedEditor.insertTextAtCaret (juce::String::repeatedString (" ", indentWidth));
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        const auto selection = wrappedEditor.getHighlightedRegion();
        const auto start = selection.isEmpty() ? wrappedEditor.getCaretPosition() : selection.getStart();
        const auto before = wrappedEditor.getTextInRange ({ 0, start });
        wrappedEditor.insertTextAtCaret ("\n" + juce::String::repeatedString (" ", autoIndentWidth (before, indentWidth)));
        return true;
    }

    return false;
}

} // namespace partiva
