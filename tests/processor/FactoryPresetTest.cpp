/*
 * Checks the factory presets from the embedded resources through to a loaded patch. First, each
 * resource must hold the same bytes as its file in the preset source folder. Next, the shared
 * preset list built from those resources must hold each script's text, waveform header and
 * compiled script. The header parser and readPresetScript are then checked on their own. The
 * loading tests start the processor from a quite different patch, then compare waveforms, seed,
 * layer count, texts, host notifications and every parameter with what the preset describes. The
 * refusal tests require a failed load to give its message and leave the patch as it was.
 */
#include "PatchStateTestHelpers.h"

#include "engine/PartialTableBuilder.h"
#include "processor/FactoryPresets.h"
#include "script/CompileScript.h"
#include "script/Interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace partiva
{
namespace
{

using namespace partiva::test;

// The build points PARTIVA_PRESETS_DIR at the preset sources, and every embedded script is
// compared with the file of the same name in that folder.
juce::File presetSourceFolder()
{
    return juce::File (PARTIVA_PRESETS_DIR);
}

//============================================================================== resource table
struct ResourceRow
{
    // Key passed to findFactoryResource and factoryResourceFileName; the lookup must match it
    // exactly.
    const char* resourceName;
    // Name factoryResourceFileName must return, and the file in the source folder whose bytes the
    // resource must equal.
    const char* fileName;
    int byteCount;
};

// Rows follow the order of factoryPresets(); the list test pairs presets[i] with resourceRows[i],
// so both orders must change together.
const ResourceRow resourceRows[] {
    { "Default_partivapy", "Default.partiva-py", 89 },
    { "Droop_partivapy", "Droop.partiva-py", 289 },
    { "Glass_Bells_partivapy", "Glass Bells.partiva-py", 596 },
    { "Slow_Bloom_partivapy", "Slow Bloom.partiva-py", 621 },
};

TEST (FactoryResources, HoldTheScriptsByteForByteUnderTheirNames)
{
    for (const auto& row : resourceRows)
    {
        SCOPED_TRACE (row.resourceName);
        // Starting at -1 shows that the lookup wrote the count.
        int count = -1;
        const auto* bytes = findFactoryResource (row.resourceName, count);
        ASSERT_NE (bytes, nullptr);
        EXPECT_EQ (count, row.byteCount);
        EXPECT_STREQ (factoryResourceFileName (row.resourceName), row.fileName);

        juce::MemoryBlock source;
        ASSERT_TRUE (presetSourceFolder().getChildFile (row.fileName).loadFileAsData (source));
        // Wrapping the resource in a block of count bytes compares length and content in one
        // check.
        EXPECT_EQ (source, juce::MemoryBlock (bytes, (size_t) count));
    }
}

// Only exact table names match: a missing suffix, other case, the file name, an empty name, a name
// with a colliding hash and a null pointer all give nullptr.
TEST (FactoryResources, NamesOutsideTheTableFindNothing)
{
    // "DefavMt_partivapy" has the same 31-multiplier hash as "Default_partivapy".
    for (const char* name : { "Default", "default_partivapy", "Default.partiva-py", "", "DefavMt_partivapy" })
    {
        int count = -1;
        EXPECT_EQ (findFactoryResource (name, count), nullptr) << name;
        // A miss sets the count to 0 rather than leaving the caller's value, so no stale length
        // survives.
        EXPECT_EQ (count, 0) << name;
        EXPECT_EQ (factoryResourceFileName (name), nullptr) << name;
    }

    int count = -1;
    EXPECT_EQ (findFactoryResource (nullptr, count), nullptr);
    EXPECT_EQ (count, 0);
    EXPECT_EQ (factoryResourceFileName (nullptr), nullptr);
}

TEST (FactoryPresetList, HoldsTheFourScriptsInTableOrderReadyToApply)
{
    const auto& presets = factoryPresets();
    ASSERT_EQ (presets.size(), 4u);

    struct Expected
    {
        const char* name;
        int shapeA, shapeB;
    };

    // As in the header cases below, shape 0 is sine, 1 triangle, 2 saw and 3 square; only Slow
    // Bloom chooses saw as shape B.
    const Expected expected[] { { "Default", 0, 1 }, { "Droop", 0, 1 }, { "Glass Bells", 0, 1 }, { "Slow Bloom", 0, 2 } };

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (preset.name, expected[i].name);
        // Every factory preset must read and compile without error; a broken one would still be
        // listed, with its message here.
        EXPECT_TRUE (preset.error.empty()) << preset.error;
        EXPECT_EQ (preset.shapeA, expected[i].shapeA);
        EXPECT_EQ (preset.shapeB, expected[i].shapeB);
        // The entry keeps the script's full text, header included, equal to its source file.
        EXPECT_EQ (juce::String (preset.scriptText), presetSourceFolder().getChildFile (resourceRows[i].fileName).loadFileAsString());

        CompiledScript compiled;
        std::string ignored;
        // Compiling the text again must give the script the entry already holds, so a load can
        // apply it without compiling.
        ASSERT_TRUE (compileScript (preset.scriptText, compiled, ignored));
        EXPECT_TRUE (sameScript (preset.script, compiled));
    }
}

// Eight threads ask for the list at once, and every address must equal that of a later call, so
// concurrent first calls still share one list.
TEST (FactoryPresetList, IsBuiltOnceAndSharedByEveryCaller)
{
    std::vector<const std::vector<FactoryPreset>*> seen (8, nullptr);
    std::vector<std::thread> threads;

    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &factoryPresets(); });

    for (auto& thread : threads)
        thread.join();

    for (auto* list : seen)
        EXPECT_EQ (list, &factoryPresets());
}

