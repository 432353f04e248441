/*
 * Exercises loading and saving preset files through a fixture that gives each test a fresh
 * temporary folder and processor and presets the error to a marker, so every call's message is
 * seen. Saved presets must be CRLF XML without the editor's state and must load into another
 * processor. Files whose extension is .partiva-py in any case are applied as scripts, and state
 * text in a file with another extension is read as a state. Loads that must fail, from a
 * parameterised table and from devices, pipes, folders, oversized or deeply nested files, leave
 * the patch as recorded before. Saves that must fail, from missing folders, file size limits or
 * overlong names, leave the folder's contents unchanged.
 */
#include "PatchStateTestHelpers.h"
#include "support/FileSizeLimit.h"
#include "support/FolderSnapshot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace partiva
{
namespace
{

using namespace partiva::test;

// Each test gets its own folder, deleted recursively afterwards, and a processor with the default
// patch.
class PresetFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("partiva-presets");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    bool load (const juce::File& file)
    {
        // The marker shows whether a call set the error; successful loads and saves are expected
        // to clear it.
        error = "untouched";
        return processor->loadPresetFile (file, error);
    }

    bool save (const juce::File& file)
    {
        error = "untouched";
        return processor->savePresetFile (file, error);
    }

    juce::File write (const juce::String& name, const void* data, size_t size)
    {
        const auto file = folder.getChildFile (name);

        if (size == 0) // replaceWithData would delete the file instead
            EXPECT_TRUE (file.deleteFile() && file.create().wasOk());
        else
            EXPECT_TRUE (file.replaceWithData (data, size));

        return file;
    }

    juce::File writeText (const juce::String& name, const juce::String& text)
    {
        return write (name, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::File folder;
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
    juce::String error;
};

//==============================================================================
TEST_F (PresetFileTest, SavedPresetIsCrLfXmlWithoutTheEditorsState)
{
    // The distinctive patch makes the saved file differ from a default patch.
    makeDistinctivePatch (*processor);
    const auto file = folder.getChildFile ("Mine.partiva-preset");
    ASSERT_TRUE (save (file)) << error;
    EXPECT_TRUE (error.isEmpty());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (bytes.getData())), bytes.getSize());

    // The declaration line itself already ends in CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 60);
    // 0xef is the first byte of a UTF-8 byte-order mark.
    EXPECT_NE (static_cast<const juce::uint8*> (bytes.getData())[0], 0xef); // no byte-order mark
    EXPECT_TRUE (text.contains ("\r\n"));

    const auto* raw = static_cast<const char*> (bytes.getData());

    // Every LF in the file, not only inside texts, must follow a CR; the loop stops at the first
    // bare one.
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (raw[i] == '\n')
        {
            ASSERT_TRUE (i > 0 && raw[i - 1] == '\r') << "bare LF at " << i;
        }
    }

    // The wrap setting and the draft belong to the editor's state and stay out of a preset.
    EXPECT_FALSE (text.contains ("wrapCode"));
    EXPECT_FALSE (text.contains ("<Draft"));
    // The applied script is kept with each newline written as CRLF.
    EXPECT_TRUE (text.contains ("<Applied>" + distinctivePatchScript().replace ("\n", "\r\n")));
}

TEST_F (PresetFileTest, APresetSavedByOneProcessorLoadsIntoAnother)
{
    makeDistinctivePatch (*processor);
    const auto file = folder.getChildFile ("Mine.partiva-preset");
    ASSERT_TRUE (save (file));

    Processor other;
    // An editor state of the loader's own shows which parts a preset replaces and which it leaves.
    other.wrapCode = false;
    other.setDraftText ("other draft");
    const auto version = other.stateVersion.load();
    juce::String otherError;
    ASSERT_TRUE (other.loadPresetFile (file, otherError)) << otherError;
    EXPECT_TRUE (otherError.isEmpty());

    const auto values = parameterValues (*processor);
    const auto loaded = parameterValues (other);

    // Parameters are compared one by one within float rounding.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (loaded[i], values[i], 1e-6f) << i;

    EXPECT_EQ (other.getSeed(), distinctivePatchSeed);
    EXPECT_TRUE (sameWaveform (other.getWaveform (0), processor->getWaveform (0)));
    EXPECT_TRUE (sameWaveform (other.getWaveform (1), processor->getWaveform (1)));
    EXPECT_TRUE (sameProgram (*copyMessageProgram (other), *copyMessageProgram (*processor)));

    // The draft becomes the applied text; the wrap setting stays the editor's.
    const auto applied = appliedTextOf (other);
    EXPECT_EQ (other.getDraftText(), applied);
    EXPECT_TRUE (applied.startsWith ("seed(" + juce::String (distinctivePatchSeed) + ")"));
    EXPECT_FALSE (other.wrapCode);
    // A successful load bumps stateVersion exactly once.
    EXPECT_EQ (other.stateVersion.load(), version + 1);
}

