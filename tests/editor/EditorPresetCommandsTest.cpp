/*
 * Tests the editor's preset commands: the factory preset box, saving and loading preset and script
 * files, the question before replacing a file, refused names, failed writes, one dialog at a time
 * and the default preset folder. Most tests skip the real file dialog and hand the editor a file
 * through choose, as the dialog's completion would. They then read the result back through the
 * status line, its colour, the folder's contents and the processor's state. The fixture makes a
 * fresh temporary folder for each test and deletes it afterwards.
 */
#include "EditorTestRig.h"

#include "host/HostWindow.h"

#include <functional>

#include "processor/FactoryPresets.h"
#include "processor/PatchStateTestHelpers.h"
#include "support/FileSizeLimit.h"
#include "support/FolderSnapshot.h"

namespace partiva::test
{
namespace
{
// A preset dialog's choice, as the dialog's completion hands it over.
void choose (Editor& e, bool save, const juce::File& file)
{
    // save picks the save path, otherwise the load path; a default-constructed File is what a
    // cancelled dialog hands over, and the editor reports nothing for it.
    Access::presetFileChosen (e, save, file);
}

void choosePreset (Editor& e, int id)
{
    // Synchronous notification runs the box's change handler before this returns, so the status
    // and state can be checked on the next line. Id 2 loads factoryPresets()[1], so ids count from
    // 1.
    Access::presetBox (e).setSelectedId (id, juce::sendNotificationSync);
}

juce::TextButton* buttonOf (juce::Component& window, const juce::String& text)
{
    // Looks only at the window's direct children and matches the button text exactly; nullptr when
    // none matches, which the callers assert against.
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}

// Answers the question about replacing a file as a click on one of its buttons does; the answer
// arrives through the message loop.
void answerOverwriteAlert (Editor& e, const juce::String& buttonText)
{
    // A failed ASSERT here returns from this helper only; the calling test goes on.
    auto* alert = Access::overwriteAlert (e);
    ASSERT_NE (alert, nullptr);
    auto* button = buttonOf (*alert, buttonText);
    ASSERT_NE (button, nullptr);
    click (*button);
    // The click only posts the answer; dispatching delivers it before the caller checks the folder
    // and the status.
    dispatchPendingMessages();
}
} // namespace

TEST (EditorFactoryPresets, ChoosingAPresetLoadsItAndResetsTheBox)
{
    EditorRig rig;
    auto& e = *rig.editor;
    Access::selectLayer (e, 0);
    // Eight layers make layer index 5 selectable, so the test can see loading a preset move the
    // selection back to the first layer.
    setPlainValue (*rig.processor, "layer_count", 8.0f);
    Access::selectLayer (e, 5);
    ASSERT_EQ (Access::selectedLayer (e), 5);

    choosePreset (e, 2); // "Droop": 10 layers of formulas, no seed statement

    // The box goes back to id 0 after each choice, so choosing the same preset again still counts
    // as a change and reloads it.
    EXPECT_EQ (Access::presetBox (e).getSelectedId(), 0);
    EXPECT_EQ (rig.status(), "Loaded Droop.");
    EXPECT_EQ (rig.statusColour(), palette::mutedText);
    EXPECT_EQ (Access::selectedLayer (e), 0);
    EXPECT_EQ (Access::layerLabel (e).getText(), "Layer 1");
    EXPECT_EQ (rig.script(), juce::String (factoryPresets()[1].scriptText));
    EXPECT_EQ (Access::layerCountSlider (e).getValue(), 10.0);
    EXPECT_TRUE (Access::layerControl (e, 2).slider.locked); // gain follows a formula

    // Choosing it again reloads it over the edits made since.
    rig.setScript ("edited");
    Access::layerControl (e, 3).slider.setValue (0.5);
    // Reloading must raise the state version by exactly one, one state change per load.
    const auto version = rig.processor->stateVersion.load();
    choosePreset (e, 2);

    EXPECT_EQ (rig.script(), juce::String (factoryPresets()[1].scriptText));
    EXPECT_EQ (rig.processor->stateVersion.load(), version + 1);
    EXPECT_EQ (rig.status(), "Loaded Droop.");
    EXPECT_EQ (Access::presetBox (e).getSelectedId(), 0);
}

TEST (EditorFactoryPresets, PresetThatSetsASeedShowsIt)
{
    EditorRig rig;
    // Id 3 is factoryPresets()[2]. A seed set by the script appears in the seed field, and the
    // field is then disabled.
    choosePreset (*rig.editor, 3); // "Glass Bells" begins with seed(142)

    EXPECT_EQ (rig.status(), "Loaded Glass Bells.");
    EXPECT_EQ (Access::seedEditor (*rig.editor).getText(), "142");
    EXPECT_FALSE (Access::seedEditor (*rig.editor).isEnabled());
}

class EditorPresetFilesTest : public ::testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    // Only a fresh name at first; SetUp turns it into a directory and TearDown removes it with
    // everything written into it. Members initialise in declaration order, so rig exists before e
    // binds to its editor.
    juce::File folder = juce::File::createTempFile ("partiva-editor-presets");
    EditorRig rig;
    Editor& e = *rig.editor;

