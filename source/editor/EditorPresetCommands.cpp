#include "Editor.h"

#include "processor/FactoryPresets.h"

namespace partiva
{
namespace
{
const juce::String presetExtension = "partiva-preset";
const juce::String presetNameMessage = "Give the preset a name.";

struct PresetDialog
{
    const char* title;
    const char* patterns;
    int flags;
};

const PresetDialog openDialog { "Open Partiva preset", "*.partiva-preset;*.partiva-py",
                                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
const PresetDialog saveDialog { "Save Partiva preset", "*.partiva-preset",
                                juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting };
} // namespace

juce::File Editor::defaultPresetFolder (const juce::File& documentsFolder)
{
    const auto folder = documentsFolder.getChildFile ("Partiva Presets");
    return folder.createDirectory().wasOk() ? folder : documentsFolder;
}

void Editor::presetBoxChanged()
{
    const auto id = presetBox.getSelectedId();
    // The box shows "Load preset" again before anything else happens.
    presetBox.setSelectedId (0, juce::dontSendNotification);

    if (id == openPresetFileItemId)
    {
        openPresetChooser (false);
    }
    else if (id != 0)
    {
        juce::String error;
        if (processorRef.loadFactoryPreset (id - 1, error))
            presetLoaded (factoryPresets()[(size_t) (id - 1)].name);
        else
            setStatus (error, true);
    }
}

void Editor::openPresetChooser (bool save)
{
    // Only one dialog exists at a time; the question about replacing a file belongs to the save
    // dialog before it.
    if (fileChooser != nullptr || overwriteAlert != nullptr)
        return;

    if (lastPresetFolder == juce::File())
        lastPresetFolder = defaultPresetFolder (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));

    const auto& dialog = save ? saveDialog : openDialog;
    const auto initial = save ? lastPresetFolder.getChildFile ("Untitled." + presetExtension) : lastPresetFolder;
    fileChooser = std::make_unique<juce::FileChooser> (dialog.title, initial, dialog.patterns, true, false, this);
    fileChooser->launchAsync (dialog.flags,
                              [this, save] (const juce::FileChooser& chooser) { presetChooserFinished (save, chooser); });
}

void Editor::presetChooserFinished (bool save, const juce::FileChooser& chooser)
{
    const auto file = chooser.getResult();

    // The chooser is destroyed when this callback returns, whatever the outcome.
    const std::unique_ptr<juce::FileChooser> finished = std::move (fileChooser);
    juce::ignoreUnused (finished);

    presetFileChosen (save, file);
}

void Editor::presetFileChosen (bool save, juce::File file)
{
    // A cancelled dialog reports nothing.
    if (file == juce::File())
        return;

    // The next dialog starts in the file's folder only when that exists: "sub/dir" names a file
    // in a folder that does not, and a folder returned in place of a file (the name "..") says
    // nothing of where the dialog was.
    if (const auto folder = file.getParentDirectory(); folder.isDirectory() && ! file.isDirectory())
        lastPresetFolder = folder;

    if (save)
    {
        presetSaveChosen (file);
        return;
    }

    juce::String error;

    if (processorRef.loadPresetFile (file, error))
        presetLoaded (file.getFileNameWithoutExtension());
    else
        setStatus (error, true);
}

void Editor::presetSaveChosen (juce::File file)
{
    // An empty name, "." or ".." comes back as a folder, and a file named after that folder
    // would land outside the one the person chose.
    if (file.isDirectory() && ! file.hasFileExtension (presetExtension))
    {
        setStatus (presetNameMessage, true);
        return;
    }

    // The dialog asked about replacing a file only for the name as typed.
    const auto extensionAdded = file.getFileExtension().isEmpty();

    if (extensionAdded)
        file = file.withFileExtension (presetExtension);

    if (! file.hasFileExtension (presetExtension))
    {
        setStatus ("Use the .partiva-preset file extension.", true);
        return;
    }

    // Nothing before the extension would make a hidden file; "." or ".." a name that means a folder.
    const auto name = file.getFileName().dropLastCharacters (file.getFileExtension().length());

    if (name.isEmpty() || name == "." || name == "..")
    {
        setStatus (presetNameMessage, true);
        return;
    }

    if (extensionAdded && file.existsAsFile())
        askBeforeReplacing (file);
    else
        writePresetFile (file);
}

void Editor::askBeforeReplacing (const juce::File& file)
{
    // The question of JUCE's own save dialog. The editor owns it, so it closes with the editor.
    overwriteAlert.reset (getLookAndFeel().createAlertWindow (
        TRANS ("File already exists"),
        TRANS ("There's already a file called: FLNM").replace ("FLNM", file.getFullPathName()) + "\n\n"
            + TRANS ("Are you sure you want to overwrite it?"),
        TRANS ("Overwrite"), TRANS ("Cancel"), {}, juce::MessageBoxIconType::WarningIcon, 2, this));

    const auto answered = [editor = juce::Component::SafePointer<Editor> (this), file] (int result)
    {
        if (editor == nullptr)
            return;

        // The alert is destroyed when this callback returns, whatever the answer.
        const std::unique_ptr<juce::AlertWindow> finished = std::move (editor->overwriteAlert);

        if (result != 0)
            editor->writePresetFile (file);
    };

    overwriteAlert->enterModalState (true, juce::ModalCallbackFunction::create (answered), false);
}

void Editor::writePresetFile (const juce::File& file)
{
    juce::String error;

    if (processorRef.savePresetFile (file, error))
        setStatus ("Saved " + file.getFileNameWithoutExtension() + ".", false);
    else
        setStatus (error, true);
}

void Editor::presetLoaded (const juce::String& name)
{
    showLayer (0);
    refreshFromProcessor();

    setStatus ("Loaded " + name + ".", false);
}

} // namespace partiva
