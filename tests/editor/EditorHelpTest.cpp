/*
 * Tests the help call-out opened by the editor's "?" button and what happens when the editor goes
 * away while it is open. The box must open modal, attached to the editor, near the button, holding
 * a tabbed component that starts on the first of its six tabs. The two helpers below find the box
 * and dismiss it.
 */
#include "EditorTestRig.h"

namespace partiva::test
{
namespace
{
// Searches only the editor's direct children and returns the first CallOutBox, or nullptr when
// none is there.
juce::CallOutBox* openCallOut (Editor& e)
{
    for (auto* child : e.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            return box;

    return nullptr;
}

// The call-out box is modal until dismissed; later tests must not find it in their way.
void closeModalWindows()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    // Running pending messages lets whatever the cancellation posts take effect before the caller
    // looks for the box again.
    dispatchPendingMessages();
}
} // namespace

TEST (EditorHelp, QuestionMarkOpensTheHelpAtItsFirstPage)
{
    EditorRig rig;
    auto& e = *rig.editor;
    click (Access::helpButton (e));

    auto* box = openCallOut (e);
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isCurrentlyModal (false));

    juce::TabbedComponent* tabs = nullptr;
    for (auto* child : box->getChildren())
        if (auto* t = dynamic_cast<juce::TabbedComponent*> (child))
            tabs = t;
    ASSERT_NE (tabs, nullptr);

    EXPECT_EQ (tabs->getTabNames(), juce::StringArray ({ "Basics", "Parameters", "Math", "Conditions", "Random", "Reference" }));
    EXPECT_EQ (tabs->getCurrentTabIndex(), 0);

    // The box points at the "?" button, inside the editor.
    const auto help = Access::helpButton (e).getBounds();
    EXPECT_TRUE (e.getLocalBounds().contains (box->getBounds()));
    EXPECT_TRUE (box->getBounds().intersects (help.expanded (30)));

    closeModalWindows();
    EXPECT_EQ (openCallOut (e), nullptr);
}

TEST (EditorHelp, ClosingTheEditorWithTheHelpOpenIsSafe)
{
    EditorRig rig;
    click (Access::helpButton (*rig.editor));
    ASSERT_NE (openCallOut (*rig.editor), nullptr);

    // The editor is destroyed while the box is still modal, and modal windows are cancelled only
    // afterwards.
    rig.editor.reset();
    closeModalWindows();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

} // namespace partiva::test