TEST (FactoryPresetList, BuildAppendsOneEntryPerResource)
{
    std::vector<FactoryPreset> list;
    // buildFactoryPresets appends to the vector it is given; starting empty gives exactly one
    // entry per resource row, separate from the shared list.
    buildFactoryPresets (list);
    ASSERT_EQ (list.size(), 4u);
    EXPECT_EQ (list[2].name, "Glass Bells");
    EXPECT_EQ (list[3].scriptText, factoryPresets()[3].scriptText);
}

//============================================================================== header
struct HeaderCase
{
    const char* script;
    int shapeA, shapeB;
    const char* error;
};

class WaveformHeaderTest : public ::testing::TestWithParam<HeaderCase>
{
};

// parseWaveformHeader reads only scriptText and writes the shapes and error. The cases show the
// rules. The header word ignores case, but a second blank after '#' makes the line a comment.
// Indentation and any line end are accepted, and only the first header counts. A script with no
// header keeps shapes 0 and 1. An unknown name stops parsing but keeps shapes already read, so
// "saw, Noise Burst" leaves shape A at 2 and shape B at its default 1.
TEST_P (WaveformHeaderTest, GivesShapesOrItsMessage)
{
    FactoryPreset preset;
    preset.scriptText = GetParam().script;
    parseWaveformHeader (preset);
    EXPECT_EQ (preset.shapeA, GetParam().shapeA);
    EXPECT_EQ (preset.shapeB, GetParam().shapeB);
    EXPECT_EQ (preset.error, GetParam().error);
}

// The count of names is checked before the names. "sine, saw," splits into three and gets this
// message, while ", saw" has two and fails on the empty name.
const char* const usage = "Use # waveforms: shape A, shape B.";