    void SetUp() override { ASSERT_TRUE (folder.createDirectory().wasOk()); }
};

TEST_F (EditorPresetFilesTest, SavingAddsTheExtensionOrRefusesAnother)
{
    struct SaveCase
    {
        const char* chosen;
        const char* written;  // null: nothing is written
        const char* status;
    };

    // A missing extension is appended, any other extension is refused, and the preset extension is
    // recognised whatever its case.
    const SaveCase cases[] {
        { "Pad", "Pad.partiva-preset", "Saved Pad." },
        { "Pad.txt", nullptr, "Use the .partiva-preset file extension." },
        { "Pad.PARTIVA-PRESET", "Pad.PARTIVA-PRESET", "Saved Pad." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        // Emptied for each case, so the listing below shows only what this case wrote.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());

        choose (e, true, folder.getChildFile (c.chosen));

        EXPECT_EQ (rig.status(), c.status);
        EXPECT_EQ (rig.statusColour(), c.written != nullptr ? palette::mutedText : palette::error);
        // The next dialog starts in the chosen folder even when the save was refused.
        EXPECT_EQ (Access::lastPresetFolder (e), folder);

        juce::Array<juce::File> files;
        folder.findChildFiles (files, juce::File::findFiles, false);

        if (c.written == nullptr)
        {
            EXPECT_TRUE (files.isEmpty());
            continue;
        }

        ASSERT_EQ (files.size(), 1);
        EXPECT_EQ (files[0].getFileName(), c.written);
        EXPECT_TRUE (files[0].loadFileAsString().startsWith ("<?xml"));
    }
}

// The dialog asks before replacing a file only for the name as typed; the extension is added
// afterwards.
TEST_F (EditorPresetFilesTest, AnAddedExtensionThatNamesAFileAsksBeforeReplacingIt)
{
    const auto file = folder.getChildFile ("My Pad.partiva-preset");
    rig.apply ("layers = 2\n");
    // Saving under the full name writes at once with no question, and gives the file that the next
    // save finds.
    choose (e, true, file); // the whole name: the dialog has asked already
    ASSERT_EQ (rig.status(), "Saved My Pad.");
    ASSERT_EQ (Access::overwriteAlert (e), nullptr);

    rig.apply ("layers = 5\n");
    // A known status text shows whether a later step reported anything.
    Access::statusLabel (e).setText ("earlier", juce::dontSendNotification);
    const auto before = snapshotFolder (folder);

    // Without the extension, the editor adds it, finds the existing file and asks itself.
    choose (e, true, folder.getChildFile ("My Pad"));
    auto* alert = Access::overwriteAlert (e);
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->isCurrentlyModal());
    EXPECT_EQ (alert->getName(), "File already exists");
    EXPECT_EQ (alert->getDescription(), "File already exists. There's already a file called: " + file.getFullPathName()
                                            + "\n\nAre you sure you want to overwrite it?");
    EXPECT_NE (buttonOf (*alert, "Overwrite"), nullptr);
    EXPECT_TRUE (sameFolder (before, snapshotFolder (folder)));

    // While it asks, no other dialog opens.
    Access::lastPresetFolder (e) = folder;
    // Asking for a dialog while the question is modal must open none.
    Access::openPresetChooser (e, true);
    EXPECT_FALSE (Access::fileChooserOpen (e));

    // Declined: nothing is written or reported.
    answerOverwriteAlert (e, "Cancel");
    EXPECT_EQ (Access::overwriteAlert (e), nullptr);
    EXPECT_TRUE (sameFolder (before, snapshotFolder (folder)));
    EXPECT_EQ (rig.status(), "earlier");

    // Confirmed: the file is replaced.
    choose (e, true, folder.getChildFile ("My Pad"));
    answerOverwriteAlert (e, "Overwrite");
    EXPECT_EQ (Access::overwriteAlert (e), nullptr);
    EXPECT_EQ (rig.status(), "Saved My Pad.");
    EXPECT_EQ (rig.statusColour(), palette::mutedText);

    // A fresh processor loading the file proves that it now holds the second script, with five
    // layers.
    Processor other;
    juce::String error;
    ASSERT_TRUE (other.loadPresetFile (file, error)) << error;
    EXPECT_EQ (other.effectiveLayerCount(), 5);

    // A name of its own needs no question.
    choose (e, true, folder.getChildFile ("Other Pad"));
    EXPECT_EQ (Access::overwriteAlert (e), nullptr);
    EXPECT_EQ (rig.status(), "Saved Other Pad.");
}

