/*
 * Feeds a processor states of its own making that carry junk, through both the host route and the
 * preset-file route, and checks whether it takes them and what it keeps. A distinctive patch is
 * written out as single-line XML, and each JunkCase rewrites that text with plain string edits
 * before a fresh reader processor receives it. Whether the reader took the state is read from a
 * change of stateVersion or from the result of loadPresetFile. A taken state must bring the
 * patch's seed and the case's parameter value, drop the junk, stay short, and read back the same
 * through both routes; a refused one must leave the reader's patch untouched.
 */
#include "OwnStateReadBack.h"
#include "PatchStateTestHelpers.h"
#include "StateTextHelpers.h"

#include "processor/StateXml.h"

#include <gtest/gtest.h>

#include <functional>

namespace partiva
{
namespace
{

using namespace partiva::test;

// Written as a single line, so anchors such as "<PARAM id=\"output\"" can be found with no line
// breaks inside them.
juce::String stateText (Processor& processor)
{
    return ProcessorTestAccess::writeState (processor, true)->toString (juce::XmlElement::TextFormat().singleLine());
}

// The text with insertion placed right after the first occurrence of anchor.
juce::String inserted (const juce::String& text, const char* anchor, const juce::String& insertion)
{
    // When the anchor is missing, the text comes back unchanged, and junkState then reports the
    // case as one that changed nothing.
    const auto at = text.indexOf (anchor);
    return at < 0 ? text : text.substring (0, at + (int) strlen (anchor)) + insertion + text.substring (at + (int) strlen (anchor));
}

// The text with the content of its Parameters element replaced.
juce::String withParameters (const juce::String& text, const juce::String& content)
{
    // begin points just past the opening tag and end points at the closing tag, so every PARAM
    // entry between them is replaced by content.
    const auto begin = text.indexOf ("<Parameters>") + (int) strlen ("<Parameters>");
    const auto end = text.indexOf ("</Parameters>");
    return text.substring (0, begin) + content + text.substring (end);
}

// Joins count pieces, each built from its index, through one MemoryOutputStream instead of growing
// a String piece by piece.
juce::String repeated (int count, const std::function<juce::String (int)>& piece)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < count; ++i)
        out << piece (i);

    return out.toString();
}

struct JunkCase
{
    const char* name;
    std::function<juce::String (const juce::String& state)> junk;
    // Whether the reader must accept the state at all.
    bool taken;
    const char* id = nullptr; // a parameter whose value the case decides
    // The value that plainValue must read for id; it is ignored when id is null.
    float value = 0.0f;
};

void PrintTo (const JunkCase& c, std::ostream* out)
{
    *out << c.name;
}

// In TheLastOfRepeatedEntriesDecides the inserted 0.125 comes first, so the patch's own later
// layer5_gain entry decides and 0.7 is expected. In AnEntryOfAnotherTagIsNoParameter the output
// entry is renamed VALUE, so the case expects 0.7 rather than the 0.5 that entry holds.
const JunkCase junkCases[] {
    { "ThousandUnknownEntries",
      [] (const juce::String& s)
      {
          // Keeps the single known output entry at 0.5 and adds a thousand PARAM entries with
          // unknown ids after it.
          return withParameters (s, "<PARAM id=\"output\" value=\"0.5\"/>"
                                        + repeated (1000, [] (int i) { return "<PARAM id=\"junk" + juce::String (i) + "\" value=\"1\"/>"; }));
      },
      true, "output", 0.5f },
    { "UnknownAttributes",
      [] (const juce::String& s)
      {
          // The inner insert adds two unknown attributes to the Parameters element, and the outer
          // one adds two more to the output entry.
          return inserted (inserted (s, "<Parameters", " colour=\"red\" base64:blob=\"4.AAAAAA\""), "<PARAM id=\"output\"",
                           " unit=\"dB\" note=\"loud\"");
      },
      true, "output", 0.5f },
    { "HugeUnknownAttribute",
      [] (const juce::String& s) { return inserted (s, "<Parameters", " filler=\"" + juce::String::repeatedString ("x", 1100000) + "\""); },
      true },
    { "HugeValueText",
      [] (const juce::String& s) { return s.replace ("id=\"output\" value=\"0.5\"", "id=\"output\" value=\"0.25" + juce::String::repeatedString ("0", 1100000) + "\""); },
      true, "output", 0.25f },
    { "UnknownEntriesWithKnownChildren",
      [] (const juce::String& s) { return inserted (s, "<PARAM id=\"output\" value=\"0.5\"", "><junk a=\"1\"/>text</PARAM><PARAM id=\"x\""); },
      true, "output", 0.5f },
    { "TheLastOfRepeatedEntriesDecides",
      [] (const juce::String& s) { return inserted (s, "<Parameters>", "<PARAM id=\"layer5_gain\" value=\"0.125\"/>"); },
      true, "layer5_gain", 0.7f },
    { "AnEntryOfAnotherTagIsNoParameter",
      [] (const juce::String& s) { return s.replace ("<PARAM id=\"output\"", "<VALUE id=\"output\""); },
      true, "output", 0.7f },
    { "AsManyAttributesAsAllowed",
      [] (const juce::String& s)
      { return inserted (s, "<Parameters", repeated (maxStateElementAttributes, [] (int i) { return " a" + juce::String (i) + "=\"\""; })); },
      true },
    { "OneAttributeTooMany",
      [] (const juce::String& s)
      {
          // A wave's own three attributes, and the rest up to one beyond the limit.
          return inserted (s, "<Wave", repeated (maxStateElementAttributes + 1 - 3, [] (int i) { return " a" + juce::String (i) + "=''"; }));
      },
      false },
    { "SixtyFourThousandEmptyAttributes",
      [] (const juce::String& s) { return inserted (s, "<Parameters", repeated (64000, [] (int i) { return " a" + juce::String (i) + "=\"\""; })); },
      false },
};