TEST_F (PresetFileTest, FilesUpTo1MiBAreRead)
{
    makeDistinctivePatch (*processor);
    auto text = ProcessorTestAccess::writeState (*processor, false)->toString();
    // Padding brings the file to exactly 1048576 bytes; white space after the root element keeps
    // the XML valid.
    const int padding = 1024 * 1024 - (int) text.getNumBytesAsUTF8();
    ASSERT_GT (padding, 0);
    text += juce::String::repeatedString (" ", padding); // white space after the element

    Processor other;
    const auto exact = writeText ("Exact.partiva-preset", text);
    ASSERT_EQ (exact.getSize(), 1024 * 1024);
    juce::String otherError;
    EXPECT_TRUE (other.loadPresetFile (exact, otherError)) << otherError;
    EXPECT_EQ (other.getSeed(), distinctivePatchSeed);

    // One more space makes 1048577 bytes, which is refused as unreadable with the patch left as
    // recorded.
    const auto tooLarge = writeText ("Large.partiva-preset", text + " ");
    const auto before = recordPatch (*processor);
    EXPECT_FALSE (load (tooLarge));
    EXPECT_EQ (error, "Could not read Large.partiva-preset.");
    expectPatchUnchanged (before, *processor);
}

// A device reports no length and may never end; it is no regular file and is refused unread.
TEST_F (PresetFileTest, EndlessDevicesAreRefused)
{
   #if JUCE_LINUX
    const juce::File zero ("/dev/zero");
    ASSERT_TRUE (zero.exists());

    for (const char* name : { "Zero.partiva-preset", "Zero.partiva-py" })
    {
        SCOPED_TRACE (name);
        // A link with a preset name and one with a script name both lead to the device.
        const auto link = folder.getChildFile (name);
        ASSERT_TRUE (zero.createSymbolicLink (link, true));

        const auto before = recordPatch (*processor);
        EXPECT_FALSE (load (link));
        EXPECT_EQ (error, "Could not read " + juce::String (name) + ".");
        expectPatchUnchanged (before, *processor);
    }

    // Loaded directly, the error names the device file by its own name.
    EXPECT_FALSE (load (zero));
    EXPECT_EQ (error, "Could not read zero.");
   #else
    GTEST_SKIP() << "needs /dev/zero";
   #endif
}

// Opening a named pipe waits until something writes to it, so a pipe is refused before it is
// opened, whoever might write to it.
TEST_F (PresetFileTest, APipeIsRefusedWithoutWaitingForAWriter)
{
   #if JUCE_LINUX
    makeDistinctivePatch (*processor);

    for (const char* name : { "Piped.partiva-preset", "Piped.partiva-py" })
    {
        SCOPED_TRACE (name);
        const auto fifo = folder.getChildFile (name);
        // The FIFO gets owner read-write permission, and nothing writes to it unless the load
        // blocks.
        ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

        const auto before = recordPatch (*processor);
        // The load runs on its own thread, so a load stuck in opening the pipe cannot hang the
        // test.
        auto loading = std::async (std::launch::async, [&] { return load (fifo); });

        if (loading.wait_for (std::chrono::seconds (10)) == std::future_status::timeout)
        {
            // A writer that comes and goes releases the waiting load, so the test ends.
            ::close (::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));
            loading.wait();
            ADD_FAILURE() << "the load waited for a writer";
        }

        // get() joins the load before the error it writes is read here.
        EXPECT_FALSE (loading.get());
        EXPECT_EQ (error, "Could not read " + juce::String (name) + ".");
        expectPatchUnchanged (before, *processor);
    }
   #else
    GTEST_SKIP() << "needs named pipes";
   #endif
}

