#include "PatchStateTestHelpers.h"

#include <gtest/gtest.h>

namespace partiva
{
namespace
{

using namespace partiva::test;

struct TextCase
{
    const char* name;
    const char* utf8; // a valid script: its line ends and blanks only sit in comments or between lines
};

const TextCase textCases[] {
    { "LoneCarriageReturn", "# one line\rlayers = 2 # not code unless the CR ends the line\n" },
    { "CrLfLineEnds", "layers = 3\r\ndef gain(index):\r\n    return 0.5\r\n" },
    { "MixedLineEnds", "layers = 3\r\n\r\r\n\n# end\r" },
    { "Tabs", "# \tcolumns\t\tand tabs\t\nlayers = 4\n" },
    { "NonAsciiLetters", "# \xc3\x84rger, na\xc3\xafve, \xce\xbb, \xe2\x9c\x93 and \xf0\x9d\x84\x9e\r\nlayers = 2\r\n" },
    { "OnlyBlanks", "\r\n\t \r" },
    // Without a carriage return, which is written as a character reference, blanks alone between
    // two tags are what XML readers pass over.
    { "OnlySpaces", "                              " },
    { "OneLineFeed", "\n" },
    { "BlanksWithoutCarriageReturns", "\n\t \n  \t" },
    { "MarkupCharacters", "# a < b > c & d \" e ' f ]]> &#13; &amp;\nlayers = 2\n" },
};

void PrintTo (const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScriptTextRoundTripTest : public ::testing::TestWithParam<TextCase>
{
protected:
    juce::String text() const { return juce::String::fromUTF8 (GetParam().utf8); }

    // The applied text is the case's script; the draft holds it twice, so the two differ.
    void makePatch (Processor& processor) const
    {
        juce::String error;
        ASSERT_TRUE (processor.applyScript (text(), std::nullopt, error)) << error;
        ASSERT_EQ (appliedTextOf (processor), text());
        processor.setDraftText (text() + text());
    }
};

TEST_P (ScriptTextRoundTripTest, HostStateGivesBackBothTextsByteForByte)
{
    Processor processor;
    makePatch (processor);
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    Processor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (appliedTextOf (restored).toStdString(), text().toStdString());
    EXPECT_EQ (restored.getDraftText().toStdString(), (text() + text()).toStdString());
    EXPECT_TRUE (sameScript (copyMessageProgram (restored)->script, copyMessageProgram (processor)->script));
}

TEST_P (ScriptTextRoundTripTest, PresetFileGivesBackTheAppliedTextByteForByte)
{
    Processor processor;
    makePatch (processor);
    const auto file = juce::File::createTempFile (".partiva-preset");
    juce::String error;
    ASSERT_TRUE (processor.savePresetFile (file, error)) << error;

    Processor restored;
    ASSERT_TRUE (restored.loadPresetFile (file, error)) << error;
    EXPECT_EQ (appliedTextOf (restored).toStdString(), text().toStdString());
    EXPECT_EQ (restored.getDraftText().toStdString(), text().toStdString());
    EXPECT_TRUE (sameScript (copyMessageProgram (restored)->script, copyMessageProgram (processor)->script));
    file.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Texts, ScriptTextRoundTripTest, ::testing::ValuesIn (textCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Patches saved before carriage returns were written as references hold them raw; the XML
// reader gives their line ends as LF, as it always did.
TEST (ScriptTextRoundTrip, RawLineEndsOfEarlierPatchesStillReadAsLineFeeds)
{
    Processor processor;
    juce::String error;
    const juce::String text ("layers = 3\r\n# lone\r# cr\n");
    ASSERT_TRUE (processor.applyScript (text, std::nullopt, error)) << error;
    processor.setDraftText (text);
    const auto element = ProcessorTestAccess::writeState (processor, true);

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*element, state);
    Processor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getDraftText(), "layers = 3\n# lone\n# cr\n");
    EXPECT_EQ (restored.getSeed(), processor.getSeed());
}

} // namespace
} // namespace partiva
