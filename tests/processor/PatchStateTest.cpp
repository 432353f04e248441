/*
 * Tests how the processor writes and reads its "PartivaState" element, both as host state and as a
 * preset. States are built by hand with StateBuilder and waveBlock, so the reader is checked
 * against text the writer did not produce. Round trips and the element layout are checked, along
 * with how versions 1 to 3 map old parameters and waveforms and how the seed and reference
 * attributes are read. Other tests check which wave data decodeWave accepts and how partial host
 * states are read. Refused, malformed or too deeply nested states must leave the recorded patch
 * unchanged, and the host route must refuse them silently.
 */
#include "PatchStateTestHelpers.h"
#include "StateTextHelpers.h"

#include "engine/PartialTableBuilder.h"
#include "processor/StateWaveCodec.h"
#include "processor/StateXml.h"
#include "script/Interpreter.h"
#include "support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace partiva
{
namespace
{

using namespace partiva::test;

//============================================================================== building states by hand
juce::MemoryBlock waveBlock (const Waveform& waveform, int declaredCount, const std::vector<WaveformPoint>& anchors)
{
    // Writes the layout the reader expects: the samples as floats, then a 32-bit count, then x and
    // y for each anchor, all little-endian as MemoryOutputStream writes them.
    juce::MemoryOutputStream out;

    for (auto sample : waveform.samples)
        out.writeFloat (sample);

    // The count is taken separately from anchors, so cases can declare a count that the anchors do
    // not match.
    out.writeInt (declaredCount);

    for (auto& point : anchors)
    {
        out.writeFloat (point.x);
        out.writeFloat (point.y);
    }

    return out.getMemoryBlock();
}

// Builds a Wave element the way the writer lays one out. "points" is 1 only in points mode, and
// the data block carries the anchors even in freehand mode.
std::unique_ptr<juce::XmlElement> waveElement (int slot, const Waveform& waveform)
{
    auto wave = std::make_unique<juce::XmlElement> ("Wave");
    wave->setAttribute ("slot", slot);
    wave->setAttribute ("points", waveform.mode == WaveformMode::points ? 1 : 0);
    // Only the first pointCount entries of the fixed anchor array are anchors in use.
    const std::vector<WaveformPoint> anchors (waveform.points.begin(), waveform.points.begin() + waveform.pointCount);
    // JUCE's base64 form puts the byte count before a dot; the data texts in the decoding tests
    // forge that count.
    wave->setAttribute ("data", waveBlock (waveform, waveform.pointCount, anchors).toBase64Encoding());
    return wave;
}

// Adds children to a PartivaState element in the order calls are made, so tests can leave parts
// out, repeat them or reorder them. It is held by a shared_ptr so lambdas in the case tables can
// return it.
struct StateBuilder
{
    explicit StateBuilder (int version)
    {
        state = std::make_shared<juce::XmlElement> ("PartivaState");
        // The version is set here, before any other attribute; tests overwrite or remove it to
        // build refused states.
        state->setAttribute ("version", version);
    }

    StateBuilder& attribute (const char* name, const juce::String& value)
    {
        state->setAttribute (name, value);
        return *this;
    }

    // Values are written as text, so tests can store "nan", "-inf" or non-numbers and see how the
    // reader treats them.
    StateBuilder& parameters (const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        auto* tree = state->createNewChildElement ("Parameters");

        for (auto& [id, value] : entries)
        {
            auto* entry = tree->createNewChildElement ("PARAM");
            entry->setAttribute ("id", id);
            entry->setAttribute ("value", value);
        }

        return *this;
    }

    StateBuilder& applied (const juce::String& text)
    {
        state->createNewChildElement ("Applied")->addTextElement (text);
        return *this;
    }

    StateBuilder& draft (const juce::String& text)
    {
        state->createNewChildElement ("Draft")->addTextElement (text);
        return *this;
    }

    StateBuilder& wave (int slot, const Waveform& waveform)
    {
        // release hands ownership of the new element to the state.
        state->addChildElement (waveElement (slot, waveform).release());
        return *this;
    }

    StateBuilder& wave (std::unique_ptr<juce::XmlElement> element)
    {
        state->addChildElement (element.release());
        return *this;
    }

    // A complete preset: parameters, script and both waveforms.
    StateBuilder& complete()
    {
        // Enough for a preset read to succeed: one parameter, a script that sets two layers, and a
        // wave in each slot.
        return parameters ({ { "layer1_gain", "0.5" } })
            .applied ("layers = 2\n")
            .wave (0, shapedWaveform (WaveformShape::saw))
            .wave (1, shapedWaveform (WaveformShape::square));
    }

    std::shared_ptr<juce::XmlElement> state;
};

juce::MemoryBlock hostState (const juce::XmlElement& element)
{
    juce::MemoryBlock block;
    // Wraps the element in the binary form setStateInformation expects, so the host route can be
    // tested with hand-built states.
    juce::AudioProcessor::copyXmlToBinary (element, block);
    return block;
}

//==============================================================================
class PatchStateTest : public ::testing::Test
{
protected:
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();

    // Presets the error to "untouched", so a test can see whether the reader wrote it; a
    // successful read leaves it empty.
    bool read (const juce::XmlElement& element, bool asPreset)
    {
        error = "untouched";
        return ProcessorTestAccess::readState (*processor, element, asPreset, error);
    }

    // Beyond makeDistinctivePatch: every parameter moved, a seed above the int range, the legacy
    // morph reference and a freehand wave that keeps anchors, all of which the tests here check.
    static void makeThoroughlyDistinctivePatch (Processor& p)
    {
        juce::String ignored;
        // Seed 4000000000 does not fit an int; the pitch formula makes pitch formula-driven.
        ASSERT_TRUE (p.applyScript ("seed(4000000000)\nlayers = 3\ndef pitch(index):\n    return index\n", std::nullopt, ignored));

        const auto& all = p.getParameters();

        // Every parameter gets normalised value i × 0.377 modulo 1; for example, index 3 gets
        // 1.131, which becomes 0.131.
        for (int i = 0; i < all.size(); ++i)
            all[i]->setValueNotifyingHost (std::fmod ((float) i * 0.377f, 1.0f));

        // A draft with a multi-byte UTF-8 character and a line break, so the text must travel
        // intact, not just as ASCII.
        p.setDraftText (juce::String::fromUTF8 ("draft \xe2\x9c\x93\nsecond line"));
        p.wrapCode = true;
        // Sets the reference directly in the message-side program, since no parameter carries it.
        ProcessorTestAccess::changeProgram (p, [] (Program& program) { program.legacyMorphReference = 0.25f; });

        p.setWaveform (0, shapedWaveform (WaveformShape::square, WaveformMode::points));

        // A freehand waveform still carries the anchors it had in points mode.
        auto b = shapedWaveform (WaveformShape::saw, WaveformMode::points);
        // Switched to freehand after anchors were placed, so the waveform is freehand yet keeps
        // anchors that must survive.
        setWaveformMode (b, (int) WaveformMode::freehand);
        // Moves one sample away from the shape, so the freehand samples differ from what the
        // anchors alone would give.
        b.samples[5] = -0.3f;
        ASSERT_GE (b.pointCount, 2);
        p.setWaveform (1, b);
    }

    juce::String error;
};

//============================================================================== round trips
void expectSameParameters (Processor& a, Processor& b)
{
    // Compares values index by index with a tolerance of 1e-6.
    const auto va = parameterValues (a);
    const auto vb = parameterValues (b);
    ASSERT_EQ (va.size(), vb.size());

    for (size_t i = 0; i < va.size(); ++i)
        EXPECT_NEAR (va[i], vb[i], 1e-6f) << i;
}

TEST_F (PatchStateTest, HostStateRestoresTheWholePatchInAFreshProcessor)
{
    makeThoroughlyDistinctivePatch (*processor);

    juce::MemoryBlock block;
    processor->getStateInformation (block);

    Processor restored;
    // The state version must rise by exactly one for an accepted state.
    const auto version = restored.stateVersion.load();
    restored.setStateInformation (block.getData(), (int) block.getSize());

    expectSameParameters (*processor, restored);
    EXPECT_EQ (stateWithoutParameters (restored), stateWithoutParameters (*processor));
    EXPECT_TRUE (sameProgram (*copyMessageProgram (restored), *copyMessageProgram (*processor)));
    EXPECT_TRUE (sameWaveform (restored.getWaveform (0), processor->getWaveform (0)));
    EXPECT_TRUE (sameWaveform (restored.getWaveform (1), processor->getWaveform (1)));
    // The full unsigned 32-bit seed must survive, not a value cut to the int range.
    EXPECT_EQ (restored.getSeed(), 4000000000u);
    EXPECT_EQ (copyMessageProgram (restored)->legacyMorphReference, 0.25f);
    EXPECT_EQ (restored.getDraftText(), processor->getDraftText());
    EXPECT_TRUE (restored.wrapCode);
    EXPECT_EQ (restored.getWaveform (1).pointCount, processor->getWaveform (1).pointCount);
    EXPECT_EQ (restored.stateVersion.load(), version + 1);
}

TEST_F (PatchStateTest, WriteStateLaysOutTheElementAsPatchesExpect)
{
    makeThoroughlyDistinctivePatch (*processor);
    const auto state = ProcessorTestAccess::writeState (*processor, true);

    ASSERT_TRUE (state->hasTagName ("PartivaState"));
    // Exactly four attributes, in this order; the writer always writes version 3.
    ASSERT_EQ (state->getNumAttributes(), 4);
    EXPECT_EQ (state->getAttributeName (0), "version");
    EXPECT_EQ (state->getAttributeValue (0), "3");
    EXPECT_EQ (state->getAttributeName (1), "seed");
    EXPECT_EQ (state->getAttributeValue (1), "4000000000");
    EXPECT_EQ (state->getAttributeName (2), "legacyMorphReference");
    EXPECT_EQ (state->getDoubleAttribute ("legacyMorphReference"), 0.25);
    EXPECT_EQ (state->getAttributeName (3), "wrapCode");
    EXPECT_EQ (state->getAttributeValue (3), "1");

    // Two Wave children, slot 0 first, after the parameters and the two script texts.
    const char* const order[] { "Parameters", "Applied", "Draft", "Wave", "Wave" };
    ASSERT_EQ (state->getNumChildElements(), 5);

    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (state->getChildElement (i)->hasTagName (order[i])) << i;

    // One entry for each of the 374 host parameters.
    EXPECT_EQ (state->getChildByName ("Parameters")->getNumChildElements(), 374);
    EXPECT_EQ (state->getChildElementAllSubText ("Draft", {}), processor->getDraftText());

    const auto* waveA = state->getChildElement (3);
    const auto* waveB = state->getChildElement (4);
    EXPECT_EQ (waveA->getIntAttribute ("slot", -1), 0);
    EXPECT_EQ (waveA->getStringAttribute ("points"), "1");
    EXPECT_EQ (waveB->getIntAttribute ("slot", -1), 1);
    // Slot 1 was switched to freehand, so "points" is 0 even though its block still carries
    // anchors.
    EXPECT_EQ (waveB->getStringAttribute ("points"), "0");

    // The data block: samples, point count and anchors, little-endian.
    const auto b = processor->getWaveform (1);
    juce::MemoryBlock data;
    ASSERT_TRUE (data.fromBase64Encoding (waveB->getStringAttribute ("data")));
    // 1024 sample bytes, a 4-byte count, and 8 bytes per anchor.
    ASSERT_EQ (data.getSize(), (size_t) (1028 + 8 * b.pointCount));
    juce::MemoryInputStream in (data, false);
    EXPECT_EQ (in.readFloat(), b.samples[0]);
    // Byte 20 is sample 5, the one set to −0.3.
    in.setPosition (5 * 4);
    EXPECT_EQ (in.readFloat(), -0.3f);
    in.setPosition (1024);
    EXPECT_EQ (in.readInt(), b.pointCount);
    // Skips anchor 0 (8 bytes past the count) to read anchor 1.
    in.setPosition (1028 + 8);
    EXPECT_EQ (in.readFloat(), b.points[1].x);
    EXPECT_EQ (in.readFloat(), b.points[1].y);

    // Without the editor's state there is no wrap setting and no draft.
    const auto preset = ProcessorTestAccess::writeState (*processor, false);
    EXPECT_FALSE (preset->hasAttribute ("wrapCode"));
    EXPECT_EQ (preset->getChildByName ("Draft"), nullptr);
    EXPECT_EQ (preset->getNumChildElements(), 4);
}

// A host state without Draft takes the applied text as the draft, and one without wrapCode turns
// wrap off even though it was on before.
TEST_F (PatchStateTest, HostStateTakesDraftAndWrapFromTheElement)
{
    processor->wrapCode = true;
    ASSERT_TRUE (read (*StateBuilder (3).complete().state, false)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (processor->getDraftText(), "layers = 2\n"); // no Draft: the applied text
    EXPECT_FALSE (processor->wrapCode);                    // no wrapCode: off

    ASSERT_TRUE (read (*StateBuilder (3).attribute ("wrapCode", "1").complete().draft ("draft").state, false));
    EXPECT_EQ (processor->getDraftText(), "draft");
    EXPECT_TRUE (processor->wrapCode);
}

// Drafts are read up to the script files' limit, counted in UTF-8 bytes; a longer one is not
// read, and everything else of the session's patch is.
TEST_F (PatchStateTest, HostStateReadsADraftUpToTheScriptFileLimit)
{
    // In UTF-8 this letter takes two bytes, so half the limit in letters fills the limit in bytes.
    const juce::String twoByteLetter = juce::String::fromUTF8 ("\xc3\xa4");
    const struct
    {
        const char* what;
        juce::String draft;
        bool kept;
    } cases[] = {
        { "exactly the limit", juce::String::repeatedString ("x", (int) maxScriptTextBytes), true },
        { "the limit in two-byte letters", juce::String::repeatedString (twoByteLetter, (int) maxScriptTextBytes / 2), true },
        { "a byte more", juce::String::repeatedString ("x", (int) maxScriptTextBytes) + "y", false },
        { "a letter more", juce::String::repeatedString (twoByteLetter, (int) maxScriptTextBytes / 2) + twoByteLetter, false },
        { "eight times the limit", juce::String::repeatedString ("draft ", 8 * (int) maxScriptTextBytes / 6), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case, so the draft before and the version count start the same
        // every time.
        processor = std::make_unique<Processor>();
        processor->setDraftText ("the draft before");
        const auto version = processor->stateVersion.load();

        const auto state = StateBuilder (3).attribute ("seed", "99").attribute ("wrapCode", "1").complete().draft (c.draft).state;
        const auto block = hostState (*state);
        processor->setStateInformation (block.getData(), (int) block.getSize());

        // An over-long draft falls back to the applied text; the other checks show that the rest
        // of the state was still read.
        EXPECT_EQ (processor->getDraftText(), c.kept ? c.draft : juce::String ("layers = 2\n")); // else the applied text
        EXPECT_EQ (processor->stateVersion.load(), version + 1);
        EXPECT_EQ (processor->getSeed(), 99u);
        EXPECT_TRUE (processor->wrapCode);
        EXPECT_EQ (appliedTextOf (*processor), "layers = 2\n");
        EXPECT_EQ (plainValue (*processor, "layer1_gain"), 0.5f);
    }
}

// The editor's draft is kept only as long as the host state's reader takes it back, so that
// whatever the processor keeps, its own state restores.
TEST_F (PatchStateTest, DraftsLongerThanTheLimitAreNotKept)
{
    // A draft exactly at the limit is kept and survives the processor's own host state.
    const auto atLimit = juce::String::repeatedString ("y", (int) maxScriptTextBytes);
    processor->setDraftText (atLimit);
    EXPECT_EQ (processor->getDraftText(), atLimit);
    EXPECT_EQ (hostStateReadBackDifference (*processor), juce::String());

    // setDraftText refuses a draft that is too long and keeps the previous one, so the processor
    // never holds a draft its own state could not restore.
    EXPECT_FALSE (processor->setDraftText (atLimit + "z"));
    EXPECT_EQ (processor->getDraftText(), atLimit);

    EXPECT_TRUE (processor->setDraftText ("short"));
    EXPECT_EQ (processor->getDraftText(), "short");
    EXPECT_EQ (hostStateReadBackDifference (*processor), juce::String());
}

// The editor tells a draft that a preset or a state brought from one it could not keep by this
// count, which its own drafts do not move.
TEST_F (PatchStateTest, DraftsBroughtCountPresetsAndStatesOnly)
{
    // getDraftText with an out-parameter also reports how many drafts presets and states have
    // brought in.
    const auto brought = [this]
    {
        std::uint64_t count = 0;
        processor->getDraftText (count);
        return count;
    };

    const auto start = brought();
    processor->setDraftText ("typed");
    // Drafts typed in the editor move nothing, including a refused one.
    processor->setDraftText (juce::String::repeatedString ("y", (int) maxScriptTextBytes + 1));
    EXPECT_EQ (brought(), start);

    juce::String error;
    // Loading a factory preset counts as one brought draft, and so does a host state read after
    // it.
    ASSERT_TRUE (processor->loadFactoryPreset (0, error)) << error;
    EXPECT_EQ (brought(), start + 1);

    const auto block = hostState (*StateBuilder (3).complete().draft ("typed").state);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (brought(), start + 2);
    EXPECT_EQ (processor->getDraftText(), "typed");

    // A failed load brings nothing.
    EXPECT_FALSE (processor->loadFactoryPreset (-1, error));
    EXPECT_EQ (brought(), start + 2);
}

TEST_F (PatchStateTest, PresetStateIgnoresEditorPartsAndPushesFormulaValues)
{
    // wrapCode is on before the read and the state says "0"; a preset read must leave it on.
    processor->wrapCode = true;
    auto builder = StateBuilder (3).attribute ("wrapCode", "0")
                       .parameters ({ { "layer1_gain", "0.1" }, { "layer2_gain", "0.2" } })
                       .applied ("layers = 2\ndef gain(index):\n    return 0.3\n")
                       .draft ("ignored")
                       .wave (0, shapedWaveform (WaveformShape::saw))
                       .wave (1, shapedWaveform (WaveformShape::sine));

    ASSERT_TRUE (read (*builder.state, true)) << error;
    EXPECT_TRUE (processor->wrapCode);
    EXPECT_EQ (processor->getDraftText(), "layers = 2\ndef gain(index):\n    return 0.3\n");
    // The gain formula's 0.3 replaces the stored 0.1 and 0.2 for the two layers the script sets.
    EXPECT_NEAR (plainValue (*processor, "layer1_gain"), 0.3f, 1e-6f);
    EXPECT_NEAR (plainValue (*processor, "layer2_gain"), 0.3f, 1e-6f);
    // Layer 3 is beyond the script's two layers and has no stored entry, so it keeps its default
    // of 0.7.
    EXPECT_NEAR (plainValue (*processor, "layer3_gain"), 0.7f, 1e-6f);
    EXPECT_EQ (plainValue (*processor, "layer_count"), 2.0f);
    EXPECT_TRUE (sameWaveform (processor->getWaveform (0), shapedWaveform (WaveformShape::saw)));
    EXPECT_TRUE (sameWaveform (processor->getWaveform (1), shapedWaveform (WaveformShape::sine)));
}

TEST_F (PatchStateTest, ReadingClearsTheInvalidValueFlagAndReplacesTheProgram)
{
    // Sets the processor's invalid-value flag, which the read must clear.
    ProcessorTestAccess::raiseInvalidValue (*processor);
    ASSERT_TRUE (read (*StateBuilder (3).attribute ("seed", "77").complete().state, false));
    EXPECT_FALSE (processor->takeInvalidValueFlag());

    const auto program = copyMessageProgram (*processor);
    EXPECT_EQ (program->seed, 77u);
    // The state has no reference attribute, so the program's reference is 0.
    EXPECT_EQ (program->legacyMorphReference, 0.0f);
    PartialTables saw;
    buildPartialTables (saw, shapedWaveform (WaveformShape::saw));
    // The program's tables for slot 0 are rebuilt from the saw wave the state carried.
    EXPECT_TRUE (sameTables (program->tablesA, saw));
    EXPECT_TRUE (scriptHasFunction (program->script, layers));
}

//============================================================================== old patches
TEST_F (PatchStateTest, Version2WithoutLayerCountFollowsItsLegacyLayers)
{
    // Version 2 predates layer_count, so the reader sets it to 0 and the count follows the stored
    // legacy "layers" of 7.
    setPlainValue (*processor, "layer_count", 12.0f);
    ASSERT_TRUE (read (*StateBuilder (2).parameters ({ { "layers", "7" } }).applied ("").state, false)) << error;
    EXPECT_EQ (plainValue (*processor, "layer_count"), 0.0f);
    EXPECT_EQ (processor->effectiveLayerCount(), 7);
}

// In version 3 a missing layer_count takes its default of 1, and the legacy count of 7 is ignored.
TEST_F (PatchStateTest, Version3WithoutLayerCountGetsOneLayer)
{
    setPlainValue (*processor, "layer_count", 12.0f);
    ASSERT_TRUE (read (*StateBuilder (3).parameters ({ { "layers", "7" } }).applied ("").state, false)) << error;
    EXPECT_EQ (plainValue (*processor, "layer_count"), 1.0f);
    EXPECT_EQ (processor->effectiveLayerCount(), 1);
}

TEST_F (PatchStateTest, MissingEntriesGetTheirDefaultsNotTheCurrentValues)
{
    // Values set before the read are not kept: every entry the state lacks returns to its default.
    setPlainValue (*processor, "layer30_gain", 0.1f);
    setPlainValue (*processor, "layers", 9.0f);
    setPlainValue (*processor, "layer40_release", 7.0f);
    setPlainValue (*processor, "layer5_morph", 0.9f);
    ASSERT_TRUE (read (*StateBuilder (2).parameters ({ { "output", "0.2" } }).applied ("").state, false));
    EXPECT_NEAR (plainValue (*processor, "layer30_gain"), 0.7f, 1e-6f);
    EXPECT_EQ (plainValue (*processor, "layers"), 1.0f);
    EXPECT_NEAR (plainValue (*processor, "layer40_release"), 0.32f, 1e-6f);
    EXPECT_EQ (plainValue (*processor, "layer5_morph"), 0.0f);
    EXPECT_NEAR (plainValue (*processor, "output"), 0.2f, 1e-6f);
    // Version 2 sets layer_count to 0, and the missing "layers" entry defaults to 1, so one layer
    // results.
    EXPECT_EQ (processor->effectiveLayerCount(), 1);
}

TEST_F (PatchStateTest, Version1TakesItsReferenceFromMorphAndGivesItToEveryMissingLayerMorph)
{
    // Version 1 ignores this attribute and takes the reference from the global morph parameter
    // instead.
    auto builder = StateBuilder (1).attribute ("legacyMorphReference", "0.9") // not read in version 1
                       .parameters ({ { "morph", "0.4" }, { "layers", "3" }, { "layer2_morph", "0.1" } })
                       .applied ("");
    ASSERT_TRUE (read (*builder.state, false)) << error;

    EXPECT_NEAR (copyMessageProgram (*processor)->legacyMorphReference, 0.4f, 1e-7f);
    EXPECT_NEAR (plainValue (*processor, "morph"), 0.4f, 1e-6f);
    EXPECT_NEAR (plainValue (*processor, "layer2_morph"), 0.1f, 1e-6f);

    // Layer morphs that the state lacks get the reference 0.4; layer 2, which is stored, keeps its
    // 0.1.
    for (int layer : { 1, 3, 40 })
        EXPECT_NEAR (plainValue (*processor, "layer" + juce::String (layer) + "_morph"), 0.4f, 1e-6f) << layer;

    // Version 1 has no layer_count either, so the stored legacy count of 3 applies.
    EXPECT_EQ (processor->effectiveLayerCount(), 3);
}

TEST_F (PatchStateTest, Version2TakesItsReferenceFromTheAttributeAndLayerMorphDefaults)
{
    auto builder = StateBuilder (2).attribute ("legacyMorphReference", "0.3")
                       .parameters ({ { "morph", "0.4" } })
                       .applied ("");
    ASSERT_TRUE (read (*builder.state, false));
    EXPECT_NEAR (copyMessageProgram (*processor)->legacyMorphReference, 0.3f, 1e-7f);
    // From version 2 a missing layer morph takes its default of 0 rather than the reference.
    EXPECT_EQ (plainValue (*processor, "layer1_morph"), 0.0f);
}

TEST_F (PatchStateTest, Version1UsesOnlyTheWavesOfLayerZero)
{
    auto withLayer = [] (int slot, WaveformShape shape, const char* layer)
    {
        auto wave = waveElement (slot, shapedWaveform (shape));

        if (layer != nullptr)
            wave->setAttribute ("layer", layer);

        return wave;
    };

    // A wave without a "layer" attribute and one on layer 1 are both passed over; only the layer
    // "0" saw reaches slot 1.
    auto builder = StateBuilder (1).parameters ({}).applied ("")
                       .wave (withLayer (0, WaveformShape::square, nullptr))
                       .wave (withLayer (1, WaveformShape::square, "1"))
                       .wave (withLayer (1, WaveformShape::saw, "0"));
    ASSERT_TRUE (read (*builder.state, false));
    // Slot 0 got no wave from layer 0, so it keeps its default sine.
    EXPECT_TRUE (sameWaveform (processor->getWaveform (0), shapedWaveform (WaveformShape::sine)));
    EXPECT_TRUE (sameWaveform (processor->getWaveform (1), shapedWaveform (WaveformShape::saw)));

    // Later versions know no layers: every wave of slot 0 or 1 counts.
    auto version2 = StateBuilder (2).parameters ({}).applied ("").wave (withLayer (0, WaveformShape::square, "5"));
    // Here a "layer" of 5 is ignored and the wave still fills slot 0.
    ASSERT_TRUE (read (*version2.state, false));
    EXPECT_TRUE (sameWaveform (processor->getWaveform (0), shapedWaveform (WaveformShape::square)));
}

//============================================================================== attributes
struct SeedCase
{
    // The seed text to store, or null to leave the attribute out.
    const char* attribute; // null: absent
    const char* script;
    std::uint32_t seed;
};

class SeedAttributeTest : public PatchStateTest, public ::testing::WithParamInterface<SeedCase>
{
};

// The seed is parsed as an integer and its low 32 bits are kept. For example, 4294967297 = 2³² + 1
// gives 1, −1 gives 4294967295, and the lowest 64-bit value gives 0. Leading spaces and trailing
// text are skipped, and a missing attribute gives 1. A seed() call in the script overrides the
// attribute.
TEST_P (SeedAttributeTest, KeepsTheLow32BitsUnlessTheScriptSetsItsOwn)
{
    StateBuilder builder (3);

    if (GetParam().attribute != nullptr)
        builder.attribute ("seed", GetParam().attribute);

    builder.parameters ({}).applied (GetParam().script);
    ASSERT_TRUE (read (*builder.state, false)) << error;
    EXPECT_EQ (processor->getSeed(), GetParam().seed);
}

INSTANTIATE_TEST_SUITE_P (Seeds, SeedAttributeTest,
                          ::testing::Values (SeedCase { "4294967297", "", 1u },
                                             SeedCase { "-1", "", 4294967295u },
                                             SeedCase { "no digits", "", 0u },
                                             SeedCase { nullptr, "", 1u },
                                             SeedCase { "  123abc", "", 123u },
                                             SeedCase { "-9223372036854775808", "", 0u },
                                             SeedCase { "99999999999999999999999", "", 4135583743u },
                                             SeedCase { "4294967297", "seed(9)\n", 9u },
                                             SeedCase { nullptr, "seed(0)\n", 0u }));

struct ReferenceCase
{
    const char* attribute;
    float reference;
};

class ReferenceAttributeTest : public PatchStateTest, public ::testing::WithParamInterface<ReferenceCase>
{
};

// Values above 1 become 1 and values below 0 become 0. NaN, infinity, text and 1e300 (too large
// for a float) all give 0, unlike 1.5.
TEST_P (ReferenceAttributeTest, IsLimitedToZeroToOne)
{
    ASSERT_TRUE (read (*StateBuilder (3).attribute ("legacyMorphReference", GetParam().attribute).parameters ({}).applied ("").state, false));
    EXPECT_NEAR (copyMessageProgram (*processor)->legacyMorphReference, GetParam().reference, 1e-7f);
}

INSTANTIATE_TEST_SUITE_P (References, ReferenceAttributeTest,
                          ::testing::Values (ReferenceCase { "1.5", 1.0f }, ReferenceCase { "-2", 0.0f },
                                             ReferenceCase { "0.3", 0.3f }, ReferenceCase { "nan", 0.0f },
                                             ReferenceCase { "inf", 0.0f }, ReferenceCase { "1e300", 0.0f },
                                             ReferenceCase { "x", 0.0f }));

TEST_F (PatchStateTest, NonFiniteVersion1MorphGivesReferenceZero)
{
    // A NaN morph in version 1 gives reference 0, and the layer morphs that take the reference
    // also read 0.
    ASSERT_TRUE (read (*StateBuilder (1).parameters ({ { "morph", "nan" } }).applied ("").state, false));
    EXPECT_EQ (copyMessageProgram (*processor)->legacyMorphReference, 0.0f);
    EXPECT_EQ (plainValue (*processor, "layer3_morph"), 0.0f);
}

TEST_F (PatchStateTest, StoredValuesThatAreNoNumberCountAsMissing)
{
    // NaN and infinite values count as absent, so their parameters get defaults, including
    // layer_count at 1.
    ASSERT_TRUE (read (*StateBuilder (3).parameters ({ { "layer1_gain", "nan" }, { "layer2_pitch", "-inf" },
                                                       { "layer_count", "nan" }, { "output", "0.25" } })
                            .applied ("").state,
                       false));

    // No parameter may end up non-finite, whichever entries were refused.
    for (auto value : parameterValues (*processor))
        EXPECT_TRUE (std::isfinite (value));

    EXPECT_NEAR (plainValue (*processor, "layer1_gain"), 0.7f, 1e-6f);
    EXPECT_EQ (plainValue (*processor, "layer2_pitch"), 0.0f);
    EXPECT_EQ (plainValue (*processor, "layer_count"), 1.0f);
    EXPECT_NEAR (plainValue (*processor, "output"), 0.25f, 1e-6f);
}

TEST_F (PatchStateTest, BinaryAttributesAnnouncingImpossibleSizesAreDropped)
{
    // ValueTree::fromXml would allocate the announced size before decoding.
    auto builder = StateBuilder (3).parameters ({ { "output", "0.25" } }).applied ("");
    auto* entry = builder.state->getChildByName ("Parameters")->getChildElement (0);
    // The number before the dot is the byte count announced for the binary value; such attributes
    // must not stop the entry's value from being read.
    entry->setAttribute ("base64:huge", "2000000000.AAAA");
    entry->setAttribute ("base64:negative", "-1.AAAA");
    entry->setAttribute ("base64:overflow", "-2147483648.AAAA");
    entry->setAttribute ("base64:fine", "3.AAAA");

    ASSERT_TRUE (read (*builder.state, false)) << error;
    // The entry's own value still arrives, so only the offending attributes are dropped.
    EXPECT_NEAR (plainValue (*processor, "output"), 0.25f, 1e-6f);
}

//============================================================================== waveforms
std::unique_ptr<juce::XmlElement> dataWave (const juce::String& data, bool points)
{
    // Puts the given data text straight into a slot-0 Wave element, so cases can store any block
    // or text.
    auto wave = std::make_unique<juce::XmlElement> ("Wave");
    wave->setAttribute ("slot", 0);
    wave->setAttribute ("points", points ? 1 : 0);
    wave->setAttribute ("data", data);
    return wave;
}

struct WaveCase
{
    const char* name;
    // Built when the case runs, and compared later with what decodeWave copied.
    std::function<juce::MemoryBlock()> block;
    // The "points" attribute the element carries.
    bool points;
    // What decodeWave must return for this block.
    bool valid;
};

// A sine whose first two samples sit at −1 and 1, the ends of the accepted sample range.
Waveform halfSine()
{
    auto w = shapedWaveform (WaveformShape::sine);
    w.samples[0] = -1.0f;
    w.samples[1] = 1.0f;
    return w;
}

// The declared count always matches the anchors here, so only the anchors' values decide the case.
juce::MemoryBlock anchorsBlock (std::vector<WaveformPoint> anchors)
{
    return waveBlock (halfSine(), (int) anchors.size(), anchors);
}

juce::MemoryBlock resized (juce::MemoryBlock block, int delta)
{
    // Keeps the content, so a block one byte short or long differs from a good one by nothing
    // else.
    block.setSize ((size_t) ((int) block.getSize() + delta), true);
    return block;
}

juce::MemoryBlock withSample (int index, float value)
{
    auto w = halfSine();
    w.samples[(size_t) index] = value;
    // No anchors, and freehand in every case that uses it, so only the changed sample decides.
    return waveBlock (w, 0, {});
}

const float nan = std::numeric_limits<float>::quiet_NaN();

// The cases set the accepted form. The block must be exactly 1028 + 8n bytes, with n from 0 to 64,
// and n may not be 1. Points mode needs anchors. Anchor x must start at 0, rise strictly and end
// at 1. Anchor y must lie in [−1, 1]. Samples must be finite and in [−1, 1]. Freehand mode may
// keep anchors.
const WaveCase waveCases[] {
    { "NoPoints1028Bytes", [] { return waveBlock (halfSine(), 0, {}); }, false, true },
    { "NoPointsInPointsMode", [] { return waveBlock (halfSine(), 0, {}); }, true, false },
    { "Only1027Bytes", [] { return resized (waveBlock (halfSine(), 0, {}), -1); }, false, false },
    { "OneByteTooMany", [] { return resized (waveBlock (halfSine(), 0, {}), 1); }, false, false },
    { "ThreeAnchorsInPointsMode", [] { return anchorsBlock ({ { 0, 0 }, { 0.5f, 1 }, { 1, 0 } }); }, true, true },
    { "ThreeAnchorsKeptInFreehand", [] { return anchorsBlock ({ { 0, 0 }, { 0.5f, 1 }, { 1, 0 } }); }, false, true },
    { "SixtyFourAnchors", [] {
          std::vector<WaveformPoint> anchors;
          for (int i = 0; i < 64; ++i)
              anchors.push_back ({ (float) i / 63.0f, 0.0f });
          // Makes the last x exactly 1, as the end-at-one rule needs.
          anchors.back().x = 1.0f;
          return anchorsBlock (anchors);
      }, true, true },
    { "SixtyFiveAnchors", [] {
          std::vector<WaveformPoint> anchors;
          for (int i = 0; i < 65; ++i)
              anchors.push_back ({ (float) i / 64.0f, 0.0f });
          // 65 anchors is one more than accepted, refused even though x runs properly from 0 to 1.
          return anchorsBlock (anchors);
      }, false, false },
    { "LastAnchorNotAtOne", [] { return anchorsBlock ({ { 0, 0 }, { 0.5f, 1 } }); }, true, false },
    { "FirstAnchorNotAtZero", [] { return anchorsBlock ({ { 0.1f, 0 }, { 0.5f, 1 }, { 1, 0 } }); }, true, false },
    { "SingleAnchor", [] { return anchorsBlock ({ { 0, 0 } }); }, false, false },
    { "RepeatedX", [] { return anchorsBlock ({ { 0, 0 }, { 0.5f, 1 }, { 0.5f, 0 }, { 1, 0 } }); }, true, false },
    { "FallingX", [] { return anchorsBlock ({ { 0, 0 }, { 0.6f, 1 }, { 0.5f, 0 }, { 1, 0 } }); }, true, false },
    { "XBeyondOne", [] { return anchorsBlock ({ { 0, 0 }, { 1.5f, 1 }, { 1, 0 } }); }, true, false },
    { "YAboveOne", [] { return anchorsBlock ({ { 0, 0 }, { 0.5f, 1.0001f }, { 1, 0 } }); }, true, false },
    { "YBelowMinusOne", [] { return anchorsBlock ({ { 0, -1.0001f }, { 1, 0 } }); }, true, false },
    { "NanAnchor", [] { return anchorsBlock ({ { 0, 0 }, { 0.5f, nan }, { 1, 0 } }); }, true, false },
    { "NanX", [] { return anchorsBlock ({ { 0, 0 }, { nan, 0 }, { 1, 0 } }); }, true, false },
    { "SampleOfMinusOne", [] { return withSample (7, -1.0f); }, false, true },
    { "SampleAboveOne", [] { return withSample (7, 1.5f); }, false, false },
    { "NanSample", [] { return withSample (255, nan); }, false, false },
    { "InfiniteSample", [] { return withSample (0, std::numeric_limits<float>::infinity()); }, false, false },
    { "NegativeCount", [] { return waveBlock (halfSine(), -1, {}); }, false, false },
    { "CountWithoutItsAnchors", [] { return waveBlock (halfSine(), 2, {}); }, false, false },
    { "AnchorsWithoutTheirCount", [] { return waveBlock (halfSine(), 0, { { 0, 0 }, { 1, 0 } }); }, false, false },
};

class DecodeWaveTest : public ::testing::TestWithParam<WaveCase>
{
};

// A refused block must leave the waveform as it was, so it is checked against a points-mode square
// that no valid block here matches.
TEST_P (DecodeWaveTest, AcceptsOnlyWellFormedWaveformsAndTouchesNothingOtherwise)
{
    const auto& c = GetParam();
    const auto block = c.block();
    const auto element = dataWave (block.toBase64Encoding(), c.points);

    const auto sentinel = shapedWaveform (WaveformShape::square, WaveformMode::points);
    auto waveform = sentinel;
    EXPECT_EQ (decodeWave (*element, waveform), c.valid);

    if (! c.valid)
    {
        EXPECT_TRUE (sameWaveform (waveform, sentinel));
        return;
    }

    EXPECT_EQ (waveform.mode, c.points ? WaveformMode::points : WaveformMode::freehand);
    EXPECT_EQ (0, std::memcmp (waveform.samples.data(), block.getData(), 1024));
    // The anchor count follows from the size, for example (1028 + 24 − 1028) / 8 = 3 anchors.
    EXPECT_EQ (waveform.pointCount, (int) (block.getSize() - 1028) / 8);
}

INSTANTIATE_TEST_SUITE_P (Blocks, DecodeWaveTest, ::testing::ValuesIn (waveCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (DecodeWave, RefusesDataTextsThatAreNoBlockWithoutAllocatingForThem)
{
    // Texts without a dot, negative or oversized announced byte counts, and a count with no data
    // all count as no block; the announced sizes must not cause an allocation.
    for (const char* data : { "", "no dot", "-1.AAAA", "2000000000.AAAA", "-2147483648.AAAA", "1029.", "4294967296.AAAA" })
    {
        const auto element = dataWave (data, false);
        Waveform waveform;
        EXPECT_FALSE (decodeWave (*element, waveform)) << data;
    }

    juce::XmlElement noData ("Wave");
    Waveform waveform;
    // A Wave with no data attribute is refused as well.
    EXPECT_FALSE (decodeWave (noData, waveform));
}

TEST (DecodeWave, ReadsAnchorsExactlyAndSmoothsOldSmoothWaves)
{
    // Anchor values that are not on the sample grid check that anchors are copied exactly, not
    // recomputed.
    const std::vector<WaveformPoint> anchors { { 0, 0 }, { 0.25f, -0.5f }, { 1, 0.75f } };
    auto element = dataWave (anchorsBlock (anchors).toBase64Encoding(), true);

    Waveform plain;
    ASSERT_TRUE (decodeWave (*element, plain));
    ASSERT_EQ (plain.pointCount, 3);
    EXPECT_EQ (plain.points[1].x, 0.25f);
    EXPECT_EQ (plain.points[1].y, -0.5f);
    EXPECT_EQ (plain.points[2].y, 0.75f);

    // With "smooth" set to true, the decoded waveform must equal the plain one after
    // smoothWaveform with 3.
    element->setAttribute ("smooth", "true");
    Waveform smoothed;
    ASSERT_TRUE (decodeWave (*element, smoothed));
    auto expected = plain;
    smoothWaveform (expected, 3);
    EXPECT_TRUE (sameWaveform (smoothed, expected));
}

TEST_F (PatchStateTest, TheLastWaveOfASlotDecides)
{
    // Host state: a later valid element replaces an earlier one; a later invalid one keeps it.
    auto broken = dataWave ("5.AAAA", false);
    auto builder = StateBuilder (3).parameters ({}).applied ("")
                       .wave (0, shapedWaveform (WaveformShape::square))
                       .wave (0, shapedWaveform (WaveformShape::saw))
                       .wave (1, shapedWaveform (WaveformShape::square))
                       .wave (std::make_unique<juce::XmlElement> (*broken));
    // The broken copy keeps dataWave's slot 0, so it is moved to slot 1 to follow a valid wave
    // there.
    builder.state->getChildElement (builder.state->getNumChildElements() - 1)->setAttribute ("slot", 1);
    ASSERT_TRUE (read (*builder.state, false));
    // In host state the later valid saw replaces the square in slot 0, while the broken element in
    // slot 1 leaves the square in place.
    EXPECT_TRUE (sameWaveform (processor->getWaveform (0), shapedWaveform (WaveformShape::saw)));
    EXPECT_TRUE (sameWaveform (processor->getWaveform (1), shapedWaveform (WaveformShape::square)));

    // A preset needs the last element of each slot to be valid.
    const auto before = recordPatch (*processor);
    // The broken element still names slot 0 and comes after the complete state's saw, so the last
    // wave of slot 0 is invalid.
    auto preset = StateBuilder (3).complete().wave (std::move (broken));
    EXPECT_FALSE (read (*preset.state, true));
    EXPECT_EQ (error, "The preset is missing its parameters, waveforms, or script.");
    // A refused preset changes nothing in the patch.
    expectPatchUnchanged (before, *processor);
}

TEST_F (PatchStateTest, WavesOfOtherSlotsArePassedOver)
{
    auto builder = StateBuilder (3).parameters ({}).applied ("");

    // Slots 2, −1, the lowest int and 65537 are all outside 0 and 1, whether by value or by
    // overflow.
    for (const char* slot : { "2", "-1", "-2147483648", "65537" })
    {
        auto wave = waveElement (0, shapedWaveform (WaveformShape::square));
        wave->setAttribute ("slot", slot);
        builder.wave (std::move (wave));
    }

    ASSERT_TRUE (read (*builder.state, false));
    EXPECT_TRUE (sameWaveform (processor->getWaveform (0), shapedWaveform (WaveformShape::sine)));
    // The fresh processor's defaults, sine and triangle, remain.
    EXPECT_TRUE (sameWaveform (processor->getWaveform (1), shapedWaveform (WaveformShape::triangle)));
}

//============================================================================== partial host states
TEST_F (PatchStateTest, HostStateWithoutParametersRestoresEverythingElse)
{
    setPlainValue (*processor, "layer4_pan", -0.5f);
    // A reference of 0.6 before the read, to show that the value after the read comes from the
    // reader.
    ProcessorTestAccess::changeProgram (*processor, [] (Program& p) { p.legacyMorphReference = 0.6f; });
    const auto values = parameterValues (*processor);

    auto builder = StateBuilder (3).attribute ("seed", "31").attribute ("legacyMorphReference", "0.4")
                       .applied ("def gain(index):\n    return 0.1\n")
                       .draft ("draft")
                       .wave (0, shapedWaveform (WaveformShape::saw));
    ASSERT_TRUE (read (*builder.state, false)) << error;

    // Without a Parameters child the parameter values are left as they were, not reset to
    // defaults.
    EXPECT_EQ (parameterValues (*processor), values);
    EXPECT_EQ (processor->getSeed(), 31u);
    // Without a Parameters child the reference ends at 0, not at the attribute's 0.4 or the
    // earlier 0.6.
    EXPECT_EQ (copyMessageProgram (*processor)->legacyMorphReference, 0.0f);
    EXPECT_TRUE (processor->isFormulaDriven (gain));
    EXPECT_EQ (processor->getDraftText(), "draft");
    EXPECT_TRUE (sameWaveform (processor->getWaveform (0), shapedWaveform (WaveformShape::saw)));
    // Only slot 0 had a wave; slot 1 still holds the fresh processor's triangle.
    EXPECT_TRUE (sameWaveform (processor->getWaveform (1), shapedWaveform (WaveformShape::triangle)));
}

TEST_F (PatchStateTest, HostStateWithoutAppliedGivesAnEmptyScript)
{
    juce::String ignored;
    ASSERT_TRUE (processor->applyScript ("layers = 3\n", std::nullopt, ignored));
    // Without an Applied child the script is empty, so it is inactive and the draft (also absent)
    // is empty.
    ASSERT_TRUE (read (*StateBuilder (3).parameters ({}).state, false));
    EXPECT_FALSE (processor->isScriptActive());
    EXPECT_EQ (processor->getDraftText(), juce::String());
}

//============================================================================== refused states
struct RefusedState
{
    const char* name;
    // Built per run, so each test gets its own element to read and then wrap for the host route.
    std::function<std::shared_ptr<juce::XmlElement>()> element;
    // Read as a preset when true, as host state otherwise.
    bool asPreset;
    const char* message; // exact, or the start of a compiler message ending in ": "
};

const char* const unsupported = "Unsupported Partiva state format.";
const char* const missingParts = "The preset is missing its parameters, waveforms, or script.";

// A complete version-3 state with only the version text replaced.
std::shared_ptr<juce::XmlElement> withVersion (const char* version)
{
    auto state = StateBuilder (3).complete().state;
    state->setAttribute ("version", version);
    return state;
}

// Removes the index-th child with the given tag from a complete state; for "Wave", 0 removes slot
// 0 and 1 removes slot 1.
std::shared_ptr<juce::XmlElement> withoutChild (const char* tag, int index = 0)
{
    auto state = StateBuilder (3).complete().state;
    int seen = 0;

    for (auto* child : state->getChildWithTagNameIterator (tag))
    {
        if (seen++ == index)
        {
            state->removeChildElement (child, true);
            break;
        }
    }

    return state;
}

// Refused are a wrong root tag, any version that is not an integer from 1 to 3, a script that does
// not compile, and a preset missing a part or carrying an invalid wave. Also refused is a preset
// whose formulas or layer count give a non-finite value.
const RefusedState refusedStates[] {
    { "WrongTag", [] { auto s = StateBuilder (3).complete().state; s->setTagName ("PartivaStates"); return s; }, false, unsupported },
    { "VersionZero", [] { return withVersion ("0"); }, false, unsupported },
    { "VersionFour", [] { return withVersion ("4"); }, true, unsupported },
    { "VersionText", [] { return withVersion ("three"); }, false, unsupported },
    { "VersionOverflowing", [] { return withVersion ("-2147483648"); }, false, unsupported },
    { "NoVersion", [] { auto s = StateBuilder (3).complete().state; s->removeAttribute ("version"); return s; }, false, unsupported },
    { "HostScriptDoesNotCompile", [] { return StateBuilder (3).parameters ({ { "output", "0.1" } }).applied ("layers = (\n").state; }, false, "Line 1: " },
    { "PresetScriptDoesNotCompile", [] { return StateBuilder (3).parameters ({ { "output", "0.1" } }).applied ("\n\nx = 1 / 0\n").wave (0, Waveform {}).wave (1, Waveform {}).state; }, true, "Line 3: " },
    { "PresetWithoutParameters", [] { return withoutChild ("Parameters"); }, true, missingParts },
    { "PresetWithoutApplied", [] { return withoutChild ("Applied"); }, true, missingParts },
    { "PresetWithoutWaveA", [] { return withoutChild ("Wave", 0); }, true, missingParts },
    { "PresetWithoutWaveB", [] { return withoutChild ("Wave", 1); }, true, missingParts },
    { "PresetWithInvalidWave", [] { return StateBuilder (3).parameters ({}).applied ("").wave (0, Waveform {}).wave (dataWave ("1.A", false)).state; }, true, missingParts },
    { "PresetFormulaNotFinite", [] {
          // With four layers, index 4 makes the divisor zero; the message reports it at time 0 and
          // pitch 60 for layer 4.
          return StateBuilder (3).parameters ({ { "layer_count", "4" } }).applied ("def pitch(index):\n    return 1 / (index - 4)\n")
              .wave (0, Waveform {}).wave (1, Waveform {}).state;
      }, true, "pitch gives an invalid result at time 0 and pitch 60 for layer 4" },
    { "PresetLayersNotFinite", [] {
          // The square root of −1 is not a finite count, so the preset is refused with the layers
          // message.
          return StateBuilder (3).parameters ({}).applied ("layers = sqrt(-1)\n").wave (0, Waveform {}).wave (1, Waveform {}).state;
      }, true, "layers gives an invalid count." },
};

class RefusedStateTest : public PatchStateTest, public ::testing::WithParamInterface<RefusedState>
{
};

TEST_P (RefusedStateTest, GivesItsMessageAndLeavesThePatchAsItWas)
{
    // A patch that differs from every default, so any partial write by a refused read would show.
    makeThoroughlyDistinctivePatch (*processor);
    const auto before = recordPatch (*processor);
    const auto draft = processor->getDraftText();
    // Records what the processor reports to the host; a refused read must report nothing.
    HostListener host (*processor);

    const auto element = GetParam().element();
    EXPECT_FALSE (read (*element, GetParam().asPreset));

    const juce::String message (GetParam().message);

    // Compiler messages start with the line and go on with details, so only the start is compared.
    if (message.endsWith (": "))
    {
        EXPECT_TRUE (error.startsWith (message)) << error;
    }
    else
    {
        EXPECT_EQ (error, message);
    }

    expectPatchUnchanged (before, *processor);
    EXPECT_EQ (processor->getDraftText(), draft);
    // The patch set wrapCode on; reading the refused state must not change it.
    EXPECT_TRUE (processor->wrapCode);
    EXPECT_TRUE (host.changes.empty());

    // Through the host the same state is refused silently.
    if (! GetParam().asPreset)
    {
        const auto block = hostState (*element);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        expectPatchUnchanged (before, *processor);
    }
}

INSTANTIATE_TEST_SUITE_P (Failures, RefusedStateTest, ::testing::ValuesIn (refusedStates),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (PatchStateTest, HostDataThatIsNoStateIsIgnored)
{
    makeThoroughlyDistinctivePatch (*processor);
    const auto before = recordPatch (*processor);

    juce::MemoryBlock valid;
    processor->getStateInformation (valid);

    std::vector<juce::MemoryBlock> blocks;
    blocks.emplace_back();                                              // nothing at all
    blocks.emplace_back ("garbage that is no state", 24);
    // Only the first 8 bytes of a valid state: the header without its text.
    blocks.emplace_back (valid.getData(), 8);                           // only the header
    blocks.emplace_back (valid.getData(), valid.getSize() / 2);         // cut in the middle

    juce::MemoryBlock hugeLength (valid.getData(), valid.getSize() / 2);
    // Overwrites the header's second 32-bit word with a length far beyond the block's size.
    static_cast<juce::uint32*> (hugeLength.getData())[1] = 0x7fffffff;  // claims more than it holds
    blocks.push_back (hugeLength);

    juce::MemoryBlock negativeLength (valid);
    // A length with the top bit set, negative when read as a signed int.
    static_cast<juce::uint32*> (negativeLength.getData())[1] = 0x80000000u;
    blocks.push_back (negativeLength);

    // A well-formed host state whose root is not PartivaState.
    blocks.push_back (hostState (juce::XmlElement ("SomethingElse")));

    for (auto& block : blocks)
    {
        SCOPED_TRACE ((int) block.getSize());
        processor->setStateInformation (block.getData(), (int) block.getSize());
        expectPatchUnchanged (before, *processor);
    }

    // A null pointer with a non-zero size must also be ignored.
    processor->setStateInformation (nullptr, 100);
    expectPatchUnchanged (before, *processor);
}

TEST_F (PatchStateTest, HostStateNestedDeepEnoughToExhaustTheStackIsIgnored)
{
    const auto before = recordPatch (*processor);
    // 300000 openings are far beyond maxStateElementOpenings, so the state must be refused before
    // the parser would recurse that deep.
    const auto deep = juce::String::repeatedString ("<PartivaState version=\"3\">", 300000);

    const auto block = hostEnvelope (deep);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    expectPatchUnchanged (before, *processor);
}

// The deepest host state the guard lets through (JUCE's parser recurses once per level, about
// 320 bytes a level here) still parses on a thread with half the 1 MiB stack that Windows gives a
// thread by default.
TEST_F (PatchStateTest, HostStateAsDeepAsAllowedReadsOnASmallStack)
{
    // Sanitizers enlarge stack frames, so the stack-size bound holds only in the normal build.
    if (PARTIVA_SANITIZED_BUILD)
        GTEST_SKIP() << "sanitizers enlarge every stack frame; the shipped build is what counts";

    const auto before = recordPatch (*processor);
    // The most openings the guard lets through.
    const auto depth = maxStateElementOpenings;
    const auto deep = juce::String::repeatedString ("<Deep>", depth) + juce::String::repeatedString ("</Deep>", depth);

    const auto state = hostEnvelope (deep);
    // Checks on this thread that the text parses, so a failure on the small stack cannot come from
    // malformed text.
    ASSERT_NE (juce::parseXML (deep), nullptr) << "the test text must be well-formed";

    // Runs the read on a thread with a chosen stack size, since the test thread's own stack size
    // is unknown.
    struct SmallStackReader : juce::Thread
    {
        SmallStackReader (Processor& p, const juce::MemoryBlock& s, size_t stackSize)
            : juce::Thread ("small stack", stackSize), processor (p), state (s) {}

        void run() override
        {
            processor.setStateInformation (state.getData(), (int) state.getSize());
            finished = true;
        }

        Processor& processor;
        // Held by reference; the block outlives the thread because the test waits for the thread
        // to exit.
        const juce::MemoryBlock& state;
        std::atomic<bool> finished { false };
    };

    // 512 KiB, half the default stack that the comment above names.
    SmallStackReader reader (*processor, state, 512 * 1024);
    ASSERT_TRUE (reader.startThread());
    ASSERT_TRUE (reader.waitForThreadToExit (60000));
    // The read returned without overflowing the stack.
    EXPECT_TRUE (reader.finished);
    // The root is "Deep", not PartivaState, so the patch stays as it was once the text has parsed.
    expectPatchUnchanged (before, *processor);
}

} // namespace
} // namespace partiva