INSTANTIATE_TEST_SUITE_P (
    Headers, WaveformHeaderTest,
    ::testing::Values (
        HeaderCase { "layers = 2\n", 0, 1, "" },
        HeaderCase { "# waveforms: saw, square\n", 2, 3, "" },
        HeaderCase { "# WAVEFORMS: Saw , SQUARE\r\n", 2, 3, "" },
        HeaderCase { "#  waveforms: saw, square\n", 0, 1, "" },                    // two blanks: a comment
        HeaderCase { "   # waveforms: square, sine\n", 3, 0, "" },                 // indented: still a header
        HeaderCase { "layers = 2\r# Waveforms: triangle, saw\r", 1, 2, "" },      // anywhere, any line end
        HeaderCase { "# waveforms: saw, saw\n# waveforms: pulse\n", 2, 2, "" },   // later headers ignored
        HeaderCase { "# waveforms: sine\n", 0, 1, usage },
        HeaderCase { "# waveforms: sine, saw,\n", 0, 1, usage },
        HeaderCase { "# waveforms:\n", 0, 1, usage },
        HeaderCase { "# waveforms: sine, saw, square\n", 0, 1, usage },
        HeaderCase { "# waveforms: , saw\n", 0, 1, "Unknown waveform ''. Choose sine, triangle, saw, or square." },
        HeaderCase { "# waveforms: Pulse, sine\n", 0, 1, "Unknown waveform 'pulse'. Choose sine, triangle, saw, or square." },
        HeaderCase { "# waveforms: saw, Noise Burst\n", 2, 1,
                     "Unknown waveform 'noise burst'. Choose sine, triangle, saw, or square." }));

TEST (ReadPresetScript, CompilesAUsableScriptAndKeepsErrorsInTheEntry)
{
    const auto good = readPresetScript ("Pad", "# waveforms: square, saw\nlayers = 3\n");
    EXPECT_EQ (good.name, "Pad");
    EXPECT_TRUE (good.error.empty());
    EXPECT_EQ (good.shapeA, 3);
    EXPECT_EQ (good.shapeB, 2);
    EXPECT_TRUE (scriptHasFunction (good.script, layers));

    const auto badScript = readPresetScript ("Broken", "# waveforms: saw, sine\nlayers = (\n");
    EXPECT_TRUE (juce::String (badScript.error).startsWith ("Line 2: ")) << badScript.error;
    EXPECT_TRUE (sameScript (badScript.script, CompiledScript {}));

    // A bad header is reported without compiling.
    const auto badHeader = readPresetScript ("Pad", "# waveforms: pulse, sine\nlayers = (\n");
    EXPECT_EQ (badHeader.error, "Unknown waveform 'pulse'. Choose sine, triangle, saw, or square.");
    EXPECT_EQ (badHeader.scriptText, "# waveforms: pulse, sine\nlayers = (\n");
}

//============================================================================== applying
int kindOfParameter (const juce::String& id, int& layer)
{
    layer = 1;

    if (id == "layer_count") return layers;
    if (id == "morph") return morph;
    if (id == "output") return output;
    if (! id.startsWith ("layer") || ! id.containsChar ('_')) return -1; // the legacy "layers"

    layer = id.fromFirstOccurrenceOf ("layer", false, false).upToFirstOccurrenceOf ("_", false, false).getIntValue();
    const auto kind = id.fromFirstOccurrenceOf ("_", false, false);

    if (kind == "morph")
        return layerMorph;

    for (int i = firstLayerKind; i < layerMorph; ++i)
        if (kind == parameterInfos[(size_t) i].id)
            return i;

    return -2;
}

// Every parameter at its default except those the script drives, which hold their formula
// value at time 0 and pitch 60 for the script's layer count.
void expectPresetParameters (Processor& processor, const FactoryPreset& preset, std::uint32_t seed, int layerCount)
{
    ScriptInputs inputs;
    inputs.layers = layerCount;

    for (auto* base : processor.getParameters())
    {
        // The ID read here decides both the expected value and the layer used to evaluate the
        // formula.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        const auto id = parameter->getParameterID();
        int layer = 0;
        const auto kind = kindOfParameter (id, layer);
        ASSERT_NE (kind, -2) << id;

        auto expected = parameter->convertFrom0to1 (parameter->getDefaultValue());

        // Kinds after layers are the globals and per-layer kinds, and layers above layerCount keep
        // their defaults. A global formula is evaluated with layer 0 and a per-layer formula with
        // the parameter's own layer number.
        if (kind == layers && scriptHasFunction (preset.script, layers))
            expected = (float) layerCount;
        else if (kind > layers && layer <= layerCount && scriptHasFunction (preset.script, kind))
            expected = evaluateParameterFunction (preset.script, kind, inputs, kind < firstLayerKind ? 0 : layer, seed,
                                                  parameterInfos[(size_t) kind].defaultValue, nullptr);

        // The tolerance scales with the range, so wide ranges such as release times and narrow
        // ones such as pan are held to the same relative accuracy.
        const auto span = parameter->getNormalisableRange().end - parameter->getNormalisableRange().start;
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), expected, span * 1e-5f) << id;
    }
}