// Depth first, in child order. Each child is checked before its own descendants, and the component
// itself is not checked.
template <typename Type>
Type* findInside (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;

        if (auto* found = findInside<Type> (*child))
            return found;
    }

    return nullptr;
}

// Unlike buttonOf, this checks the component itself and then searches all levels below it.
juce::TextButton* buttonInside (juce::Component& component, const juce::String& text)
{
    if (auto* button = dynamic_cast<juce::TextButton*> (&component); button != nullptr && button->getButtonText() == text)
        return button;

    for (auto* child : component.getChildren())
        if (auto* button = buttonInside (*child, text))
            return button;

    return nullptr;
}

// Where the component's centre stands on the screen, as the X server shows its window.
juce::Point<int> centreOnScreen (juce::Component& component)
{
    // The component must be on the desktop, or getPeer gives null. The peer's on-screen position
    // as the X server reports it, plus the component's centre in the peer component's coordinates.
    auto& peer = *component.getPeer();
    return boundsOnScreen (peer).getPosition() + peer.getComponent().getLocalPoint (&component, component.getLocalBounds().getCentre());
}

// The questions about replacing a file stand centred over the editor as the X server shows
// both, every time one is asked: the editor's own (for a name it adds the extension to) and the
// file dialog's, with the editor in a window of its own and inside a host's window that moves
// between the questions (the editor's window then never hears that it moved on the screen).
TEST_F (EditorPresetFilesTest, TheQuestionsStandOverTheEditorEveryTime)
{
   #if ! JUCE_LINUX
    // GTEST_SKIP returns at once, so on other platforms the rest compiles but never runs.
    GTEST_SKIP() << "windows read back from the X server";
   #endif
    // Makes the file that both questions offer to replace.
    choose (e, true, folder.getChildFile ("Pad.partiva-preset"));

    // The question, opened; false where this system's dialog is not JUCE's own.
    const auto askEditorsQuestion = [&]
    {
        choose (e, true, folder.getChildFile ("Pad"));
        return Access::overwriteAlert (e) != nullptr;
    };

    const auto askDialogsQuestion = [&]
    {
        Access::lastPresetFolder (e) = folder;
        Access::openPresetChooser (e, true);
        // Gives the chooser time to open. With a native dialog no FileBrowserComponent is found,
        // and the lambda reports false.
        runMessagesFor (100);
        auto* browser = findInside<juce::FileBrowserComponent> (e);
        // The Save button sits beside the browser, so the search starts from the browser's parent.
        auto* save = browser != nullptr ? buttonInside (*browser->getParentComponent(), "Save") : nullptr;
        if (save == nullptr)
            return false;

        browser->setFileName ("Pad.partiva-preset");
        click (*save);
        // Saving over the existing name makes the dialog's own AlertWindow the modal component.
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr;
    };

    struct Question
    {
        const char* name;
        std::function<bool()> ask;
    };

    const Question questions[] { { "the editor's question", askEditorsQuestion }, { "the file dialog's question", askDialogsQuestion } };

    juce::Component host;
    // 60 pixels larger each way, so the editor placed at (30, 30) fits inside.
    host.setBounds (0, 0, e.getWidth() + 60, e.getHeight() + 60);
    host.addToDesktop (0);
    host.setVisible (true);

    for (const bool embedded : { false, true })
    {
        SCOPED_TRACE (embedded ? "inside a host's window" : "in a window of its own");
        e.setTopLeftPosition (embedded ? 30 : 180, embedded ? 30 : 140);
        // Embedded, the editor's window is a child of the host's native window. Otherwise it gets
        // a top-level window of its own.
        e.addToDesktop (0, embedded ? host.getPeer()->getNativeHandle() : nullptr);
        e.setVisible (true);
        runMessagesFor (200);

        for (const auto& question : questions)
        {
            SCOPED_TRACE (question.name);

            // The host moves before each question. An embedded editor's window moves with it
            // without being told.
            for (const auto hostPosition : { juce::Point<int> (0, 0), juce::Point<int> (400, 250), juce::Point<int> (150, 90) })
            {
                SCOPED_TRACE (hostPosition.toString());
                host.setTopLeftPosition (hostPosition);
                runMessagesFor (200);

                if (! question.ask())
                {
                    // Closes whatever is open before skipping, so no modal component outlives this
                    // test.
                    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                    runMessagesFor (100);
                    GTEST_SKIP() << "the file dialog is not JUCE's own here";
                }

                auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
                ASSERT_NE (alert, nullptr);
                runMessagesFor (200);
                EXPECT_TRUE (alert->isShowing());
                const auto editorOnScreen = boundsOnScreen (*e.getPeer()).getCentre();
                const auto alertOnScreen = centreOnScreen (*alert);
                // A tolerance of 2 pixels on each side of the centre is accepted.
                EXPECT_LE (alertOnScreen.getDistanceFrom (editorOnScreen), 2)
                    << "alert at " << alertOnScreen.toString() << ", editor at " << editorOnScreen.toString();

                // Closes the question. For the file dialog it also closes the chooser, which the
                // next check confirms.
                juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                runMessagesFor (100);
                EXPECT_FALSE (Access::fileChooserOpen (e));
            }
        }

        // Taken off the desktop so the next pass can add it under another parent.
        e.removeFromDesktop();
    }
}

