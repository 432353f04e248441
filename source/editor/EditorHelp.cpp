#include "Editor.h"

#include "HelpPages.h"

namespace partiva
{

void Editor::showHelp()
{
    // The call-out box owns the help window from here on and deletes it when dismissed.
    juce::CallOutBox::launchAsynchronously (makeHelpWindow(), helpButton.getBounds(), this);
}

} // namespace partiva
