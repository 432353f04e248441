// The engine's way of running formulas: re-encoded, with each layer's invariants kept between
// updates. Whatever changes in between (the layer count, the program, the seed), every result
// must be the interpreter's.

#include "ReferenceVoiceEngine.h"

#include "engine/EngineFormulas.h"
#include "script/Interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace partiva::test
{
namespace
{

bool sameDouble (double a, double b)
{
    return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof (a)) == 0;
}

// Runs every defined function of a program for all layers through the engine's formulas and
// compares each result with runBytecode; returns the first difference.
std::string compareAllLayers (EngineFormulas& formulas, const Program& program, const ScriptInputs& inputs)
{
    std::vector<int> layerNumbers;

    for (int n = 1; n <= maxLayers; ++n)
        layerNumbers.push_back (n);

    for (int kind = 1; kind < parameterKindCount; ++kind)
    {
        const auto range = program.script.functions[(size_t) kind];

        if (range.begin == range.end)
            continue;

        const bool global = kind < firstLayerKind;
        const std::vector<int> layers = global ? std::vector<int> { 0 } : layerNumbers;
        std::vector<double> results (layers.size());
        formulas.run (program, kind, inputs, layers.data(), (int) layers.size(), results.data());

        for (size_t i = 0; i < layers.size(); ++i)
        {
            const double expected = runBytecode (program.script, range, inputs, layers[i], program.seed);

            if (! sameDouble (results[i], expected))
                return "kind " + std::to_string (kind) + ", layer " + std::to_string (layers[i]) + ", ltime "
                     + std::to_string (inputs.ltime) + ", layers " + std::to_string (inputs.layers) + ": "
                     + std::to_string (results[i]) + " instead of " + std::to_string (expected);
        }
    }

    return {};
}

const char* const layerCountAndTime =
    "def pitch(ltime, index):\n    return 12 * log2(index / layers + 1) + 0.01 * ltime\n"
    "def gain(ltime, index):\n    return 0.9 / layers + 0 * ltime\n"
    "def pan(ltime, index):\n    return sin(index / layers * 3 + rand()) * cos(ltime)\n"
    "def detune(ltime, index):\n    return ltime + log(index - 3)\n"
    "def sustain(ltime, index):\n    if ltime > 0.5:\n        return index ** 0.5 / 8\n    return 0.2\n"
    "def morph(time):\n    return 0.5 + 0.5 * sin(time * layers)\n"
    "def output(ltime, pitch):\n    return 0.5 + pitch / 1000 + 0 * ltime\n";

TEST (EngineFormulas, EveryResultIsTheInterpretersWhileInputsAndLayerCountChange)
{
    auto program = makeProgram (WaveformShape::sine, WaveformShape::saw);
    ASSERT_EQ (compileInto (*program, layerCountAndTime), "");
    auto formulas = std::make_unique<EngineFormulas>();
    formulas->takeOver();

    ScriptInputs inputs;
    inputs.pitch = 61.5f;

    // The functions are re-encoded one at a time, as over the first blocks of a new program.
    for (const int layers : { 40, 7, 7, 1, 40, 13, 40, 2, 40 })
    {
        formulas->buildPending (*program, 1);
        for (const double ltime : { 0.0, 0.25, 0.75, 3.0 })
        {
            inputs.layers = layers;
            inputs.ltime = ltime;
            inputs.gtime = ltime + 1.0;
            ASSERT_EQ (compareAllLayers (*formulas, *program, inputs), "");
        }
    }
}

TEST (EngineFormulas, ANewProgramReplacesEveryInvariant)
{
    auto first = makeProgram (WaveformShape::sine, WaveformShape::saw);
    auto second = makeProgram (WaveformShape::sine, WaveformShape::saw);
    ASSERT_EQ (compileInto (*first, "def pan(ltime, index):\n    return rand(-1, 1) * 2 ** index * ltime\n"), "");
    ASSERT_EQ (compileInto (*second, "def pan(ltime, index):\n    return rand(-1, 1) * 3 ** index * ltime\n"), "");
    auto reseeded = std::make_unique<Program> (*first);
    reseeded->seed = 99;

    auto formulas = std::make_unique<EngineFormulas>();
    ScriptInputs inputs;
    inputs.ltime = 0.5;
    inputs.layers = 40;

    for (const Program* program : { first.get(), second.get(), reseeded.get(), first.get() })
    {
        formulas->takeOver();
        formulas->buildPending (*program, parameterKindCount);
        EXPECT_EQ (compareAllLayers (*formulas, *program, inputs), "");
    }
}

TEST (EngineFormulas, CodeThatCannotBeReEncodedRunsInTheInterpreter)
{
    // A backward jump, which the compiler never writes, in an otherwise plain function; and
    // non-finite inputs, which the engine never passes.
    auto program = makeProgram (WaveformShape::sine, WaveformShape::saw);
    ASSERT_EQ (compileInto (*program, "def gain(ltime, index):\n    return ltime * index\n"), "");
    const Instruction backward[] = { { OpCode::loadSlot, 0, 0.0 }, { OpCode::jump, 0, 0.0 }, { OpCode::returnValue, 0, 0.0 } };
    const int at = 200;

    for (int i = 0; i < 3; ++i)
        program->script.instructions[(size_t) (at + i)] = backward[i];

    program->script.functions[ParameterIndex::pan] = { at, at + 3 };

    auto formulas = std::make_unique<EngineFormulas>();
    formulas->takeOver();
    formulas->buildPending (*program, parameterKindCount);
    ScriptInputs inputs;
    inputs.layers = 40;

    for (const double ltime : { 0.5, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
    {
        inputs.ltime = ltime;
        EXPECT_EQ (compareAllLayers (*formulas, *program, inputs), "");
    }
}

// The engine and its plain model play the same notes while the layer count moves between
// blocks, so that invariants of the layer count are dropped and computed again.
TEST (EngineFormulas, EngineMatchesTheModelAcrossLayerCounts)
{
    auto program = makeProgram (WaveformShape::sine, WaveformShape::saw);
    ASSERT_EQ (compileInto (*program, layerCountAndTime), "");
    auto engine = std::make_unique<VoiceEngine>();
    auto reference = std::make_unique<ReferenceVoiceEngine>();
    engine->prepare (48000.0);
    reference->prepare (48000.0);

    for (const int note : { 40, 52, 67 })
    {
        engine->noteOn (0, note, 0.9f);
        reference->noteOn (0, note, 0.9f);
    }

    std::vector<float> a (300), b (300);
    const int counts[] = { 40, 5, 17, 40, 1, 9, 33 };

    for (int block = 0; block < 28; ++block)
    {
        const auto snapshot = defaultSnapshot (counts[block % 7]);
        engine->render (*program, snapshot, a.data(), nullptr, 300);
        reference->render (*program, snapshot, b.data(), nullptr, 300);
        ASSERT_EQ (std::memcmp (a.data(), b.data(), sizeof (float) * a.size()), 0) << "block " << block;
        ASSERT_EQ (compareEngines (*engine, *reference), "") << "block " << block;
    }

    EXPECT_EQ (engine->takeInvalidValueFlag(), reference->takeInvalidValueFlag());
}

} // namespace
} // namespace partiva::test
