#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace partiva
{

// One tutorial page of the help window: a paragraph, a code example and a second paragraph.
struct HelpTutorial
{
    const char* tabName;
    const char* firstParagraph;
    const char* example;            // ends with an empty line
    const char* secondParagraph;
};

extern const std::array<HelpTutorial, 5> helpTutorials;

// The pages are read-only text editors whose text is a sequence of runs, each with its own
// font and colour: prose in the interface font, code coloured token by token.
void makeHelpPage (std::unique_ptr<juce::TextEditor>& page);
void appendHelpText (juce::TextEditor& page, const juce::String& text);
void appendHelpCode (juce::TextEditor& page, const juce::String& text);

// Each line of the reference text: its signature (what stands before the first 4 spaces) as
// code, the description after them as prose.
void appendReferenceText (juce::TextEditor& page, const juce::String& referenceText);

// Finishes the page (caret at the start, read-only) and moves it into a new last tab.
void addHelpTab (juce::TabbedComponent& tabs, const juce::String& tabName, std::unique_ptr<juce::TextEditor>& page);

// The whole help window: the five tutorial pages and the Reference page, opened on "Basics".
std::unique_ptr<juce::TabbedComponent> makeHelpWindow();

} // namespace partiva
