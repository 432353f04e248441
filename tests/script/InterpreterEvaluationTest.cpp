/*
 * Checks how compiled parameter scripts are evaluated: results clamped to each kind's range, a
 * fallback for undefined or failing functions, a sticky invalid flag, inputs and seeds passed
 * through, and no heap allocation. ScriptBuilder writes bytecode back to back into a
 * CompiledScript's instruction array and records each function's range by kind. Tests then call
 * evaluateParameterFunction, and sometimes runBytecode on the same range, and compare the two
 * results. Most cases build a fresh script so that functions from one case do not leak into
 * another.
 */
#include "BytecodeBuilders.h"
#include "script/Builtins.h"
#include "script/Interpreter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace partiva
{
namespace
{
// Builds a script function by function, one after another, as the compiler lays them out.
class ScriptBuilder
{
public:
    // Appends the code at the current end and records it under the kind; redefining a kind only
    // replaces its range, so the earlier instructions stay in the array but become unreachable.
    ScriptBuilder& define (int kind, const Code& code)
    {
        // After a returning() call, size is 2, so the next function starts at index 2.
        const int begin = size;

        for (const auto& instruction : code)
            script.instructions[(size_t) size++] = instruction;

        // The stored end is one past the last instruction; a lone returning() gives { 0, 2 },
        // covering indices 0 and 1.
        script.functions[(size_t) kind] = { begin, size };
        return *this;
    }

    ScriptBuilder& returning (int kind, double value) { return define (kind, { push (value), ret() }); }

    CompiledScript script;
    // Next free instruction index, shared by every define on this builder.
    int size = 0;
};

// Shared by the failure tests and the sticky-flag test as a function that always fails.
const Code divideByZero { push (1.0), push (0.0), op (OpCode::divide), ret() };

} // namespace

TEST (ParameterEvaluation, ResultsAreClampedToTheKindsRange)
{
    // The returned value goes through push as a double; expected is the float after clamping and
    // conversion.
    struct ClampCase { const char* name; int kind; double returned; float expected; };
    // Values above the float range (1e300) and just under a minimum (0.00099999) still land
    // exactly on the kind's bound.
    const ClampCase cases[] {
        { "pitch above", ParameterIndex::pitch, 100.0, 48.0f },
        { "pitch below", ParameterIndex::pitch, -1000.0, -48.0f },
        { "pitch inside", ParameterIndex::pitch, 7.25, 7.25f },
        { "layers below one", ParameterIndex::layers, 0.3, 1.0f },
        { "layers are not rounded", ParameterIndex::layers, 2.6, 2.6f },
        { "layers above", ParameterIndex::layers, 41.0, 40.0f },
        { "ratio minimum", ParameterIndex::ratio, 0.0, 0.125f },
        { "detune", ParameterIndex::detune, -250.0, -100.0f },
        { "gain rounded to float", ParameterIndex::gain, 0.1, 0.1f },
        { "pan", ParameterIndex::pan, 3.0, 1.0f },
        { "attack minimum", ParameterIndex::attack, 0.0, 0.001f },
        { "attack just below its float minimum", ParameterIndex::attack, 0.00099999, 0.001f },
        { "release maximum", ParameterIndex::release, 1e300, 20.0f },
        { "sustain at its bound", ParameterIndex::sustain, 1.0, 1.0f },
        { "global morph", ParameterIndex::morph, -0.5, 0.0f },
        { "output", ParameterIndex::output, 0.5, 0.5f },
        { "layer morph", ParameterIndex::layerMorph, 1.5, 1.0f },
        { "decay", ParameterIndex::decay, 11.0, 10.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptBuilder builder;
        builder.returning (c.kind, c.returned);
        bool invalid = false;

        // The fallback -7.0f must not appear, because each function here succeeds; layer and seed
        // are both 1.
        EXPECT_EQ (evaluateParameterFunction (builder.script, c.kind, {}, 1, 1, -7.0f, &invalid), c.expected);
        EXPECT_FALSE (invalid);
    }
}

TEST (ParameterEvaluation, UndefinedFunctionGivesTheFallbackAndLeavesTheFlag)
{
    ScriptBuilder builder;
    builder.returning (ParameterIndex::pitch, 1.0);

    // Running with both starting states shows that an undefined function neither sets nor clears
    // the flag.
    for (const bool flagBefore : { false, true })
    {
        bool invalid = flagBefore;
        // An out-of-range fallback stays as it is: it is not the formula's value.
        EXPECT_EQ (evaluateParameterFunction (builder.script, ParameterIndex::gain, {}, 1, 1, 5.0f, &invalid), 5.0f);
        EXPECT_EQ (invalid, flagBefore);
    }

    // A null flag pointer is accepted, and kinds outside 0..parameterKindCount-1 also give the
    // fallback.
    EXPECT_EQ (evaluateParameterFunction (builder.script, ParameterIndex::gain, {}, 1, 1, 0.25f, nullptr), 0.25f);
    EXPECT_EQ (evaluateParameterFunction (builder.script, -1, {}, 1, 1, 0.5f, nullptr), 0.5f);
    EXPECT_EQ (evaluateParameterFunction (builder.script, parameterKindCount, {}, 1, 1, 0.5f, nullptr), 0.5f);
}

TEST (ParameterEvaluation, FailedFunctionGivesTheFallbackAndRaisesTheFlag)
{
    struct FailCase { const char* name; Code code; };
    const FailCase cases[] {
        { "1 / 0", divideByZero },
        { "0 / 0", { push (0.0), push (0.0), op (OpCode::divide), ret() } },
        { "sqrt(-1)", { push (-1.0), op (OpCode::callBuiltin, 41), ret() } },
        { "log(0)", { push (0.0), op (OpCode::callBuiltin, 28), ret() } },
        { "10 ** 400", { push (10.0), push (400.0), op (OpCode::power), ret() } },
        { "log(1, 1)", { push (1.0), push (1.0), op (OpCode::callBuiltin, 29), ret() } },
        { "no return", { push (1.0) } },
    };

    // Each case fails at run time; "no return" runs off the end of its range without reaching
    // ret().
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptBuilder builder;
        builder.define (ParameterIndex::pitch, c.code);

        bool invalid = false;
        // The fallback is returned unclamped.
        EXPECT_EQ (evaluateParameterFunction (builder.script, ParameterIndex::pitch, {}, 1, 1, 500.0f, &invalid), 500.0f);
        EXPECT_TRUE (invalid);

        // The null-flag path must also return the fallback on failure.
        EXPECT_EQ (evaluateParameterFunction (builder.script, ParameterIndex::pitch, {}, 1, 1, 3.0f, nullptr), 3.0f);
    }
}

TEST (ParameterEvaluation, FlagCollectsFailuresAndIsNeverCleared)
{
    ScriptBuilder builder;
    // define returns *this, so calls chain: pitch takes indices 0–3 and gain takes 4–5.
    builder.define (ParameterIndex::pitch, divideByZero).returning (ParameterIndex::gain, 0.5);

    bool invalid = false;
    EXPECT_EQ (evaluateParameterFunction (builder.script, ParameterIndex::gain, {}, 1, 1, 0.0f, &invalid), 0.5f);
    EXPECT_FALSE (invalid);

    // A failure sets the flag, and the later successful gain call does not reset it.
    evaluateParameterFunction (builder.script, ParameterIndex::pitch, {}, 1, 1, 0.0f, &invalid);
    EXPECT_TRUE (invalid);

    EXPECT_EQ (evaluateParameterFunction (builder.script, ParameterIndex::gain, {}, 1, 1, 0.0f, &invalid), 0.5f);
    EXPECT_TRUE (invalid);
}

TEST (ParameterEvaluation, PassesInputsLayerAndSeedThrough)
{
    // pitch: ltime + index + gtime + pitch + layers + rand()
    ScriptBuilder builder;
    builder.returning (ParameterIndex::gain, 0.25);
    builder.define (ParameterIndex::pitch, {
        op (OpCode::loadSlot, 0), op (OpCode::loadSlot, 1), op (OpCode::add), op (OpCode::loadSlot, 2), op (OpCode::add),
        op (OpCode::loadSlot, 3), op (OpCode::add), op (OpCode::loadSlot, 4), op (OpCode::add),
        op (OpCode::random, 0), op (OpCode::add), ret()
    });

    ScriptInputs inputs;
    inputs.ltime = 1.5;
    inputs.gtime = 0.25;
    inputs.pitch = -20.0f;
    inputs.layers = 3;

    // Fetches the range so runBytecode can be called directly with layer 4 and seed 123.
    const auto range = builder.script.functions[ParameterIndex::pitch];
    const double direct = runBytecode (builder.script, range, inputs, 4, 123);
    ASSERT_TRUE (std::isfinite (direct));
    // The fixed part sums to 1.5+4+0.25-20+3 = -11.25, and rand() adds a value strictly between 0
    // and 1, so the result lies in (-11.25, -10.25).
    EXPECT_GT (direct, 1.5 + 4 + 0.25 - 20 + 3);
    EXPECT_LT (direct, 1.5 + 4 + 0.25 - 20 + 3 + 1);

    // That result is inside pitch's ±48 range, so evaluation returns exactly its float conversion;
    // seed 124 must give a different rand().
    EXPECT_EQ (evaluateParameterFunction (builder.script, ParameterIndex::pitch, inputs, 4, 123, 0.0f, nullptr),
               (float) direct);
    EXPECT_NE (evaluateParameterFunction (builder.script, ParameterIndex::pitch, inputs, 4, 124, 0.0f, nullptr),
               (float) direct);

    // A script seed makes the seed argument irrelevant.
    builder.script.hasSeed = true;
    // With hasSeed set, the script's seed 123 is used in place of the argument 999.
    builder.script.seed = 123;
    EXPECT_EQ (evaluateParameterFunction (builder.script, ParameterIndex::pitch, inputs, 4, 999, 0.0f, nullptr),
               (float) direct);
}

TEST (ParameterEvaluation, AllocatesNothing)
{
    if (! test::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is not available in this build";

    // One function per builtin row (some of them fail on these arguments, which is a path too),
    // plus a branchy function with rand, run through both entry points.
    CompiledScript script;
    std::vector<FunctionRange> ranges;
    int size = 0;

    // One function per builtin row, pushing as many arguments as its arity: 1.5, then 2.5, and so
    // on.
    for (int row = 0; row < builtinCount; ++row)
    {
        const int begin = size;
        for (int a = 0; a < builtins[(size_t) row].arity; ++a)
            script.instructions[(size_t) size++] = push (1.5 + a);
        script.instructions[(size_t) size++] = op (OpCode::callBuiltin, row);
        script.instructions[(size_t) size++] = ret();
        ranges.push_back ({ begin, size });
    }

    // if index > 2: return rand(-1, 1) % 3, else: return rand() + 0.5
    const int branchyBegin = size;
    // The jump target is absolute: branchyBegin + 10 is the op (OpCode::random, 0) that starts the
    // else branch.
    const Code branchy {
        op (OpCode::loadSlot, 1), push (2.0), op (OpCode::greater), op (OpCode::jumpIfFalse, branchyBegin + 10),
        push (-1.0), push (1.0), op (OpCode::random, 2), push (3.0), op (OpCode::modulo), ret(),
        op (OpCode::random, 0), push (0.5), op (OpCode::add), ret()
    };
    for (const auto& instruction : branchy)
        script.instructions[(size_t) size++] = instruction;
    script.functions[ParameterIndex::pitch] = { branchyBegin, size };
    script.functions[ParameterIndex::gain] = ranges[41];
    script.functions[ParameterIndex::pan] = ranges[28];

    const ScriptInputs inputs;
    double sum = 0.0;
    bool invalid = false;
    std::size_t allocations = 0;

    {
        // The counter lives only in this block, and its count is read before the block ends.
        test::AllocationCounter counter;

        // Layers run from 0 to maxLayers inclusive, and every kind is evaluated, including those
        // with no function.
        for (int layer = 0; layer <= maxLayers; ++layer)
        {
            for (const auto& range : ranges)
                sum += std::isfinite (runBytecode (script, range, inputs, layer, 7)) ? 1.0 : 0.0;

            for (int kind = 0; kind < parameterKindCount; ++kind)
                sum += evaluateParameterFunction (script, kind, inputs, layer, 7, 0.0f, &invalid);
        }

        allocations = counter.allocations();
    }

    EXPECT_EQ (allocations, 0u);
    // A positive sum shows that the evaluated results were actually used.
    EXPECT_GT (sum, 0.0);
}

} // namespace partiva