struct PresetExpectation
{
    const char* name;
    WaveformShape shapeA, shapeB;
    // Seed the processor must report after loading; a preset without a seed statement plays with
    // seed 1.
    std::uint32_t seed;
    int layerCount;
    // Values are plain, in each parameter's own units, checked after the full default-or-formula
    // sweep.
    std::vector<std::pair<const char*, float>> values; // worked out by hand from the scripts
};

// Entries for a layer above the preset's count, such as layer11_gain for Droop's ten layers or
// layer8_sustain for Glass Bells' seven, check parameters that loading leaves at their defaults.
const PresetExpectation presetExpectations[] {
    { "Default", WaveformShape::sine, WaveformShape::triangle, 1u, 1, { { "layer1_gain", 0.7f }, { "output", 0.7f } } },
    { "Droop", WaveformShape::sine, WaveformShape::triangle, 1u, 10,
      { { "layer1_gain", 0.8f }, { "layer1_attack", 1.5f }, { "layer7_attack", 10.0f }, { "layer1_release", 0.9f },
        { "layer10_release", 0.001f }, { "layer1_pan", 0.0f }, { "layer3_pitch", 0.0f }, { "layer11_gain", 0.7f } } },
    { "Glass Bells", WaveformShape::sine, WaveformShape::triangle, 142u, 7,
      { { "layer1_attack", 0.004f }, { "layer1_gain", 0.95f }, { "layer7_sustain", 0.0f }, { "layer1_release", 2.5f },
        { "layer4_morph", 0.24f }, { "layer1_pitch", 0.0f }, { "morph", 0.0f }, { "layer8_sustain", 0.65f } } },
    { "Slow Bloom", WaveformShape::sine, WaveformShape::saw, 806u, 5,
      { { "layer1_gain", 0.6f }, { "layer5_sustain", 0.8f }, { "layer1_attack", 0.39f }, { "layer1_release", 1.38f },
        { "layer6_sustain", 0.65f } } },
};

class FactoryPresetApplyTest : public ::testing::TestWithParam<size_t>
{
protected:
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
};

TEST_P (FactoryPresetApplyTest, LeavesThePatchAsThePresetDescribes)
{
    const auto index = GetParam();
    const auto& expected = presetExpectations[index];
    const auto& preset = factoryPresets()[index];
    ASSERT_EQ (preset.name, expected.name);

    // Start from something else entirely, so that every part of the patch has to move.
    juce::String error;
    // Each part of this starting patch differs from every preset. It has 13 layers, a constant
    // gain, seed 9, square waveforms, a detune on layer 20, its own draft, a legacy morph
    // reference, a raised invalid-value flag and wrapCode set.
    ASSERT_TRUE (processor->applyScript ("layers = 13\ndef gain(index):\n    return 0.2\n", 9u, error));
    processor->setWaveform (0, shapedWaveform (WaveformShape::square, WaveformMode::points));
    processor->setWaveform (1, shapedWaveform (WaveformShape::square));
    setPlainValue (*processor, "layer20_detune", 30.0f);
    processor->setDraftText ("draft");
    ProcessorTestAccess::changeProgram (*processor, [] (Program& p) { p.legacyMorphReference = 0.5f; });
    ProcessorTestAccess::raiseInvalidValue (*processor);
    processor->wrapCode = true;
    // Taken so that loading can be shown to raise the state version by exactly one.
    const auto version = processor->stateVersion.load();

    ASSERT_TRUE (processor->loadFactoryPreset ((int) index, error)) << error;
    EXPECT_TRUE (error.isEmpty());

    EXPECT_TRUE (sameWaveform (processor->getWaveform (0), shapedWaveform (expected.shapeA)));
    EXPECT_TRUE (sameWaveform (processor->getWaveform (1), shapedWaveform (expected.shapeB)));
    EXPECT_EQ (processor->getSeed(), expected.seed);
    EXPECT_EQ (processor->effectiveLayerCount(), expected.layerCount);
    EXPECT_EQ (processor->getDraftText(), juce::String (preset.scriptText));
    EXPECT_EQ (appliedTextOf (*processor), juce::String (preset.scriptText));
    EXPECT_TRUE (processor->wrapCode); // the editor's setting is not the preset's
    // Loading a preset clears the invalid-value flag raised before it.
    EXPECT_FALSE (processor->takeInvalidValueFlag());
    EXPECT_EQ (processor->stateVersion.load(), version + 1);

    const auto program = copyMessageProgram (*processor);
    // The message-thread program drops the legacy morph reference set above, back to 0.
    EXPECT_EQ (program->legacyMorphReference, 0.0f);
    EXPECT_EQ (program->seed, expected.seed);
    EXPECT_TRUE (sameScript (program->script, preset.script));
    PartialTables tables;
    // Table B must be rebuilt from the new shape B, not kept from the square waveform.
    buildPartialTables (tables, shapedWaveform (expected.shapeB));
    EXPECT_TRUE (sameTables (program->tablesB, tables));

    expectPresetParameters (*processor, preset, expected.seed, expected.layerCount);

    for (const auto& [id, value] : expected.values)
        EXPECT_NEAR (plainValue (*processor, id), value, 1e-5f) << id;
}

