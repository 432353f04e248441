// Evaluation speed of compiled formula functions, as the engine calls them on the audio thread.
#include "script/Builtins.h"
#include "script/Interpreter.h"
#include "script/CompileScript.h"
#include "script/FormulaCode.h"
#include "common/ScriptInputSlots.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace partiva;

constexpr const char* slowBloomText =
    "def pitch(ltime, index):\n"
    "    base = 12 * log2(floor((index + 2) / 2))\n"
    "    return base + rand(-0.17, 0.17) + 0.035 * sin(tau * (0.18 * ltime + 0.19 * index))\n";

// Writes one function from instruction 0, laid out as the compiler lays it out.
class CodeWriter
{
public:
    explicit CodeWriter (CompiledScript& s) : script (s) {}

    CodeWriter& push (double value)        { return add ({ OpCode::pushConstant, 0, value }); }
    CodeWriter& load (int slot)            { return add ({ OpCode::loadSlot, slot, 0.0 }); }
    CodeWriter& store (int slot)           { return add ({ OpCode::storeSlot, slot, 0.0 }); }
    CodeWriter& op (OpCode code, int operand = 0) { return add ({ code, operand, 0.0 }); }

    CodeWriter& call (const char* name, int arity)
    {
        for (int row = 0; row < builtinCount; ++row)
            if (std::strcmp (builtins[(size_t) row].name, name) == 0 && builtins[(size_t) row].arity == arity)
                return op (OpCode::callBuiltin, row);

        std::abort(); // only names of the table are used here
    }

    void finish (ParameterIndex kind)
    {
        op (OpCode::returnValue);
        script.functions[kind] = { 0, size };
    }

private:
    CodeWriter& add (Instruction instruction)
    {
        script.instructions[(size_t) size++] = instruction;
        return *this;
    }

    CompiledScript& script;
    int size = 0;
};

// The Slow Bloom pitch function; slot 0 is ltime, 1 index and 5 the local base.
CompiledScript handBuiltSlowBloom()
{
    CompiledScript script;
    CodeWriter code (script);

    // base = 12 * log2(floor((index + 2) / 2))
    code.push (12).load (1).push (2).op (OpCode::add).push (2).op (OpCode::divide)
        .call ("floor", 1).call ("log2", 1).op (OpCode::multiply).store (5);

    // return base + rand(-0.17, 0.17) + 0.035 * sin(tau * (0.18 * ltime + 0.19 * index))
    code.load (5).push (0.17).op (OpCode::negate).push (0.17).op (OpCode::random, 2).op (OpCode::add)
        .push (0.035).push (6.283185307179586).push (0.18).load (0).op (OpCode::multiply)
        .push (0.19).load (1).op (OpCode::multiply).op (OpCode::add).op (OpCode::multiply)
        .call ("sin", 1).op (OpCode::multiply).op (OpCode::add);

    code.finish (ParameterIndex::pitch);
    return script;
}

// ltime followed by 23 times "* 0.999 + 0.001 - 0.0005": 139 instructions and the return.
std::string arithmeticText()
{
    std::string text = "def pitch(ltime):\n    return ltime";

    for (int step = 0; step < 23; ++step)
        text += " * 0.999 + 0.001 - 0.0005";

    return text + "\n";
}

bool sameCode (const CompiledScript& a, const CompiledScript& b, ParameterIndex kind)
{
    const auto range = a.functions[kind];

    if (range.begin != b.functions[kind].begin || range.end != b.functions[kind].end)
        return false;

    for (int i = range.begin; i < range.end; ++i)
    {
        const auto& x = a.instructions[(size_t) i];
        const auto& y = b.instructions[(size_t) i];

        if (x.opcode != y.opcode || x.operand != y.operand || x.immediate != y.immediate)
            return false;
    }

    return true;
}

bool compileOrSkip (benchmark::State& state, const std::string& text, CompiledScript& script)
{
    std::string error;

    if (compileScript (text, script, error))
        return true;

    state.SkipWithError (error.c_str());
    return false;
}

// Reports the time of one evaluation besides the time of a batch.
void countEvaluations (benchmark::State& state, int perIteration)
{
    state.SetItemsProcessed (state.iterations() * perIteration);
    state.counters["perEvaluation"] = benchmark::Counter (perIteration, benchmark::Counter::kIsIterationInvariantRate
                                                                            | benchmark::Counter::kInvert);
}

// Runs the pitch function for every layer with a moving time, as one voice's updates do.
void evaluateLayers (benchmark::State& state, const CompiledScript& script)
{
    const auto range = script.functions[ParameterIndex::pitch];
    ScriptInputs inputs;
    inputs.layers = maxLayers;

    for (auto _ : state)
    {
        for (int layer = 1; layer <= maxLayers; ++layer)
            benchmark::DoNotOptimize (runBytecode (script, range, inputs, layer, 1));

        inputs.ltime += 32.0 / 48000.0;
    }

    countEvaluations (state, maxLayers);
}

