#include "Editor.h"

#include "../processor/FactoryPresets.h"

namespace partiva
{
namespace
{
const juce::String presetExtension = "partiva-preset";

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

juce::File defaultPresetFolder (const juce::File& documentsFolder)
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
    // Only one dialog exists at a time.
    if (fileChooser != nullptr)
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

    lastPresetFolder = file.getParentDirectory();
    juce::String error;

    if (! save)
    {
        if (processorRef.loadPresetFile (file, error))
            presetLoaded (file.getFileNameWithoutExtension());
        else
            setStatus (error, true);

        return;
    }

    if (file.getFileExtension().isEmpty())
        file = file.withFileExtension (presetExtension);

    if (! file.hasFileExtension (presetExtension))
    {
        setStatus ("Use the .partiva-preset file extension.", true);
        return;
    }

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