INSTANTIATE_TEST_SUITE_P (EachPreset, FactoryPresetApplyTest, ::testing::Values (0u, 1u, 2u, 3u));

// A new Processor has already loaded Default once. Program version and state version are both 1,
// the audio thread's program equals the message thread's, and the draft holds Default's text with
// seed 1.
TEST (FactoryPresetApply, ANewProcessorPlaysDefaultAsItsFirstProgramVersion)
{
    Processor processor;
    EXPECT_EQ (ProcessorTestAccess::programVersion (processor), 1u);
    EXPECT_EQ (processor.stateVersion.load(), 1u);
    EXPECT_EQ (ProcessorTestAccess::audioProgramVersion (processor), 1u);
    EXPECT_TRUE (sameProgram (ProcessorTestAccess::audioProgram (processor), *copyMessageProgram (processor)));
    EXPECT_EQ (processor.getDraftText(), juce::String (factoryPresets()[0].scriptText));
    EXPECT_EQ (processor.getSeed(), 1u);
    EXPECT_FALSE (processor.isScriptActive());
    EXPECT_TRUE (sameWaveform (processor.getWaveform (0), shapedWaveform (WaveformShape::sine)));
    EXPECT_TRUE (sameWaveform (processor.getWaveform (1), shapedWaveform (WaveformShape::triangle)));
}

// A fresh processor already holds Default, so loading it again changes no value and the host sees
// no gesture or change.
TEST (FactoryPresetApply, LoadingDefaultAgainSendsTheHostNothing)
{
    Processor processor;
    HostListener host (processor);
    juce::String error;
    ASSERT_TRUE (processor.loadFactoryPreset (0, error));
    EXPECT_TRUE (host.gestureBegins.empty());
    EXPECT_TRUE (host.changes.empty());
}

// On a reload of Droop each driven parameter is first reset to its default and then set to its
// formula value, even when it ends where it was. layer1_gain therefore reports 0.7 and then 0.8,
// as normalised values.
TEST (FactoryPresetApply, ReloadingMovesEachDrivenParameterToItsDefaultThenToItsFormula)
{
    Processor processor;
    juce::String error;
    ASSERT_TRUE (processor.loadFactoryPreset (1, error));
    const auto panOfLayer2 = plainValue (processor, "layer2_pan");

    HostListener host (processor);
    ASSERT_TRUE (processor.loadFactoryPreset (1, error));

    auto* gain = processor.parameters.getParameter ("layer1_gain");
    const std::vector<float> expectedMoves { gain->convertTo0to1 (0.7f), gain->convertTo0to1 (0.8f) };
    EXPECT_EQ (host.changesOf (gain->getParameterIndex()), expectedMoves);

    // A gesture for every move: each driven parameter away from its default moves twice.
    EXPECT_EQ (host.gestureBegins.size(), host.changes.size());
    // Each change has its own begin and end, so a host recording automation sees complete
    // gestures.
    EXPECT_EQ (host.gestureEnds, (int) host.changes.size());

    // Droop has no seed statement, so it plays with seed 1 and the same random pans every time.
    EXPECT_EQ (plainValue (processor, "layer2_pan"), panOfLayer2);
    // A nonzero pan shows that the equality above comes from the repeated seed, not from both
    // values being zero.
    EXPECT_NE (panOfLayer2, 0.0f);
}