void slowBloomPitch (benchmark::State& state)
{
    CompiledScript script;

    if (! compileOrSkip (state, slowBloomText, script))
        return;

    state.SetLabel (sameCode (script, handBuiltSlowBloom(), ParameterIndex::pitch)
                        ? "same code as hand-built" : "code differs from hand-built");
    evaluateLayers (state, script);
}

// The same code without the compiler, so the interpreter can be measured on its own.
void slowBloomPitchHandBuilt (benchmark::State& state)
{
    evaluateLayers (state, handBuiltSlowBloom());
}

// Through the engine's entry point: the range lookup, the finiteness test and the clamp on top.
void slowBloomPitchEvaluated (benchmark::State& state)
{
    const auto script = handBuiltSlowBloom();
    ScriptInputs inputs;
    inputs.layers = maxLayers;
    bool invalid = false;

    for (auto _ : state)
    {
        for (int layer = 1; layer <= maxLayers; ++layer)
            benchmark::DoNotOptimize (evaluateParameterFunction (script, ParameterIndex::pitch, inputs, layer, 1,
                                                                 0.0f, &invalid));

        inputs.ltime += 32.0 / 48000.0;
    }

    countEvaluations (state, maxLayers);
}

// The pitch function as the engine runs it: re-encoded, each layer's invariants computed once
// (with layer invariants), then every update runs the 40 layers in one batch, only what depends
// on the time. Before timing, every result over a second of updates is checked against
// runBytecode.
void evaluateLayersAsTheEngineDoes (benchmark::State& state, const CompiledScript& script, bool withInvariants)
{
    const auto range = script.functions[ParameterIndex::pitch];
    auto code = std::make_unique<FormulaCode>();

    if (! code->build (script, range, withInvariants))
    {
        state.SkipWithError ("the function could not be re-encoded");
        return;
    }

    std::vector<double> frame (FormulaCode::frameCapacity);
    code->prepareFrame (frame.data());
    std::vector<double> invariants ((maxLayers + 1) * FormulaCode::maxInvariants);
    std::array<int, maxLayers> layerNumbers {};
    std::array<double, maxLayers> results {};
    ScriptInputs inputs;
    inputs.layers = maxLayers;

    for (int layer = 1; layer <= maxLayers; ++layer)
    {
        layerNumbers[(size_t) layer - 1] = layer;
        code->computeInvariants (frame.data(), layer, maxLayers, 1, invariants.data() + layer * FormulaCode::maxInvariants);
    }

    // Evaluates one update of all layers into results.
    const auto update = [&]
    {
        double inputSlots[inputSlotCount];
        loadInputSlots (inputSlots, inputs, 0);
        code->runLayers (frame.data(), inputSlots, layerNumbers.data(), maxLayers, 1, invariants.data(),
                         FormulaCode::maxInvariants, results.data());
    };

    for (int step = 0; step < 1500; ++step, inputs.ltime += 32.0 / 48000.0)
    {
        update();

        for (int layer = 1; layer <= maxLayers; ++layer)
        {
            const double expected = runBytecode (script, range, inputs, layer, 1);

            if (std::memcmp (&expected, &results[(size_t) layer - 1], sizeof (double)) != 0)
            {
                state.SkipWithError ("the re-encoded function differs from the interpreter");
                return;
            }
        }
    }

    inputs.ltime = 0.0;

    for (auto _ : state)
    {
        update();
        benchmark::DoNotOptimize (results.data());
        inputs.ltime += 32.0 / 48000.0;
    }

    state.SetLabel (std::to_string (code->invariantCount()) + " invariants");
    countEvaluations (state, maxLayers);
}

// The engine's way of evaluating the Slow Bloom pitch.
void slowBloomPitchPerLayer (benchmark::State& state)
{
    evaluateLayersAsTheEngineDoes (state, handBuiltSlowBloom(), true);
}

// Re-encoded, but every evaluation runs the whole function.
void slowBloomPitchWhole (benchmark::State& state)
{
    evaluateLayersAsTheEngineDoes (state, handBuiltSlowBloom(), false);
}

void arithmetic140 (benchmark::State& state)
{
    CompiledScript script;

    if (! compileOrSkip (state, arithmeticText(), script))
        return;

    const auto range = script.functions[ParameterIndex::pitch];
    state.SetLabel (std::to_string (range.end - range.begin) + " instructions");
    evaluateLayers (state, script);
}

// What every kind without a formula costs the engine.
void undefinedFunction (benchmark::State& state)
{
    const auto script = handBuiltSlowBloom();
    const ScriptInputs inputs;
    bool invalid = false;

    for (auto _ : state)
    {
        for (int layer = 1; layer <= maxLayers; ++layer)
            benchmark::DoNotOptimize (evaluateParameterFunction (script, ParameterIndex::gain, inputs, layer, 1,
                                                                 0.7f, &invalid));
    }

    countEvaluations (state, maxLayers);
}
} // namespace

BENCHMARK (slowBloomPitch);
BENCHMARK (slowBloomPitchHandBuilt);
BENCHMARK (slowBloomPitchEvaluated);
BENCHMARK (slowBloomPitchPerLayer);
BENCHMARK (slowBloomPitchWhole);
BENCHMARK (arithmetic140);
BENCHMARK (undefinedFunction);