TEST_F (EditorPresetFilesTest, ClosingTheEditorWhileItAsksWritesNothing)
{
    const auto file = folder.getChildFile ("Pad.partiva-preset");
    choose (e, true, file);
    rig.apply ("layers = 5\n");
    const auto before = snapshotFolder (folder);

    // The name without extension raises the editor's question about replacing Pad.partiva-preset.
    choose (e, true, folder.getChildFile ("Pad"));
    ASSERT_NE (Access::overwriteAlert (e), nullptr);
    // Deleting the editor while it asks must leave the file untouched and no modal component
    // behind.
    rig.editor.reset();
    dispatchPendingMessages();

    EXPECT_TRUE (sameFolder (before, snapshotFolder (folder)));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// A full disk, as the file size limit makes one: the write stops part of the way, or at once.
TEST_F (EditorPresetFilesTest, AFailedWriteIsReportedAndKeepsTheOldFile)
{
   #if ! JUCE_WINDOWS
    // Written with no limit, so an old file exists that the failing writes must leave alone.
    choose (e, true, folder.getChildFile ("Pad.partiva-preset"));
    ASSERT_EQ (rig.status(), "Saved Pad.");
    rig.apply ("layers = 5\n");
    const auto before = snapshotFolder (folder);

    struct FullDisk
    {
        rlim_t limit;
        const char* chosen;
        const char* message;
    };

    // 4096 lets the write stop part of the way, 0 stops it at once. The new name checks that no
    // partial file is left behind, and that the message uses the name with its extension added.
    const FullDisk cases[] {
        { 4096, "Pad.partiva-preset", "Could not save Pad.partiva-preset." },
        { 0, "Pad.partiva-preset", "Could not save Pad.partiva-preset." },
        { 0, "New", "Could not save New.partiva-preset." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        SCOPED_TRACE (c.limit);
        Access::statusLabel (e).setText ("earlier", juce::dontSendNotification);

        {
            // The limit lasts only for this block, so the folder snapshot below is read without
            // it.
            const FileSizeLimit fullDisk (c.limit);
            ASSERT_TRUE (fullDisk.isApplied());
            choose (e, true, folder.getChildFile (c.chosen));
        }

        EXPECT_EQ (rig.status(), c.message);
        EXPECT_EQ (rig.statusColour(), palette::error);
        EXPECT_TRUE (sameFolder (before, snapshotFolder (folder)));
    }
   #else
    GTEST_SKIP() << "needs a file size limit";
   #endif
}

// Names that would write outside the chosen folder, a hidden file, or into a folder that is not
// there: nothing is written anywhere, and the next dialog still starts where this one did.
TEST_F (EditorPresetFilesTest, RefusedNamesWriteNothingAndKeepTheDialogsFolder)
{
    // The preset folder sits inside the temporary folder. A name that climbs out with ".." would
    // write into the outer folder and show up in its snapshot.
    const auto presets = folder.getChildFile ("Partiva Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());
    ASSERT_TRUE (presets.getChildFile ("Kept.partiva-preset").replaceWithText ("kept"));

    struct RefusedName
    {
        juce::File chosen;
        const char* message;
    };

    const auto nameMessage = "Give the preset a name.";
    // Empty names, dot names, names that are only the extension, ".." spelt two ways, and a path
    // into a missing subfolder. The last one is refused as a failed write, not as a missing name.
    const RefusedName cases[] {
        { presets.getChildFile (""), nameMessage },
        { presets.getChildFile ("."), nameMessage },
        { presets.getChildFile (".."), nameMessage },
        { juce::File (presets.getFullPathName() + "/.."), nameMessage }, // as a dialog may spell it
        { presets.getChildFile (".partiva-preset"), nameMessage },
        { presets.getChildFile ("..partiva-preset"), nameMessage },
        { presets.getChildFile ("...PARTIVA-PRESET"), nameMessage },
        { presets.getChildFile ("sub/dir"), "Could not save dir.partiva-preset." },
    };

    // The outer folder's snapshot catches writes anywhere below it, the preset folder included.
    const auto before = snapshotFolder (folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen.getFullPathName());
        // Set before each case, so the check below can see that a refused name left it where it
        // was.
        Access::lastPresetFolder (e) = presets;

        choose (e, true, c.chosen);

        EXPECT_EQ (rig.status(), c.message);
        EXPECT_EQ (rig.statusColour(), palette::error);
        EXPECT_EQ (Access::overwriteAlert (e), nullptr);
        EXPECT_EQ (Access::lastPresetFolder (e), presets);
        EXPECT_TRUE (sameFolder (before, snapshotFolder (folder)));
    }

    // Names the file system takes are saved as they are.
    for (const char* chosen : { "....partiva-preset", ".Pad.partiva-preset", "Pad v1.2.partiva-preset" })
    {
        SCOPED_TRACE (chosen);
        choose (e, true, presets.getChildFile (chosen));
        EXPECT_EQ (rig.status(), "Saved " + juce::String (chosen).upToLastOccurrenceOf (".", false, false) + ".");
        EXPECT_TRUE (presets.getChildFile (chosen).existsAsFile());
    }
}

TEST_F (EditorPresetFilesTest, SavedPresetLoadsBack)
{
    rig.apply ("layers = 3\ndef pan(index):\n    return 0.25\n");
    choose (e, true, folder.getChildFile ("Pad"));
    ASSERT_EQ (rig.status(), "Saved Pad.");

    // Loading "Default" turns the script off, so the load that follows has to bring the script
    // back.
    choosePreset (e, 1); // "Default" again
    ASSERT_FALSE (rig.processor->isScriptActive());

    choose (e, false, folder.getChildFile ("Pad.partiva-preset"));
    EXPECT_EQ (rig.status(), "Loaded Pad.");
    EXPECT_TRUE (rig.processor->isScriptActive());
    EXPECT_EQ (rig.script(), "layers = 3\ndef pan(index):\n    return 0.25\n");
    EXPECT_TRUE (Access::layerControl (e, 3).slider.locked);
    EXPECT_EQ (Access::layerCountSlider (e).getValue(), 3.0);
}

TEST_F (EditorPresetFilesTest, ScriptFilesLoadByTheirName)
{
    // A script file is recognised by its extension in any case. The status names it without the
    // extension.
    const auto script = folder.getChildFile ("Warm.PARTIVA-PY");
    ASSERT_TRUE (script.replaceWithText ("# Waveforms: saw, square\nlayers = 2\n"));

    choose (e, false, script);
    EXPECT_EQ (rig.status(), "Loaded Warm.");
    EXPECT_EQ (Access::layerCountSlider (e).getValue(), 2.0);
}

TEST_F (EditorPresetFilesTest, FailuresChangeOnlyTheStatusLine)
{
    struct LoadFailure
    {
        const char* fileName;
        const char* content; // null: the file does not exist
        const char* message;
    };

    // A missing file, text that is not XML, and a script whose waveform line the loader refuses.
    // The last one is checked with startsWith, since only the start of its message is fixed.
    const LoadFailure failures[] {
        { "Missing.partiva-preset", nullptr, "Could not read Missing.partiva-preset." },
        { "Broken.partiva-preset", "not xml at all", "Could not read the Partiva preset." },
        { "Pulse.partiva-py", "# Waveforms: pulse, sine\nlayers = 2\n", "Pulse - " },
    };

    // A formula and a seed that every failed load must leave as they are.
    rig.apply ("def gain(index):\n    return 0.4\n");
    Access::seedEditor (e).setText ("55", false);

    for (const auto& failure : failures)
    {
        SCOPED_TRACE (failure.fileName);
        const auto file = folder.getChildFile (failure.fileName);
        if (failure.content != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (failure.content));
        }

        // Recorded again for each file, so each failure is compared with the state just before it.
        const auto before = recordPatch (*rig.processor);
        choose (e, false, file);

        EXPECT_TRUE (rig.status().startsWith (failure.message)) << rig.status();
        EXPECT_EQ (rig.statusColour(), palette::error);
        expectPatchUnchanged (before, *rig.processor);
        EXPECT_EQ (rig.script(), "def gain(index):\n    return 0.4\n");
        EXPECT_EQ (Access::seedEditor (e).getText(), "55");
        EXPECT_TRUE (Access::layerControl (e, 2).slider.locked);
    }
}

TEST_F (EditorPresetFilesTest, CancelledDialogReportsNothing)
{
    Access::lastPresetFolder (e) = folder;
    Access::statusLabel (e).setText ("earlier", juce::dontSendNotification);

    // Both the load and the save paths with a cancelled dialog's empty file.
    choose (e, false, {});
    choose (e, true, {});

    EXPECT_EQ (rig.status(), "earlier");
    EXPECT_EQ (Access::lastPresetFolder (e), folder);
}

TEST_F (EditorPresetFilesTest, LoadingFromAnotherFolderMovesTheNextDialogThere)
{
    const auto other = folder.getChildFile ("elsewhere");
    ASSERT_TRUE (other.createDirectory().wasOk());
    const auto script = other.getChildFile ("Thin.partiva-py");
    ASSERT_TRUE (script.replaceWithText ("layers = 1\n"));

    Access::lastPresetFolder (e) = folder;
    choose (e, false, script);
    EXPECT_EQ (Access::lastPresetFolder (e), other);
}

TEST_F (EditorPresetFilesTest, OneDialogAtATime)
{
    Access::lastPresetFolder (e) = folder; // keeps the user's documents folder out of it

    Access::openPresetChooser (e, true);
    ASSERT_TRUE (Access::fileChooserOpen (e));
    // The address identifies the chooser, so the checks below can see that no second one replaced
    // it.
    const auto* first = &Access::chooser (e);

    click (Access::savePresetButton (e));
    // A preset choice while the dialog is open loads nothing, and the box goes back to 0.
    Access::presetBox (e).setSelectedId (10000, juce::sendNotificationSync);
    EXPECT_EQ (&Access::chooser (e), first);
    EXPECT_EQ (Access::presetBox (e).getSelectedId(), 0);

    // The dialog's completion, cancelled: the next request opens a new one.
    Access::finishChooser (e, true);
    EXPECT_FALSE (Access::fileChooserOpen (e));
    // A cancelled dialog leaves the status empty.
    EXPECT_EQ (rig.status(), "");

    Access::openPresetChooser (e, false);
    EXPECT_TRUE (Access::fileChooserOpen (e));
    // Closing the editor with the dialog open takes the dialog with it.
}

TEST (EditorPresetFolder, DefaultFolderIsCreatedInTheDocumentsFolder)
{
    // A fresh name, made into a directory, stands in as the documents folder.
    const auto documents = juce::File::createTempFile ("partiva-documents");
    ASSERT_TRUE (documents.createDirectory().wasOk());

    const auto folder = Editor::defaultPresetFolder (documents);
    EXPECT_EQ (folder, documents.getChildFile ("Partiva Presets"));
    EXPECT_TRUE (folder.isDirectory());
    // A second call finds the folder already there and returns it.
    EXPECT_EQ (Editor::defaultPresetFolder (documents), folder); // an existing folder is used as it is

    // Where the folder cannot be made, the documents folder itself serves.
    const auto blocked = documents.getChildFile ("blocked");
    ASSERT_TRUE (blocked.createDirectory().wasOk());
    // A file with the folder's name stops the folder from being made.
    ASSERT_TRUE (blocked.getChildFile ("Partiva Presets").replaceWithText ("a file in the way"));
    EXPECT_EQ (Editor::defaultPresetFolder (blocked), blocked);

    documents.deleteRecursively();
}

} // namespace partiva::test
