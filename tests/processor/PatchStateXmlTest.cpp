/*
 * Checks the guarded state XML layer against JUCE's own reader and writer. States the processor
 * writes, as text or in the host's binary envelope, must pass isSafeStateText and parse back
 * equivalent. Documents that could exhaust or stall JUCE's parser are refused before it sees them:
 * too many element openings wherever they hide, document types, processing instructions followed
 * by text inside an element, malformed envelopes and UTF-8 cut off mid-sequence. The envelope is
 * compared byte for byte with JUCE's copyXmlToBinary. A preset file with malformed UTF-8 is
 * refused and leaves the written state as it was.
 */
#include "PatchStateTestHelpers.h"
#include "StateTextHelpers.h"

#include "processor/StateXml.h"

#include <gtest/gtest.h>

namespace partiva
{
namespace
{

using namespace partiva::test;

TEST (StateXml, AcceptsEveryStateTheProcessorWrites)
{
    Processor processor;
    juce::String error;
    ASSERT_TRUE (processor.applyScript ("def pitch(index):\n    if index < 3:\n        return 1\n    return 0\n",
                                        std::nullopt, error));
    // Bare, doubled and tripled '<' in the draft must come out escaped, or isSafeStateText could
    // count them as element openings.
    processor.setDraftText ("a < b and c <<< d </ e");

    // True writes the host form with the editor's state, false the preset form without it; both
    // must be accepted.
    for (bool editorState : { true, false })
    {
        const auto text = ProcessorTestAccess::writeState (processor, editorState)->toString();
        EXPECT_TRUE (isSafeStateText (text));
        const auto parsed = parseStateXml (text);
        ASSERT_NE (parsed, nullptr);
        EXPECT_TRUE (parsed->isEquivalentTo (ProcessorTestAccess::writeState (processor, editorState).get(), false));
    }

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // JUCE's unguarded reader is the reference: on a state the processor wrote, the guarded reader
    // must give the same element.
    const auto fromJuce = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    const auto fromGuard = stateXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (fromGuard, nullptr);
    EXPECT_TRUE (fromGuard->isEquivalentTo (fromJuce.get(), false));

    // The text ends at its zero byte, also where the length counts that byte.
    auto counted = block;
    // Word 1 of the envelope, after the 32-bit magic word, holds the text's byte length; adding
    // one makes it include the terminating zero.
    static_cast<juce::uint32*> (counted.getData())[1] += 1;
    const auto fromCounted = stateXmlFromBinary (counted.getData(), (int) counted.getSize());
    ASSERT_NE (fromCounted, nullptr);
    EXPECT_TRUE (fromCounted->isEquivalentTo (fromJuce.get(), false));
}

// Hosts keep states of earlier versions; only a carriage return in a text is written otherwise.
TEST (StateXml, HostEnvelopeIsJucesWithCarriageReturnsAsReferences)
{
    Processor processor;
    processor.setDraftText ("first line\nsecond line");
    const auto element = ProcessorTestAccess::writeState (processor, true);

    juce::MemoryBlock ours, juces;
    copyStateXmlToBinary (*element, ours);
    juce::AudioProcessor::copyXmlToBinary (*element, juces);
    EXPECT_EQ (ours, juces);
    // The envelope's text is the element written on a single line, so hostEnvelope of that text
    // rebuilds the same bytes.
    EXPECT_EQ (hostEnvelope (stateXmlText (*element, juce::XmlElement::TextFormat().singleLine())), ours);

    processor.setDraftText ("first line\r\nsecond line");
    copyStateXmlToBinary (*ProcessorTestAccess::writeState (processor, true), ours);
    // The text starts after the two 32-bit header words, 8 bytes in all.
    const juce::String text (static_cast<const char*> (ours.getData()) + 8);
    // The carriage return becomes the reference &#13; while the newline stays a literal byte.
    EXPECT_TRUE (text.contains ("<Draft>first line&#13;\nsecond line</Draft>")) << text;
    // The length word counts the escaped text's UTF-8 bytes, with no terminating zero.
    EXPECT_EQ (static_cast<const juce::uint32*> (ours.getData())[1], (juce::uint32) text.getNumBytesAsUTF8());
}

TEST (StateXml, BoundsTheElementOpeningsWhateverHidesThem)
{
    const auto openings = [] (int count, const char* opening)
    {
        return juce::String::repeatedString (opening, count);
    };

    // The bound is inclusive: exactly maxStateElementOpenings openings pass, one more fails.
    EXPECT_TRUE (isSafeStateText (openings (maxStateElementOpenings, "<a>")));
    EXPECT_FALSE (isSafeStateText (openings (maxStateElementOpenings + 1, "<a>")));

    // Closing tags do not count, so a well-formed but deep document is still refused ...
    EXPECT_TRUE (isSafeStateText (openings (maxStateElementOpenings, "<a></a>")));
    EXPECT_FALSE (isSafeStateText (openings (maxStateElementOpenings + 1, "<a>") + openings (maxStateElementOpenings + 1, "</a>")));

    // ... and openings hidden behind quotes, comments or broken tags count all the same.
    EXPECT_FALSE (isSafeStateText ("<a x='" + openings (maxStateElementOpenings, "<b>") + "'/>"));
    EXPECT_FALSE (isSafeStateText ("<!-- " + openings (maxStateElementOpenings + 1, "<b>") + " -->"));
}

TEST (StateXml, RefusesDocumentTypes)
{
    for (const char* text : { "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>", "<?xml version=\"1.0\"?><!doctype a><a/>" })
    {
        EXPECT_FALSE (isSafeStateText (text)) << text;
        EXPECT_EQ (parseStateXml (text), nullptr) << text;
    }
}

// Inside an element JUCE's parser never gets past a processing instruction followed by text.
TEST (StateXml, RefusesProcessingInstructionsThatTextFollows)
{
    struct Case
    {
        const char* text;
        bool safe;
    };

    const Case cases[] {
        { "<a><?x?>b</a>", false },
        { "<a><?x?>  <!-- c --> <?y?>\r\n b</a>", false },
        { "<a>text <?x?>more</a>", false },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<a/>", true },
        { "<a><?x?><b/></a>", true },
        { "<a><?x?> <!-- c --> </a>", true },
        { "<a><!-- c -->b</a>", true },   // the text reader passes over comments
        { "<a><?x", true },              // unterminated: JUCE stops at the end
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (isSafeStateText (c.text), c.safe) << c.text;

        // Safe cases are not parsed: an unterminated text such as "<a><?x" passes the check
        // without being a state.
        if (! c.safe)
        {
            EXPECT_EQ (parseStateXml (c.text), nullptr) << c.text;
        }
    }
}

TEST (StateXml, BinaryEnvelopeRefusesWhatIsNoState)
{
    const auto block = hostEnvelope (juce::String::repeatedString ("<a>", 200000));
    EXPECT_EQ (stateXmlFromBinary (block.getData(), (int) block.getSize()), nullptr);

    // A null pointer with a nonzero size, eight bytes with room for the header only, and bytes
    // with no envelope.
    EXPECT_EQ (stateXmlFromBinary (nullptr, 100), nullptr);
    EXPECT_EQ (stateXmlFromBinary ("12345678", 8), nullptr);
    EXPECT_EQ (stateXmlFromBinary ("not a state at all", 18), nullptr);
}

} // namespace
} // namespace partiva