// Loading Glass Bells and then Default must leave parameters within 1e-6 of a fresh processor and
// the rest of the state identical, so nothing of the earlier preset survives.
TEST (FactoryPresetApply, DefaultAfterAnotherPresetRestoresEveryDefault)
{
    Processor fresh;
    Processor processor;
    juce::String error;
    ASSERT_TRUE (processor.loadFactoryPreset (2, error));
    ASSERT_TRUE (processor.loadFactoryPreset (0, error));
    const auto values = parameterValues (processor);
    const auto freshValues = parameterValues (fresh);
    ASSERT_EQ (values.size(), freshValues.size());

    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (values[i], freshValues[i], 1e-6f) << i;

    EXPECT_EQ (stateWithoutParameters (processor), stateWithoutParameters (fresh));
}

//============================================================================== failures
class RefusedPresetTest : public ::testing::Test
{
protected:
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();

    // SetUp loads Slow Bloom and then changes a detune and the draft, which any successful load
    // would overwrite, so a refused load is seen leaving them.
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (processor->loadFactoryPreset (3, error));
        setPlainValue (*processor, "layer2_detune", -12.0f);
        processor->setDraftText ("my draft");
    }
};

TEST_F (RefusedPresetTest, PresetsThatCannotApplyGiveTheirMessageAndChangeNothing)
{
    struct Case
    {
        FactoryPreset preset;
        const char* message;
        bool exact;
    };

    // Header and compile errors come prefixed with the preset's name. A compile error is matched
    // only as a prefix, since its text continues after the line number. Failures found while
    // evaluating, a division by zero in gain and log(0) as the count, carry no name prefix.
    const Case cases[] {
        { readPresetScript ("Pad", "# waveforms: pulse, sine\n"), "Pad - Unknown waveform 'pulse'. Choose sine, triangle, saw, or square.", true },
        { readPresetScript ("Pad", "# waveforms: sine\n"), "Pad - Use # waveforms: shape A, shape B.", true },
        { readPresetScript ("Broken", "layers = 2\nlayers = 3\n"), "Broken - Line 2: ", false },
        { readPresetScript ("Nan", "def gain(index):\n    return 1 / 0\n"),
          "gain gives an invalid result at time 0 and pitch 60 for layer 1", true },
        { readPresetScript ("Nan", "layers = log(0)\n"), "layers gives an invalid count.", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        const auto before = recordPatch (*processor);
        HostListener host (*processor);
        juce::String error;

        // applyPreset takes the entry directly, so presets outside the factory list can be tried.
        EXPECT_FALSE (ProcessorTestAccess::applyPreset (*processor, c.preset, error));

        expectRefusalMessage (error, c.message, c.exact);

        expectPatchUnchanged (before, *processor);
        EXPECT_TRUE (host.changes.empty());
        // A refused preset also leaves the draft as the user wrote it.
        EXPECT_EQ (processor->getDraftText(), "my draft");
    }
}

TEST_F (RefusedPresetTest, IndexesOutsideTheListAreUnavailable)
{
    // Negative, one past the end, far beyond and the lowest int are all refused with the same
    // message.
    for (int index : { -1, 4, 1000, std::numeric_limits<int>::min() })
    {
        const auto before = recordPatch (*processor);
        juce::String error;
        EXPECT_FALSE (processor->loadFactoryPreset (index, error));
        EXPECT_EQ (error, "Factory preset is unavailable.");
        expectPatchUnchanged (before, *processor);
    }
}

} // namespace
} // namespace partiva