TEST_F (PresetFileTest, ScriptFilesAreAppliedAsPresetsWhateverTheCaseOfTheirExtension)
{
    for (const char* name : { "Pad.partiva-py", "Pad.PARTIVA-PY", "Pad.Partiva-Py" })
    {
        SCOPED_TRACE (name);
        processor->wrapCode = true;
        // The header line picks the two waveforms; the script sets the layer count and a gain
        // formula for every layer.
        const auto file = writeText (name, "# waveforms: square, saw\nlayers = 3\ndef gain(index):\n    return 0.5\n");
        ASSERT_TRUE (load (file)) << error;
        EXPECT_TRUE (error.isEmpty());
        EXPECT_TRUE (sameWaveform (processor->getWaveform (0), shapedWaveform (WaveformShape::square)));
        EXPECT_TRUE (sameWaveform (processor->getWaveform (1), shapedWaveform (WaveformShape::saw)));
        EXPECT_EQ (processor->effectiveLayerCount(), 3);
        // With no seed in the script, the loaded seed is 1.
        EXPECT_EQ (processor->getSeed(), 1u);
        // layer3_gain shows the gain formula reached layer 3, the last of the three layers.
        EXPECT_NEAR (plainValue (*processor, "layer3_gain"), 0.5f, 1e-6f);
        // The draft is the file's text exactly, and wrapCode keeps the value set before the load.
        EXPECT_EQ (processor->getDraftText(), "# waveforms: square, saw\nlayers = 3\ndef gain(index):\n    return 0.5\n");
        EXPECT_TRUE (processor->wrapCode);

        // Loading another patch in between shows that each load really applies.
        juce::String ignored;
        ASSERT_TRUE (processor->loadFactoryPreset (0, ignored));
    }
}

TEST_F (PresetFileTest, AStateFileIsReadAsAPresetWhateverItsExtension)
{
    makeDistinctivePatch (*processor);
    const auto text = ProcessorTestAccess::writeState (*processor, false)->toString();

    Processor other;
    juce::String otherError;
    // The last name contains .partiva-py without ending in it, so it too is read as a state.
    EXPECT_TRUE (other.loadPresetFile (writeText ("odd.txt", text), otherError)) << otherError;
    EXPECT_EQ (other.getSeed(), distinctivePatchSeed);
    EXPECT_TRUE (other.loadPresetFile (writeText ("noextension", text), otherError)) << otherError;
    EXPECT_TRUE (other.loadPresetFile (writeText ("script.partiva-py.bak", text), otherError)) << otherError;
}

//==============================================================================
struct RefusedFile
{
    // Names the instantiated case.
    const char* testName;
    const char* fileName;
    const char* content;       // null: the file is not created
    const char* message;       // exact, or a prefix ending in ": "
};

const RefusedFile refusedFiles[] {
    { "Missing", "Gone.partiva-preset", nullptr, "Could not read Gone.partiva-preset." },
    { "NotXml", "Text.partiva-preset", "just some words", "Could not read the Partiva preset." },
    { "Empty", "Empty.partiva-preset", "", "Could not read the Partiva preset." },
    { "TruncatedXml", "Cut.partiva-preset", "<?xml version=\"1.0\"?>\r\n<PartivaState version=\"3\"><Applied>layers = 2", "Could not read the Partiva preset." },
    { "DocumentType", "Entity.partiva-preset",
      "<!DOCTYPE s [<!ENTITY e \"&e;\">]><PartivaState version=\"3\"><Applied>&e;</Applied></PartivaState>",
      "Could not read the Partiva preset." },
    { "OtherXml", "Other.partiva-preset", "<Something version=\"3\"/>", "Unsupported Partiva state format." },
    { "FutureVersion", "New.partiva-preset", "<PartivaState version=\"4\"/>", "Unsupported Partiva state format." },
    { "MissingParts", "Bare.partiva-preset", "<PartivaState version=\"3\"><Applied>layers = 2</Applied></PartivaState>",
      "The preset is missing its parameters, waveforms, or script." },
    { "StateScriptDoesNotCompile", "Bad.partiva-preset", "<PartivaState version=\"3\"><Applied>layers = (</Applied></PartivaState>", "Line 1: " },
    { "ScriptHeaderBad", "Pad.partiva-py", "# waveforms: pulse, sine\nlayers = 2\n",
      "Pad - Unknown waveform 'pulse'. Choose sine, triangle, saw, or square." },
    { "ScriptDoesNotCompile", "Broken Pad.PARTIVA-PY", "\nlayers = 2 +\n", "Broken Pad - Line 2: " },
    { "ScriptNotFinite", "Nan.partiva-py", "def decay(index):\n    return log(index - 3)\n",
      "decay gives an invalid result at time 0 and pitch 60 for layer 1" },
};