class StateJunkTest : public ::testing::TestWithParam<JunkCase>
{
protected:
    // The processor that reads the junk starts from a patch unlike the one in the text.
    std::unique_ptr<Processor> reader = std::make_unique<Processor>();

    // Builds the source state anew for each test and applies the case's junk to it; EXPECT_NE is
    // used instead of ASSERT_NE because the function returns a value.
    juce::String junkState()
    {
        Processor source;
        makeDistinctivePatch (source);
        const auto state = stateText (source);
        const auto junk = GetParam().junk (state);
        EXPECT_NE (junk, state) << "the case must change the state";
        return junk;
    }

    void expectTaken (bool taken, const PatchRecord& before)
    {
        if (! taken)
        {
            expectPatchUnchanged (before, *reader);
            return;
        }

        EXPECT_EQ (reader->getSeed(), distinctivePatchSeed);

        if (GetParam().id != nullptr)
        {
            EXPECT_NEAR (plainValue (*reader, GetParam().id), GetParam().value, 1e-6f);
        }

        // Only what the instrument knows is kept.
        const auto next = stateText (*reader);
        // These markers come only from the junk: the junk ids, the colour and filler attributes,
        // and the a1 attribute that the attribute cases insert.
        EXPECT_FALSE (next.contains ("junk") || next.contains ("colour") || next.contains ("filler") || next.contains (" a1=\""));
        // The largest junk adds over a million characters, so a state under 60000 characters shows
        // that the junk was dropped and not kept.
        EXPECT_LT (next.length(), 60000);
    }
};

TEST_P (StateJunkTest, HostStateIsTakenWithoutItsJunkAndSavesWhatReadsBack)
{
    const auto block = hostEnvelope (junkState());
    const auto before = recordPatch (*reader);
    reader->setStateInformation (block.getData(), (int) block.getSize());
    // The host route returns no result, so taking is read from stateVersion moving away from the
    // value recorded before.
    const bool taken = reader->stateVersion.load() != before.stateVersion;
    ASSERT_EQ (taken, GetParam().taken);
    expectTaken (taken, before);

    if (taken)
    {
        // Each helper returns an empty string when the reader's state reads back the same through
        // that route.
        EXPECT_EQ (hostStateReadBackDifference (*reader), juce::String());
        EXPECT_EQ (presetReadBackDifference (*reader, juce::File::createTempFile (".partiva-preset")), juce::String());
    }
}

TEST_P (StateJunkTest, PresetIsTakenWithoutItsJunkAndSavesWhatReadsBack)
{
    const auto text = junkState();
    // Texts over 1 MiB, such as the two cases with 1100000 extra characters, are expected to be
    // refused by the file route whatever the case says.
    const bool tooLarge = text.getNumBytesAsUTF8() > 1024 * 1024;

    const auto file = juce::File::createTempFile (".partiva-preset");
    ASSERT_TRUE (file.replaceWithText (text));
    const auto before = recordPatch (*reader);
    juce::String error;
    const bool taken = reader->loadPresetFile (file, error);
    // Deleted before any assertion can end the test early, so the temporary file does not outlive
    // a failure; only its name is used afterwards.
    file.deleteFile();
    ASSERT_EQ (taken, GetParam().taken && ! tooLarge) << error;
    expectTaken (taken, before);

    if (taken)
    {
        EXPECT_EQ (hostStateReadBackDifference (*reader), juce::String());
        EXPECT_EQ (presetReadBackDifference (*reader, juce::File::createTempFile (".partiva-preset")), juce::String());
    }
    else
    {
        // The size refusal names the file, while a text that was read but not accepted gets the
        // general preset message.
        EXPECT_EQ (error, tooLarge ? "Could not read " + file.getFileName() + "." : juce::String ("Could not read the Partiva preset."));
    }
}

INSTANTIATE_TEST_SUITE_P (Junk, StateJunkTest, ::testing::ValuesIn (junkCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace partiva