namespace partiva
{
namespace
{

// JUCE's string iteration trusts UTF-8 lead bytes: a malformed sequence at the end of the text
// would make the parser read past it, so such bytes never become text.
TEST (StateXml, MalformedUtf8IsRefusedBeforeJuceReadsIt)
{
    const juce::String goodText ("<PartivaState version=\"3\"/>");
    // 0xf0 opens a four-byte UTF-8 sequence that the text then cuts off.
    const std::string truncated = "<PartivaState version=\"3\"/>\xf0";

    juce::String text ("unchanged");
    // On failure the output string keeps its previous value.
    EXPECT_FALSE (textFromOutsideBytes (truncated.data(), truncated.size(), text));
    EXPECT_EQ (text, "unchanged");
    EXPECT_TRUE (textFromOutsideBytes (goodText.toRawUTF8(), goodText.getNumBytesAsUTF8(), text));
    EXPECT_EQ (text, goodText);

    const std::string goodBody = "<PartivaState/>";
    // The same body with and without the dangling lead byte shows that the envelope path applies
    // the UTF-8 check.
    const auto good = hostEnvelope (goodBody.data(), goodBody.size());
    EXPECT_NE (stateXmlFromBinary (good.getData(), (int) good.getSize()), nullptr);
    const std::string badBody = "<PartivaState/>\xf0";
    const auto bytes = hostEnvelope (badBody.data(), badBody.size());
    EXPECT_EQ (stateXmlFromBinary (bytes.getData(), (int) bytes.getSize()), nullptr);
}

TEST (PresetFileBytes, MalformedUtf8FileCannotBeRead)
{
    Processor processor;
    const auto before = ProcessorTestAccess::writeState (processor, true)->toString();
    const auto file = juce::File::createTempFile (".partiva-py");
    // 0xe2 0x9c are two bytes of a three-byte sequence, so the file ends mid-character.
    const std::string bytes = "layers = 3\n# broken\xe2\x9c";
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    juce::String error;
    EXPECT_FALSE (processor.loadPresetFile (file, error));
    EXPECT_EQ (error, "Could not read " + file.getFileName() + ".");
    // The state, compared as written text, is the same as before the failed load.
    EXPECT_EQ (ProcessorTestAccess::writeState (processor, true)->toString(), before);
    file.deleteFile();
}

} // namespace
} // namespace partiva