// Runs the fixture once for each row of refusedFiles.
class RefusedFileTest : public PresetFileTest, public ::testing::WithParamInterface<RefusedFile>
{
};

TEST_P (RefusedFileTest, GivesItsMessageAndLeavesThePatchAsItWas)
{
    const auto& c = GetParam();
    // A distinctive patch and draft make any change a failed load makes visible.
    makeDistinctivePatch (*processor);
    const auto before = recordPatch (*processor);
    // A null content leaves the file uncreated, for the missing-file row.
    const auto file = c.content != nullptr ? writeText (c.fileName, c.content) : folder.getChildFile (c.fileName);

    EXPECT_FALSE (load (file));
    const juce::String message (c.message);

    // A message ending in ": " fixes only the start of the error.
    if (message.endsWith (": "))
    {
        EXPECT_TRUE (error.startsWith (message)) << error;
    }
    else
    {
        EXPECT_EQ (error, message);
    }

    expectPatchUnchanged (before, *processor);
    // A failed load keeps the draft as well as the patch.
    EXPECT_EQ (processor->getDraftText(), distinctivePatchDraft);
}

// Each row's testName names its instance.
INSTANTIATE_TEST_SUITE_P (Failures, RefusedFileTest, ::testing::ValuesIn (refusedFiles),
                          [] (const auto& testInfo) { return std::string (testInfo.param.testName); });

TEST_F (PresetFileTest, AFolderCannotBeReadAsAPreset)
{
    const auto before = recordPatch (*processor);
    // The folder's own name appears in the error.
    EXPECT_FALSE (load (folder));
    EXPECT_EQ (error, "Could not read " + folder.getFileName() + ".");
    expectPatchUnchanged (before, *processor);
}

TEST_F (PresetFileTest, DeeplyNestedXmlIsRefusedWithoutHarm)
{
    // Deep enough to overflow any thread's stack inside JUCE's recursive parser.
    const auto text = juce::String::repeatedString ("<a>", 1024 * 1024 / 3);

    // 349525 three-byte openings make 1048575 bytes, just under the read limit, so the file size
    // cannot be what refuses it.
    const auto before = recordPatch (*processor);
    EXPECT_FALSE (load (writeText ("Deep.partiva-preset", text)));
    expectPatchUnchanged (before, *processor);
}

TEST_F (PresetFileTest, AFileThatCannotBeWrittenIsReported)
{
    makeDistinctivePatch (*processor);
    const auto before = recordPatch (*processor);

    // The parent folder is absent, so the save fails and creates nothing.
    const auto inMissingFolder = folder.getChildFile ("no such folder").getChildFile ("Mine.partiva-preset");
    EXPECT_FALSE (save (inMissingFolder));
    EXPECT_EQ (error, "Could not save Mine.partiva-preset.");
    EXPECT_FALSE (inMissingFolder.exists());

    // A folder in the way (one that holds something, so it cannot simply be replaced).
    const auto inTheWay = folder.getChildFile ("Taken.partiva-preset");
    ASSERT_TRUE (inTheWay.createDirectory());
    writeText ("Taken.partiva-preset/inside", "x");
    EXPECT_FALSE (save (inTheWay));
    EXPECT_EQ (error, "Could not save Taken.partiva-preset.");
    // The directory survives the failed save.
    EXPECT_TRUE (inTheWay.isDirectory());

    expectPatchUnchanged (before, *processor);
}

// The formula test runs when a preset is read, not when the layer count moves later on; a
// preset that its reader would refuse is therefore not written at all.
TEST_F (PresetFileTest, APresetItsReaderWouldRefuseIsNotWritten)
{
    // The script applies at the current layer count; only raising the count to 4 reaches 1 / (4 -
    // 4) at layer 4.
    ASSERT_TRUE (processor->applyScript ("def pitch(index):\n    return 1 / (index - 4)\n", std::nullopt, error)) << error;
    const auto file = folder.getChildFile ("Mine.partiva-preset");

    setPlainValue (*processor, "layer_count", 4.0f);
    const auto before = recordPatch (*processor);
    // Saving runs the reader's formula test first and writes nothing when it fails.
    EXPECT_FALSE (save (file));
    EXPECT_EQ (error, "pitch gives an invalid result at time 0 and pitch 60 for layer 4");
    EXPECT_FALSE (file.exists());
    expectPatchUnchanged (before, *processor);

    // With three layers no divisor reaches zero, so the save and a fresh load both succeed.
    setPlainValue (*processor, "layer_count", 3.0f);
    ASSERT_TRUE (save (file)) << error;
    Processor other;
    EXPECT_TRUE (other.loadPresetFile (file, error)) << error;
    EXPECT_EQ (other.effectiveLayerCount(), 3);
}

