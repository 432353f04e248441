/*
 * Checks the processor's script operations: applying script text, which compiles, tests and pushes
 * formula values and chooses a seed; reseeding, detaching, draft text and waveform slots; and the
 * free checkScript function. A fixture owns a new Processor and wraps applyScript so every call
 * starts from a known error text. Helpers snapshot parameter values, record the whole patch and
 * listen to host notifications, so each test shows both what a call moved and what it left alone.
 * Parameterized suites cover the rounding of the layer count and each kind of refused script with
 * its exact message.
 */
#include "PatchStateTestHelpers.h"

#include "engine/PartialTableBuilder.h"
#include "processor/ScriptCheck.h"
#include "script/CompileScript.h"

#include <gtest/gtest.h>

#include <set>

namespace partiva
{
namespace
{

using namespace partiva::test;

class ScriptOperationsTest : public ::testing::Test
{
protected:
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();

    // A missing seed means the caller gives none, leaving the choice to the script or to chance.
    bool apply (const juce::String& text, std::optional<std::uint32_t> seed = std::nullopt)
    {
        // The sentinel shows whether applyScript wrote the error: after a success it reads empty,
        // so success clears it.
        error = "untouched";
        return processor->applyScript (text, seed, error);
    }

    juce::String error;
};

//==============================================================================
TEST_F (ScriptOperationsTest, CommentsOnlyScriptAppliesWithAFreshSeedAndMovesNothing)
{
    const auto valuesBefore = parameterValues (*processor);
    const auto versionBefore = processor->stateVersion.load();
    const auto seedBefore = processor->getSeed();
    HostListener host (*processor);

    // A script of only comments still counts as an apply: a new seed, one state-version bump and
    // stored text, but no parameter moves and no active script.
    ASSERT_TRUE (apply ("# nothing but a comment\n\n"));
    EXPECT_TRUE (error.isEmpty());
    EXPECT_NE (processor->getSeed(), seedBefore);
    EXPECT_EQ (parameterValues (*processor), valuesBefore);
    EXPECT_TRUE (host.gestureBegins.empty());
    EXPECT_FALSE (processor->isScriptActive());
    EXPECT_EQ (processor->stateVersion.load(), versionBefore + 1);
    EXPECT_EQ (appliedTextOf (*processor), "# nothing but a comment\n\n");
}

TEST_F (ScriptOperationsTest, SeedComesFromTheScriptThenTheCallerThenChance)
{
    // The script's seed(7) wins over the caller's 99.
    ASSERT_TRUE (apply ("seed(7)\ndef gain(index):\n    return rand()\n", 99u));
    EXPECT_EQ (processor->getSeed(), 7u);
    EXPECT_TRUE (processor->scriptSetsSeed());

    for (std::uint32_t s : { 1u, 12345u })
    {
        // Reseeding with 1 or 12345 still ends at seed 7 because the applied script names its own.
        ASSERT_TRUE (processor->reseed (s, error));
        EXPECT_EQ (processor->getSeed(), 7u);
        ASSERT_TRUE (apply ("seed(7)\ndef gain(index):\n    return rand()\n"));
        EXPECT_EQ (processor->getSeed(), 7u);
    }

    // With no seed() in the script the caller's value is used; 4000000000 fits in 32 unsigned bits
    // and is kept whole.
    ASSERT_TRUE (apply ("def gain(index):\n    return rand()\n", 4000000000u));
    EXPECT_EQ (processor->getSeed(), 4000000000u);
    EXPECT_FALSE (processor->scriptSetsSeed());

    // Without a seed every apply draws a new one, never the one it replaces.
    for (int i = 0; i < 20; ++i)
    {
        const auto previous = processor->getSeed();
        ASSERT_TRUE (apply ("def gain(index):\n    return rand()\n"));
        EXPECT_NE (processor->getSeed(), previous);
    }
}

TEST_F (ScriptOperationsTest, ReseedReappliesTheAppliedTextWithTheGivenSeed)
{
    const juce::String text ("def pan(index):\n    return rand(-1, 1)\n");
    ASSERT_TRUE (apply (text, 5u));
    // layer1_pan, computed with seed 5, is the reference that the reseeds below must leave or
    // restore.
    const auto panWithSeed5 = plainValue (*processor, "layer1_pan");

    ASSERT_TRUE (processor->reseed (6u, error));
    EXPECT_EQ (processor->getSeed(), 6u);
    EXPECT_EQ (appliedTextOf (*processor), text);
    // Seed 6 gives a different rand(-1, 1) result, while seed 5 reproduces the first value
    // exactly.
    EXPECT_NE (plainValue (*processor, "layer1_pan"), panWithSeed5);

    ASSERT_TRUE (processor->reseed (5u, error));
    EXPECT_EQ (plainValue (*processor, "layer1_pan"), panWithSeed5);

    // After a detach the applied text is empty: reseeding only sets the seed.
    processor->detachScript();
    const auto values = parameterValues (*processor);
    // With no applied text, reseed succeeds but moves no parameter and leaves the script inactive.
    ASSERT_TRUE (processor->reseed (77u, error));
    EXPECT_EQ (processor->getSeed(), 77u);
    EXPECT_FALSE (processor->isScriptActive());
    EXPECT_EQ (parameterValues (*processor), values);
}

struct LayersCase
{
    const char* assignment;
    int expectedCount;
};

class LayersRoundingTest : public ScriptOperationsTest,
                           public ::testing::WithParamInterface<LayersCase>
{
};

TEST_P (LayersRoundingTest, LayerCountIsClampedAndRoundedHalfToEven)
{
    // The count is rounded half to even and kept within 1 to 40: 2.5 gives 2, 3.5 gives 4, 100
    // gives 40, and 0.3 and -5 both end at 1.
    ASSERT_TRUE (apply (juce::String (GetParam().assignment) + "\n")) << error;
    EXPECT_EQ (plainValue (*processor, "layer_count"), (float) GetParam().expectedCount);
    // effectiveLayerCount agrees with the parameter for every case.
    EXPECT_EQ (processor->effectiveLayerCount(), GetParam().expectedCount);
}

INSTANTIATE_TEST_SUITE_P (Assignments, LayersRoundingTest,
                          ::testing::Values (LayersCase { "layers = 2.5", 2 },
                                             LayersCase { "layers = 3.5", 4 },
                                             LayersCase { "layers = 2.4999", 2 },
                                             LayersCase { "layers = 39.5", 40 },
                                             LayersCase { "layers = 100", 40 },
                                             LayersCase { "layers = 0.3", 1 },
                                             LayersCase { "layers = -5", 1 }));

//==============================================================================
struct RefusedScript
{
    const char* name;
    const char* text;
    // Lets a case show that the layer count in the script, not this value, decides which layers
    // are tested.
    int layerCount;          // the parameters' layer count before applying
    const char* message;     // exact, or the beginning of a compiler message
    bool exact;
};

class RefusedScriptTest : public ScriptOperationsTest,
                          public ::testing::WithParamInterface<RefusedScript>
{
};

TEST_P (RefusedScriptTest, GivesItsMessageAndChangesNothing)
{
    // Each case starts from a known applied state: a gain script with seed 3, a draft and the
    // given layer count.
    const auto& c = GetParam();
    setPlainValue (*processor, "layer_count", (float) c.layerCount);
    ASSERT_TRUE (apply ("def gain(index):\n    return 0.5\n", 3u));
    processor->setDraftText ("the draft");
    const auto before = recordPatch (*processor);
    HostListener host (*processor);

    // The refused apply must return false and leave patch, host and draft exactly as recorded.
    EXPECT_FALSE (apply (c.text));

    expectRefusalMessage (error, c.message, c.exact);

    expectPatchUnchanged (before, *processor);
    EXPECT_TRUE (host.changes.empty());
    EXPECT_TRUE (host.gestureBegins.empty());
    EXPECT_EQ (processor->getDraftText(), "the draft");
}

// Pitch 1 / (index - 7) fails at layer 7 with 7 or 30 layers; layer morph log(index - 2) fails
// first at layer 1; layers = 9 in the script makes release be tested at layer 9 though the
// parameter says 1; with both pan and gain failing, gain is reported. The lambda names each test
// after its case.
INSTANTIATE_TEST_SUITE_P (
    Failures, RefusedScriptTest,
    ::testing::Values (
        RefusedScript { "CompileError", "x = 1\nlayers = 3 +\n", 1, "Line 2: ", false },
        RefusedScript { "LayersNotFinite", "layers = log(0)\n", 1, "layers gives an invalid count.", true },
        RefusedScript { "GlobalMorph", "def morph(time):\n    return 1 / 0\n", 1,
                        "morph gives an invalid result at time 0 and pitch 60", true },
        RefusedScript { "Output", "def output():\n    return sqrt(-1)\n", 1,
                        "output gives an invalid result at time 0 and pitch 60", true },
        RefusedScript { "PitchOfLayer7", "def pitch(index):\n    return 1 / (index - 7)\n", 7,
                        "pitch gives an invalid result at time 0 and pitch 60 for layer 7", true },
        RefusedScript { "PitchOfLayer7WithMoreLayers", "def pitch(index):\n    return 1 / (index - 7)\n", 30,
                        "pitch gives an invalid result at time 0 and pitch 60 for layer 7", true },
        RefusedScript { "LayerMorphUsesItsIdentifier", "def morph(index):\n    return log(index - 2)\n", 4,
                        "morph gives an invalid result at time 0 and pitch 60 for layer 1", true },
        RefusedScript { "ScriptLayerCountIsTested", "layers = 9\ndef release(index):\n    return 1 / (index - 9)\n", 1,
                        "release gives an invalid result at time 0 and pitch 60 for layer 9", true },
        RefusedScript { "FirstFailingKindWins", "def pan(index):\n    return 1 / 0\ndef gain(index):\n    return 1 / 0\n", 1,
                        "gain gives an invalid result at time 0 and pitch 60 for layer 1", true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (ScriptOperationsTest, AFormulaIsOnlyTestedForTheLayersThatWillPlay)
{
    // With five layers, 1 / (index - 7) never divides by zero, so the apply succeeds.
    setPlainValue (*processor, "layer_count", 5.0f);
    ASSERT_TRUE (apply ("def pitch(index):\n    return 1 / (index - 7)\n")) << error;
    // Layer 1 gets 1 / (1 - 7) = -1/6 and layer 5 gets 1 / (5 - 7) = -0.5.
    EXPECT_NEAR (plainValue (*processor, "layer1_pitch"), -1.0f / 6.0f, 1e-5f);
    EXPECT_NEAR (plainValue (*processor, "layer5_pitch"), -0.5f, 1e-5f);
    EXPECT_EQ (plainValue (*processor, "layer6_pitch"), 0.0f); // beyond the count: not pushed
}

TEST_F (ScriptOperationsTest, RatioIsTestedAndPushedForTheFirstTenLayersOnly)
{
    // Layer 11 would divide by zero, yet the apply succeeds with 25 layers, because ratio is
    // tested and pushed only for layers 1 to 10, where layer 10 gives 20 / 1 = 20.
    ASSERT_TRUE (apply ("layers = 25\ndef ratio(time, index):\n    return 20 / (11 - index)\n")) << error;

    for (int layer = 1; layer <= 10; ++layer)
        EXPECT_NEAR (plainValue (*processor, "layer" + juce::String (layer) + "_ratio"), 20.0f / (float) (11 - layer), 1e-4f);

    // No ratio parameter exists beyond the tenth layer.
    EXPECT_EQ (processor->parameters.getParameter ("layer11_ratio"), nullptr);
    EXPECT_EQ (processor->effectiveLayerCount(), 25);
}

TEST_F (ScriptOperationsTest, PushesEveryFormulaValueAtTimeZeroAndPitch60AndNothingElse)
{
    const auto before = parameterValues (*processor);
    HostListener host (*processor);

    // At time 0 and pitch 60, output gives 60 / 100 = 0.6, gain gives 0.1 * index for layers 1 to
    // 3 with ltime 0, and morph gives 0.25.
    ASSERT_TRUE (apply ("layers = 3\n"
                        "def output(pitch):\n    return pitch / 100\n"
                        "def gain(index, ltime):\n    return 0.1 * index + ltime\n"
                        "def morph(time):\n    return 0.25\n")) << error;

    const std::set<juce::String> driven { "layer_count", "output", "morph", "layer1_gain", "layer2_gain", "layer3_gain" };
    EXPECT_EQ (plainValue (*processor, "layer_count"), 3.0f);
    EXPECT_NEAR (plainValue (*processor, "output"), 0.6f, 1e-6f);
    EXPECT_NEAR (plainValue (*processor, "morph"), 0.25f, 1e-6f);
    EXPECT_NEAR (plainValue (*processor, "layer1_gain"), 0.1f, 1e-6f);
    EXPECT_NEAR (plainValue (*processor, "layer3_gain"), 0.3f, 1e-6f);

    const auto after = parameterValues (*processor);
    const auto& all = processor->getParameters();

    // Every parameter not in driven must keep the value it had before the apply.
    for (int i = 0; i < all.size(); ++i)
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i])->getParameterID();

        if (driven.count (id) == 0)
        {
            EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << id;
        }
    }

    // One gesture per moved parameter, each closed again.
    EXPECT_EQ (host.gestureBegins.size(), driven.size());
    EXPECT_EQ (host.gestureEnds, (int) driven.size());

    // Applying the same script with the same seed moves nothing, so the host hears nothing.
    HostListener again (*processor);
    // Reapplying the same text with the same seed produces the same values, so no gesture and no
    // change notification reach the host.
    ASSERT_TRUE (processor->reseed (processor->getSeed(), error));
    EXPECT_TRUE (again.gestureBegins.empty());
    EXPECT_TRUE (again.changes.empty());
}

TEST_F (ScriptOperationsTest, AScriptOfOnlyTheLayersAssignmentPushesOnlyTheLayerCount)
{
    HostListener host (*processor);
    // Only layer_count moves, with one gesture, yet the script counts as active and as driving
    // layers.
    ASSERT_TRUE (apply ("layers = 6\n"));
    ASSERT_EQ (host.gestureBegins.size(), 1u);
    EXPECT_EQ (host.gestureBegins[0], parameterIndexOf (*processor, "layer_count"));
    EXPECT_TRUE (processor->isScriptActive());
    EXPECT_TRUE (processor->isFormulaDriven (layers));
    EXPECT_FALSE (processor->isFormulaDriven (gain));
}

TEST_F (ScriptOperationsTest, AppliedScriptReachesTheMessageProgramWithItsSeed)
{
    const juce::String text ("def detune(index):\n    return index\n");
    ASSERT_TRUE (apply (text, 11u));

    CompiledScript expected;
    std::string ignored;
    // The applied script must equal a direct compile of the same text, and the message program
    // keeps seed 11.
    ASSERT_TRUE (compileScript (text.toStdString(), expected, ignored));

    const auto program = copyMessageProgram (*processor);
    EXPECT_TRUE (sameScript (program->script, expected));
    EXPECT_EQ (program->seed, 11u);
    EXPECT_EQ (appliedTextOf (*processor), text);
}

TEST_F (ScriptOperationsTest, QueriesFollowTheAppliedScript)
{
    EXPECT_FALSE (processor->isFormulaDriven (layerMorph));

    ASSERT_TRUE (apply ("def morph(time):\n    return 0.5\n"));
    EXPECT_TRUE (processor->isScriptActive());
    EXPECT_TRUE (processor->isFormulaDriven (morph));
    // morph(time) is the global formula; morph(index) drives only layerMorph, as the next apply
    // shows.
    EXPECT_TRUE (processor->isFormulaDriven (layerMorph)); // the global formula overrides every layer's morph
    EXPECT_FALSE (processor->isFormulaDriven (pitch));

    ASSERT_TRUE (apply ("def morph(index):\n    return 0.5\n"));
    EXPECT_FALSE (processor->isFormulaDriven (morph));
    EXPECT_TRUE (processor->isFormulaDriven (layerMorph));

    ASSERT_TRUE (apply ("seed(3)\n"));
    EXPECT_TRUE (processor->isScriptActive()); // a seed alone makes the script active
    EXPECT_TRUE (processor->scriptSetsSeed());

    // Indices outside the parameter kinds are never reported as formula-driven.
    for (int index : { -1, 13, 1000 })
        EXPECT_FALSE (processor->isFormulaDriven (index));
}

TEST_F (ScriptOperationsTest, DetachKeepsSeedDraftWaveformsAndPushedValues)
{
    ASSERT_TRUE (apply ("layers = 4\ndef pitch(index):\n    return index\n", 21u));
    processor->setDraftText ("draft text");
    // The invalid-value flag is raised first so the detach can be shown to clear it.
    ProcessorTestAccess::raiseInvalidValue (*processor);
    const auto values = parameterValues (*processor);
    const auto waveA = processor->getWaveform (0);
    const auto version = processor->stateVersion.load();
    const auto programVersion = ProcessorTestAccess::programVersion (*processor);

    // Detaching drops the script, formulas, applied text and message-side script, but keeps seed,
    // draft, parameter values and waveforms, and bumps each version once.
    processor->detachScript();

    EXPECT_FALSE (processor->isScriptActive());
    EXPECT_FALSE (processor->scriptSetsSeed());

    for (int i = 0; i < parameterKindCount; ++i)
        EXPECT_FALSE (processor->isFormulaDriven (i)) << i;

    EXPECT_EQ (processor->getSeed(), 21u);
    EXPECT_EQ (processor->getDraftText(), "draft text");
    EXPECT_EQ (appliedTextOf (*processor), juce::String());
    EXPECT_EQ (parameterValues (*processor), values);
    EXPECT_TRUE (sameWaveform (processor->getWaveform (0), waveA));
    EXPECT_TRUE (sameScript (copyMessageProgram (*processor)->script, CompiledScript {}));
    EXPECT_FALSE (processor->takeInvalidValueFlag());
    EXPECT_EQ (processor->stateVersion.load(), version + 1);
    EXPECT_EQ (ProcessorTestAccess::programVersion (*processor), programVersion + 1);
}

TEST_F (ScriptOperationsTest, ApplyClearsTheInvalidValueFlagButAFailedApplyDoesNot)
{
    ProcessorTestAccess::raiseInvalidValue (*processor);
    // A refused apply leaves the raised flag in place; a successful one clears it.
    EXPECT_FALSE (apply ("layers = log(0)\n"));
    EXPECT_TRUE (processor->takeInvalidValueFlag());

    ProcessorTestAccess::raiseInvalidValue (*processor);
    EXPECT_TRUE (apply ("layers = 2\n"));
    EXPECT_FALSE (processor->takeInvalidValueFlag());
}

TEST_F (ScriptOperationsTest, DraftTextChangesNoVersion)
{
    const auto version = processor->stateVersion.load();
    const auto programVersion = ProcessorTestAccess::programVersion (*processor);
    // Draft text is stored but bumps neither the state version nor the program version.
    processor->setDraftText ("def pitch(index):\n    return 1\n");
    EXPECT_EQ (processor->getDraftText(), "def pitch(index):\n    return 1\n");
    EXPECT_EQ (processor->stateVersion.load(), version);
    EXPECT_EQ (ProcessorTestAccess::programVersion (*processor), programVersion);
}

TEST_F (ScriptOperationsTest, SetWaveformStoresItUnalteredWithItsTables)
{
    auto waveform = shapedWaveform (WaveformShape::square, WaveformMode::points);
    waveform.samples[3] = 0.125f; // samples that disagree with the anchors stay as given

    const auto version = processor->stateVersion.load();
    const auto programVersion = ProcessorTestAccess::programVersion (*processor);
    const auto tablesBBefore = copyMessageProgram (*processor)->tablesB;
    ProcessorTestAccess::raiseInvalidValue (*processor);

    // Slot 0 rebuilds only tablesA from the samples as given; tablesB stays as before and each
    // version goes up by one.
    processor->setWaveform (0, waveform);

    EXPECT_TRUE (sameWaveform (processor->getWaveform (0), waveform));
    PartialTables expected;
    buildPartialTables (expected, waveform);
    const auto program = copyMessageProgram (*processor);
    EXPECT_TRUE (sameTables (program->tablesA, expected));
    EXPECT_TRUE (sameTables (program->tablesB, tablesBBefore));
    EXPECT_EQ (processor->stateVersion.load(), version + 1);
    EXPECT_EQ (ProcessorTestAccess::programVersion (*processor), programVersion + 1);
    EXPECT_TRUE (processor->takeInvalidValueFlag()); // a waveform edit leaves the flag alone

    const auto saw = shapedWaveform (WaveformShape::saw);
    // Slot 1 rebuilds tablesB in the same way.
    processor->setWaveform (1, saw);
    buildPartialTables (expected, saw);
    EXPECT_TRUE (sameWaveform (processor->getWaveform (1), saw));
    EXPECT_TRUE (sameTables (copyMessageProgram (*processor)->tablesB, expected));
}

TEST_F (ScriptOperationsTest, WaveformSlotsOutsideAAndBAreIgnored)
{
    const auto before = recordPatch (*processor);

    // Slots -1, 2 and 1 << 20 are neither stored nor read: getWaveform gives a default Waveform
    // and the patch is unchanged.
    for (int slot : { -1, 2, 1 << 20 })
    {
        processor->setWaveform (slot, shapedWaveform (WaveformShape::saw));
        EXPECT_TRUE (sameWaveform (processor->getWaveform (slot), Waveform {}));
    }

    expectPatchUnchanged (before, *processor);
}

//==============================================================================
TEST (CheckScript, ReportsTheScriptsLayerCountOrKeepsTheOneGiven)
{
    struct Case
    {
        const char* text;
        int countIn;
        int countOut;
    };

    // An empty script keeps the given 17; layers = 2.5 gives 2 and layers = 40.5 gives 40,
    // whatever count came in.
    for (const auto& c : { Case { "", 17, 17 }, Case { "layers = 2.5\n", 17, 2 }, Case { "layers = 40.5\n", 1, 40 } })
    {
        CompiledScript script;
        std::string ignored;
        ASSERT_TRUE (compileScript (c.text, script, ignored));

        // count is both input and output of checkScript.
        int count = c.countIn;
        juce::String error ("kept");
        EXPECT_TRUE (checkScript (script, 1u, count, error)) << c.text;
        EXPECT_EQ (count, c.countOut) << c.text;
        EXPECT_EQ (error, "kept"); // success reports nothing
    }
}

TEST (CheckScript, UsesTheSeedItIsGiven)
{
    // rand() below 0.5 fails this formula, so only some seeds pass.
    CompiledScript script;
    std::string ignored;
    // The formula is invalid whenever rand() is 0.5 or less, since log then gets zero or a
    // negative number.
    ASSERT_TRUE (compileScript ("def gain(index):\n    return log(rand() - 0.5)\n", script, ignored));

    std::set<bool> outcomes;

    for (std::uint32_t seed = 0; seed < 16; ++seed)
    {
        int count = 1;
        juce::String error;
        outcomes.insert (checkScript (script, seed, count, error));
    }

    // Seeds 0 to 15 must yield both a pass and a failure, which shows the given seed reaches
    // rand().
    EXPECT_EQ (outcomes.size(), 2u);
}

} // namespace
} // namespace partiva