TEST_F (PresetFileTest, SavingReplacesAnExistingFile)
{
    // The old content is 120000 bytes, so a smaller file afterwards shows the save replaced it
    // rather than writing over its start.
    const auto file = writeText ("Mine.partiva-preset", juce::String::repeatedString ("old content ", 10000));
    ASSERT_TRUE (save (file));

    Processor other;
    juce::String otherError;
    EXPECT_TRUE (other.loadPresetFile (file, otherError)) << otherError;
    EXPECT_LT (file.getSize(), 120000);
}

// A full disk, as the file size limit makes one: the write stops part of the way (the old
// file's replacement would be cut short), or at once (a new file would be empty).
TEST_F (PresetFileTest, AFailedWriteLeavesTheFolderAsItWas)
{
   #if ! JUCE_WINDOWS
    const auto file = folder.getChildFile ("Pad.partiva-preset");
    // The old file holds the default patch, saved before makeDistinctivePatch, so its seed differs
    // from distinctivePatchSeed.
    ASSERT_TRUE (save (file)) << error;
    ASSERT_GT (file.getSize(), 4096); // the first limit cuts its replacement short
    makeDistinctivePatch (*processor);
    // The folder holding only the old preset is the state every failed save must leave.
    const auto before = snapshotFolder (folder);

    // 4096 cuts the replacement of the existing file short; 0 stops any write at once.
    for (const rlim_t limit : { 4096, 0 })
    {
        SCOPED_TRACE (limit);

        // An existing target and a new one: a failed save must neither damage the old file nor
        // leave a partial or temporary file.
        for (const char* name : { "Pad.partiva-preset", "New.partiva-preset" })
        {
            SCOPED_TRACE (name);
            bool saved = false;

            {
                // The inner scope lifts the limit before the folder is compared and before later
                // saves.
                const FileSizeLimit fullDisk (limit);
                ASSERT_TRUE (fullDisk.isApplied());
                saved = save (folder.getChildFile (name));
            }

            EXPECT_FALSE (saved);
            EXPECT_EQ (error, "Could not save " + juce::String (name) + ".");
            EXPECT_TRUE (sameFolder (before, snapshotFolder (folder)));
        }
    }

    // The old preset still loads as the patch it was.
    Processor other;
    EXPECT_TRUE (other.loadPresetFile (file, error)) << error;
    EXPECT_NE (other.getSeed(), distinctivePatchSeed);

    // Once writes succeed again, so does the save.
    ASSERT_TRUE (save (file)) << error;
    EXPECT_TRUE (other.loadPresetFile (file, error)) << error;
    EXPECT_EQ (other.getSeed(), distinctivePatchSeed);
   #else
    GTEST_SKIP() << "needs a file size limit";
   #endif
}

// The file is written beside its target under a temporary name; that name must not be what makes
// a long name fail.
TEST_F (PresetFileTest, NamesAsLongAsTheFileSystemAllowsAreSaved)
{
   #if ! JUCE_WINDOWS // Windows limits the whole path to 260 characters
    // The longest file name this folder's file system takes; the name below uses all of it,
    // extension included.
    const auto nameLimit = (int) pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    ASSERT_GT (nameLimit, 100);
    const juce::String extension (".partiva-preset");
    const auto longest = folder.getChildFile (juce::String::repeatedString ("p", nameLimit - extension.length()) + extension);

    ASSERT_TRUE (save (longest)) << error;
    Processor other;
    EXPECT_TRUE (other.loadPresetFile (longest, error)) << error;

    // One character more is more than the file system takes: nothing is left behind.
    const auto before = snapshotFolder (folder);
    const auto tooLong = folder.getChildFile ("p" + longest.getFileName());
    EXPECT_FALSE (save (tooLong));
    // The error names the file as it was given.
    EXPECT_EQ (error, "Could not save " + tooLong.getFileName() + ".");
    EXPECT_TRUE (sameFolder (before, snapshotFolder (folder)));
   #else
    GTEST_SKIP() << "the file system's name limit is not the path limit";
   #endif
}

} // namespace
} // namespace partiva
