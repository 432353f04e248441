/*
 * Tests the bytecode interpreter by building small instruction lists, placing them in a
 * CompiledScript and checking the one double that runBytecode returns. The run helper places code
 * at the start of a fresh script and evaluates it with fixed sample inputs, layer 3 and seed 1, so
 * most cases only state code and an expected value, traced by name in runCases. The random tests
 * compare against referenceHash, an independent copy of the rand hash keyed by seed, absolute
 * instruction index and layer. Each failure case expects NaN, compared through sameValue.
 */
#include "BytecodeBuilders.h"
#include "script/Builtins.h"
#include "script/Interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace partiva
{
namespace
{
// Two pi, used by the sine term of the pitch formula test.
constexpr double tau = 6.283185307179586;

// Each slot gets a different value, and none equals the default layer 3, so a load from the wrong
// slot shows up. Pitch is a float and widens when loaded.
ScriptInputs sampleInputs()
{
    ScriptInputs inputs;
    inputs.ltime = 0.5;
    inputs.gtime = 2.25;
    inputs.pitch = 61.3f;
    inputs.layers = 7;
    return inputs;
}

// The default layer is what slot 1 (index) reads in every run call.
constexpr int sampleLayer = 3;

// Places code at instruction 0, so each instruction's absolute index equals its position in code.
// The random expectations below rely on this.
double run (const Code& code, const ScriptInputs& inputs = sampleInputs(), int layer = sampleLayer,
            std::uint32_t seed = 1)
{
    CompiledScript script;
    const auto range = placeCode (script, code);
    return runBytecode (script, range, inputs, layer, seed);
}

// The rand hash written out independently, checked against the known values below.
std::uint32_t referenceHash (std::uint32_t seed, std::uint32_t instruction, std::uint32_t layer)
{
    // Multiplies instruction and layer by fixed constants and xors them with the seed. The
    // uint32_t casts keep every product wrapping modulo 2^32.
    std::uint32_t h = seed ^ (std::uint32_t) (instruction * 2246822507u) ^ (std::uint32_t) (layer * 2654435769u);
    // Alternating xor-shifts and multiplies spread the high bits into the low ones.
    h ^= h >> 16;
    h = h * 2146121005u;
    h ^= h >> 15;
    h = h * 2221713035u;
    h ^= h >> 16;
    return h;
}

double referenceRandom (std::uint32_t seed, std::uint32_t instruction, std::uint32_t layer)
{
    // Scales the hash by 2^-32 into [0, 1). For example, 1753845952 gives about 0.4083.
    return std::ldexp ((double) referenceHash (seed, instruction, layer), -32);
}

// One named evaluation, run under the default inputs, layer and seed of run.
struct ValueCase
{
    std::string name;
    Code code;
    double expected;
};

void runCases (const std::vector<ValueCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Uses sameValue rather than ==, so the NaN expectations, which never compare equal with
        // ==, can be checked.
        EXPECT_TRUE (sameValue (run (c.code), c.expected));
    }
}

// Pushes a, then b, so b is on top and a is the left operand. For example, binary(1, 4, subtract)
// gives -3.
Code binary (double a, double b, OpCode code) { return { push (a), push (b), op (code), ret() }; }

} // namespace

TEST (Interpreter, SlotsHoldTheInputsAndTheLayerNumber)
{
    // The slot layout the cases expect is 0 ltime, 1 the layer number, 2 gtime, 3 pitch, 4 layers,
    // then locals from 5 to 18. Input slots can be stored to like locals.
    runCases ({
        { "ltime", { load (0), ret() }, 0.5 },
        { "index is the layer number", { load (1), ret() }, 3.0 },
        { "gtime", { load (2), ret() }, 2.25 },
        { "pitch widened from float", { load (3), ret() }, (double) 61.3f },
        { "layers", { load (4), ret() }, 7.0 },
        { "local written then read", { push (4.5), store (5), load (5), ret() }, 4.5 },
        { "last local slot", { push (-2.0), store (18), load (18), ret() }, -2.0 },
        { "input slot overwritten", { push (9.0), store (4), load (4), ret() }, 9.0 },
    });
}

TEST (Interpreter, ArithmeticFollowsTheScriptsRules)
{
    // floorDivide rounds the quotient down: -7 / 2 = -3.5 gives -4. modulo follows the divisor's
    // sign: fmod(-7, 3) is -1, shifted by 3 to give 2. A zero remainder keeps fmod's sign, so -4 %
    // 2 gives -0.0.
    runCases ({
        { "add", binary (1.5, 2.25, OpCode::add), 3.75 },
        { "subtract keeps operand order", binary (1.0, 4.0, OpCode::subtract), -3.0 },
        { "multiply", binary (-3.0, 2.5, OpCode::multiply), -7.5 },
        { "divide keeps operand order", binary (1.0, 4.0, OpCode::divide), 0.25 },
        { "floor division rounds down", binary (-7.0, 2.0, OpCode::floorDivide), -4.0 },
        { "floor division of positives", binary (7.0, 2.0, OpCode::floorDivide), 3.0 },
        { "modulo takes the divisor's sign", binary (-7.0, 3.0, OpCode::modulo), 2.0 },
        { "modulo with negative divisor", binary (7.0, -3.0, OpCode::modulo), -2.0 },
        { "modulo of fractions", binary (5.5, 2.0, OpCode::modulo), 1.5 },
        { "both negative", binary (-7.0, -3.0, OpCode::modulo), -1.0 },
        { "zero remainder keeps fmod's sign", binary (-4.0, 2.0, OpCode::modulo), -0.0 },
        { "positive zero remainder", binary (4.0, -2.0, OpCode::modulo), 0.0 },
        { "power keeps operand order", binary (2.0, 10.0, OpCode::power), 1024.0 },
        { "negative exponent", binary (2.0, -1.0, OpCode::power), 0.5 },
        { "negate", { push (2.0), op (OpCode::negate), ret() }, -2.0 },
        { "negated zero is negative zero", { push (0.0), op (OpCode::negate), ret() }, -0.0 },
    });
}

TEST (Interpreter, ComparisonsAndNotGiveZeroOrOne)
{
    // Every result is exactly 0.0 or 1.0. logicalNot treats only zeros, -0.0 included, as false,
    // so even 0.25 counts as true.
    runCases ({
        { "less true", binary (1.0, 2.0, OpCode::less), 1.0 },
        { "less false on equal", binary (2.0, 2.0, OpCode::less), 0.0 },
        { "less keeps operand order", binary (2.0, 1.0, OpCode::less), 0.0 },
        { "less equal on equal", binary (2.0, 2.0, OpCode::lessEqual), 1.0 },
        { "less equal false", binary (3.0, 2.0, OpCode::lessEqual), 0.0 },
        { "greater true", binary (3.0, 2.0, OpCode::greater), 1.0 },
        { "greater false on equal", binary (2.0, 2.0, OpCode::greater), 0.0 },
        { "greater equal on equal", binary (2.0, 2.0, OpCode::greaterEqual), 1.0 },
        { "greater equal false", binary (1.0, 2.0, OpCode::greaterEqual), 0.0 },
        { "negative zero equals zero", { push (0.0), op (OpCode::negate), push (0.0), op (OpCode::equal), ret() }, 1.0 },
        { "equal false", binary (1.0, 2.0, OpCode::equal), 0.0 },
        { "not equal true", binary (1.0, 2.0, OpCode::notEqual), 1.0 },
        { "not equal false", binary (2.0, 2.0, OpCode::notEqual), 0.0 },
        { "not 0", { push (0.0), op (OpCode::logicalNot), ret() }, 1.0 },
        { "not -0", { push (0.0), op (OpCode::negate), op (OpCode::logicalNot), ret() }, 1.0 },
        { "not 3", { push (3.0), op (OpCode::logicalNot), ret() }, 0.0 },
        { "not of a fraction", { push (0.25), op (OpCode::logicalNot), ret() }, 0.0 },
    });
}

TEST (Interpreter, BuiltinsTakeTheirArgumentsDeepestFirst)
{
    // Arguments are pushed deepest first, so the first pushed is the first parameter. atan2 gets y
    // = 1 and x = 0, clamp(5, 1, 3) is 3, and lerp(0, 10, 1.5) extrapolates to 15. The last two
    // cases show a call pops all its arguments and leaves one result: 7 - max(1, 2) = 5.
    runCases ({
        { "one argument", { push (16.0), call ("sqrt", 1), ret() }, 4.0 },
        { "atan2 takes y first", { push (1.0), push (0.0), call ("atan2", 2), ret() }, std::atan2 (1.0, 0.0) },
        { "pow", { push (2.0), push (3.0), call ("pow", 2), ret() }, 8.0 },
        { "log with a base", { push (8.0), push (2.0), call ("log", 2), ret() }, std::log (8.0) / std::log (2.0) },
        { "clamp", { push (5.0), push (1.0), push (3.0), call ("clamp", 3), ret() }, 3.0 },
        { "lerp", { push (0.0), push (10.0), push (1.5), call ("lerp", 3), ret() }, 15.0 },
        { "arguments replaced by the result",
          { push (7.0), push (1.0), push (2.0), call ("max", 2), op (OpCode::subtract), ret() }, 5.0 },
        { "three arguments replaced by the result",
          { push (100.0), push (0.0), push (10.0), push (0.5), call ("lerp", 3), op (OpCode::add), ret() }, 105.0 },
    });
}

TEST (Interpreter, EveryBuiltinRowIsCalledThroughTheTable)
{
    // Fixed values for the first, second and third parameter of each row.
    const double arguments[] = { 0.75, 0.5, 0.25 };

    for (int row = 0; row < builtinCount; ++row)
    {
        const auto& builtin = builtins[(size_t) row];
        SCOPED_TRACE (builtin.signature);

        Code code;
        for (int a = 0; a < builtin.arity; ++a)
            code.push_back (push (arguments[a]));
        // Calls by row number rather than by name, so each table row is reached once.
        code.push_back (op (OpCode::callBuiltin, row));
        code.push_back (ret());

        // The table's function always takes three doubles; parameters beyond the row's arity get
        // 0.0.
        const double expected = builtin.function (arguments[0],
                                                  builtin.arity > 1 ? arguments[1] : 0.0,
                                                  builtin.arity > 2 ? arguments[2] : 0.0);
        // A non-finite direct result is expected back as NaN, in line with the non-finite test
        // below.
        EXPECT_TRUE (sameValue (run (code), std::isfinite (expected) ? expected : notANumber));
    }
}

TEST (Interpreter, JumpsAndShortCircuits)
{
    // This sequence would produce infinity and end the evaluation with NaN, so a finite result
    // proves it was skipped.
    const Instruction divideByZero[] = { push (1.0), push (0.0), op (OpCode::divide) };

    // Jump targets count from the function's start. andJump and orJump leave the deciding value as
    // the result when they jump, as the 0 and 2 cases show. jumpIfFalse pops its condition, so 7
    // is returned from beneath it. Reaching the end without a return, or returning from an empty
    // stack, yields NaN. Code after a return does not affect the result.
    runCases ({
        { "jump skips", { push (1.0), op (OpCode::jump, 3), push (2.0), ret() }, 1.0 },
        { "jump if false taken", { push (0.0), op (OpCode::jumpIfFalse, 4), push (1.0), ret(), push (2.0), ret() }, 2.0 },
        { "jump if false on negative zero",
          { push (0.0), op (OpCode::negate), op (OpCode::jumpIfFalse, 5), push (1.0), ret(), push (2.0), ret() }, 2.0 },
        { "jump if false falls through", { push (0.5), op (OpCode::jumpIfFalse, 4), push (1.0), ret(), push (2.0), ret() }, 1.0 },
        { "jump if false pops its condition",
          { push (7.0), push (1.0), op (OpCode::jumpIfFalse, 3), ret() }, 7.0 },
        { "3 and 4 gives 4", { push (3.0), op (OpCode::andJump, 3), push (4.0), ret() }, 4.0 },
        { "0 and x skips x",
          { push (0.0), op (OpCode::andJump, 5), divideByZero[0], divideByZero[1], divideByZero[2], ret() }, 0.0 },
        { "2 or x skips x",
          { push (2.0), op (OpCode::orJump, 5), divideByZero[0], divideByZero[1], divideByZero[2], ret() }, 2.0 },
        { "0 or 5 gives 5", { push (0.0), op (OpCode::orJump, 3), push (5.0), ret() }, 5.0 },
        { "return ends the function", { push (1.0), ret(), divideByZero[0], divideByZero[1], divideByZero[2], ret() }, 1.0 },
        { "jump to the end has no result", { push (1.0), op (OpCode::jump, 3), ret() }, notANumber },
        { "falling off the end has no result", { push (1.0), push (2.0), op (OpCode::add) }, notANumber },
        { "return from an empty stack fails", { push (1.0), store (5), ret() }, notANumber },
        { "dead code behind the return", { push (1.0), ret(), push (2.0), store (5) }, 1.0 },
        { "falling off after dead code", { push (0.0), op (OpCode::jumpIfFalse, 4), push (1.0), ret(), push (2.0), store (5) }, notANumber },
    });
}

TEST (Interpreter, NonFiniteValuesEndTheEvaluation)
{
    ScriptInputs infiniteTime = sampleInputs();
    // A loaded non-finite input also ends the evaluation: logicalNot would otherwise turn infinity
    // into a finite 0.
    infiniteTime.ltime = infinity;

    // Each would give a finite result if a non-finite value were allowed to travel on.
    runCases ({
        { "1 / 0", { push (1.0), push (0.0), op (OpCode::divide), push (0.0), op (OpCode::greater), ret() }, notANumber },
        { "0 / 0", { push (0.0), push (0.0), op (OpCode::divide), op (OpCode::logicalNot), ret() }, notANumber },
        { "sqrt(-1)", { push (-1.0), call ("sqrt", 1), push (0.0), op (OpCode::notEqual), ret() }, notANumber },
        { "log(0)", { push (0.0), call ("log", 1), call ("atan", 1), ret() }, notANumber },
        { "10 ** 400", { push (10.0), push (400.0), op (OpCode::power), call ("tanh", 1), ret() }, notANumber },
        { "multiplication overflow", { push (1e308), push (10.0), op (OpCode::multiply), op (OpCode::logicalNot), ret() }, notANumber },
        { "subtraction overflow", { push (-1.7e308), push (1.7e308), op (OpCode::subtract), op (OpCode::logicalNot), ret() }, notANumber },
        { "addition overflow", { push (1.7e308), push (1.7e308), op (OpCode::add), push (1.0), call ("min", 2), ret() }, notANumber },
        { "x // 0", { push (1.0), push (0.0), op (OpCode::floorDivide), op (OpCode::logicalNot), ret() }, notANumber },
        { "x % 0", { push (1.0), push (0.0), op (OpCode::modulo), op (OpCode::logicalNot), ret() }, notANumber },
        { "rand range overflow", { push (-1.7e308), push (1.7e308), op (OpCode::random, 2), op (OpCode::logicalNot), ret() }, notANumber },
        { "non-finite constant", { push (infinity), op (OpCode::logicalNot), ret() }, notANumber },
        { "NaN constant", { push (notANumber), push (1.0), op (OpCode::less), ret() }, notANumber },
        { "local read before set", { load (7), push (0.0), op (OpCode::notEqual), ret() }, notANumber },
        { "NaN deciding a short circuit", { push (0.0), push (0.0), op (OpCode::divide), op (OpCode::andJump, 5), push (5.0), ret() }, notANumber },
        { "infinity deciding a branch",
          { push (1.0), push (0.0), op (OpCode::divide), push (0.0), op (OpCode::greater), op (OpCode::jumpIfFalse, 8),
            push (1.0), ret(), push (2.0), ret() }, notANumber },
        { "NaN condition falling through", { push (0.0), push (0.0), op (OpCode::divide), op (OpCode::jumpIfFalse, 6),
            push (1.0), ret(), push (2.0), ret() }, notANumber },
        { "stored NaN never stays", { push (0.0), push (0.0), op (OpCode::divide), store (5), push (1.0), ret() }, notANumber },
    });

    EXPECT_TRUE (sameValue (run ({ load (0), op (OpCode::logicalNot), ret() }, infiniteTime), notANumber));
}

TEST (Interpreter, LocalSetOnlyInAnUntakenBranchFails)
{
    // if index > 5: x = 1 / return x
    const Code code {
        load (1), push (5.0), op (OpCode::greater), op (OpCode::jumpIfFalse, 6),
        push (1.0), store (5),
        load (5), ret()
    };

    // Layer 3 fails 3 > 5 and jumps to instruction 6, which loads slot 5 before any store and
    // yields NaN. Layer 6 runs the store first and returns 1.
    EXPECT_TRUE (sameValue (run (code, sampleInputs(), 3), notANumber));
    EXPECT_TRUE (sameValue (run (code, sampleInputs(), 6), 1.0));
}

TEST (Interpreter, RandomHashGivesTheKnownValues)
{
    // These known outputs fix referenceHash itself, so the interpreter comparisons below do not
    // rest on the reference alone.
    EXPECT_EQ (referenceHash (1, 0, 0), 1753845952u);
    EXPECT_EQ (referenceHash (1, 0, 1), 2767685996u);
    EXPECT_EQ (referenceHash (1, 2, 1), 938826240u);
    EXPECT_EQ (referenceHash (0, 0, 0), 0u);

    const Code atZero { op (OpCode::random, 0), ret() };
    // The push and store move the random opcode to instruction 2 and leave the stack empty before
    // it.
    const Code atTwo { push (0.0), store (5), op (OpCode::random, 0), ret() };
    // Default inputs: the draw is expected not to depend on them.
    const ScriptInputs inputs;

    // The literal is 1753845952 / 2^32, the hash for seed 1, instruction 0, layer 0.
    EXPECT_TRUE (sameValue (run (atZero, inputs, 0, 1), 0.40834908187389374));
    EXPECT_TRUE (sameValue (run (atZero, inputs, 0, 1), std::ldexp (1753845952.0, -32)));
    EXPECT_TRUE (sameValue (run (atZero, inputs, 1, 1), std::ldexp (2767685996.0, -32)));
    EXPECT_TRUE (sameValue (run (atTwo, inputs, 1, 1), std::ldexp (938826240.0, -32)));
    EXPECT_TRUE (sameValue (run (atZero, inputs, 0, 0), 0.0));

    // Covers the largest uint32_t seed and layers up to 40, always at instruction 2.
    for (const std::uint32_t seed : { 2u, 77u, 0xffffffffu })
        for (const int layer : { 0, 1, 17, 40 })
            EXPECT_TRUE (sameValue (run (atTwo, inputs, layer, seed), referenceRandom (seed, 2, (std::uint32_t) layer)));
}

TEST (Interpreter, RandomUsesTheAbsoluteInstructionIndex)
{
    CompiledScript script;
    // Placed at 700, the random opcode is keyed by 700, not by its offset 0 within the range.
    const auto range = placeCode (script, { op (OpCode::random, 0), ret() }, 700);
    const ScriptInputs inputs;

    EXPECT_TRUE (sameValue (runBytecode (script, range, inputs, 5, 9), referenceRandom (9, 700, 5)));
    EXPECT_NE (runBytecode (script, range, inputs, 5, 9), referenceRandom (9, 0, 5));
}

TEST (Interpreter, RandomScalesToTheGivenRange)
{
    const Code code { push (-0.5), push (1.5), op (OpCode::random, 2), ret() };
    // The draw for seed 4 at instruction 2, which follows the two pushes, and layer 3.
    const double r = referenceRandom (4, 2, 3);

    // The two popped bounds scale the draw as low + (high - low) * r.
    EXPECT_TRUE (sameValue (run (code, sampleInputs(), 3, 4), -0.5 + (1.5 - -0.5) * r));

    // Swapped bounds scale the other way round rather than being reordered.
    const Code swapped { push (1.5), push (-0.5), op (OpCode::random, 2), ret() };
    EXPECT_TRUE (sameValue (run (swapped, sampleInputs(), 3, 4), 1.5 + (-0.5 - 1.5) * r));
}

TEST (Interpreter, RandomRepeatsPerCallSiteAndLayer)
{
    // The same opcode at instructions 0 and 1 draws different values, so their difference is
    // non-zero.
    const Code twoCalls { op (OpCode::random, 0), op (OpCode::random, 0), op (OpCode::subtract), ret() };
    const Code once { op (OpCode::random, 0), ret() };

    EXPECT_NE (run (twoCalls, sampleInputs(), 1, 5), 0.0) << "two call sites must differ";
    // The same layer and seed give the same value on every run; changing either one changes it.
    EXPECT_EQ (run (once, sampleInputs(), 1, 5), run (once, sampleInputs(), 1, 5));
    EXPECT_NE (run (once, sampleInputs(), 1, 5), run (once, sampleInputs(), 2, 5));
    EXPECT_NE (run (once, sampleInputs(), 1, 5), run (once, sampleInputs(), 1, 6));

    // Other inputs do not move the value.
    ScriptInputs later = sampleInputs();
    later.ltime = 9.0;
    later.gtime = 100.0;
    EXPECT_EQ (run (once, sampleInputs(), 1, 5), run (once, later, 1, 5));
}

TEST (Interpreter, ScriptSeedOverridesTheSeedArgument)
{
    CompiledScript script;
    const auto range = placeCode (script, { op (OpCode::random, 0), ret() });
    const ScriptInputs inputs;

    // With hasSeed set, script.seed replaces the seed argument, so 1 and 99999 give the same draw.
    script.hasSeed = true;
    script.seed = 42;
    EXPECT_TRUE (sameValue (runBytecode (script, range, inputs, 2, 1), referenceRandom (42, 0, 2)));
    EXPECT_TRUE (sameValue (runBytecode (script, range, inputs, 2, 99999), referenceRandom (42, 0, 2)));

    script.hasSeed = false;
    // Once hasSeed is cleared, the seed argument applies again.
    EXPECT_TRUE (sameValue (runBytecode (script, range, inputs, 2, 99999), referenceRandom (99999, 0, 2)));
}

TEST (Interpreter, SlowBloomPitchMatchesItsFormula)
{
    // base = 12 * log2(floor((index + 2) / 2))
    // return base + rand(-0.17, 0.17) + 0.035 * sin(tau * (0.18 * ltime + 0.19 * index))
    const Code code {
        push (12.0), load (1), push (2.0), op (OpCode::add), push (2.0), op (OpCode::divide),
        call ("floor", 1), call ("log2", 1), op (OpCode::multiply), store (5),
        load (5), push (0.17), op (OpCode::negate), push (0.17), op (OpCode::random, 2), op (OpCode::add),
        push (0.035), push (tau), push (0.18), load (0), op (OpCode::multiply), push (0.19), load (1),
        op (OpCode::multiply), op (OpCode::add), op (OpCode::multiply), call ("sin", 1), op (OpCode::multiply),
        op (OpCode::add), ret()
    };

    for (const int layer : { 1, 2, 5, 40 })
    {
        for (const double ltime : { 0.0, 0.37, 12.5 })
        {
            ScriptInputs inputs = sampleInputs();
            inputs.ltime = ltime;
            const double index = layer;
            // floor((index + 2) / 2) is at least 1 for these layers, so log2 stays finite. Layer 1
            // gives floor(1.5) = 1 and a base of 0.
            const double base = 12.0 * std::log2 (std::floor ((index + 2.0) / 2.0));
            // 14 is the random opcode's position: ten instructions compute and store base, then
            // load, push, negate and push come before it.
            const double random = -0.17 + (0.17 - -0.17) * referenceRandom (1, 14, (std::uint32_t) layer);
            // Adds in the bytecode's order, base + random first and then the sine term, so the
            // rounding matches exactly.
            const double expected = (base + random) + 0.035 * std::sin (tau * (0.18 * ltime + 0.19 * index));

            SCOPED_TRACE (layer);
            EXPECT_TRUE (sameValue (run (code, inputs, layer, 1), expected));
        }
    }
}

TEST (Interpreter, RangesTheCompilerCannotProduceFail)
{
    CompiledScript script;
    placeCode (script, { push (1.0), ret() }, 0);
    // Code at both ends of the instruction array lets valid border ranges be told apart from
    // refused ones.
    placeCode (script, { push (2.0), ret() }, maxInstructions - 2);
    const ScriptInputs inputs;

    struct RangeCase { const char* name; FunctionRange range; double expected; };
    // Ranges that are empty, reversed, outside 0..maxInstructions or longer than
    // maxFunctionInstructions yield NaN. The two border ranges run and return their pushed value.
    const RangeCase cases[] {
        { "empty", { 0, 0 }, notANumber },
        { "empty at the end", { maxInstructions, maxInstructions }, notANumber },
        { "reversed", { 2, 0 }, notANumber },
        { "negative begin", { -1, 2 }, notANumber },
        { "far negative begin", { std::numeric_limits<std::int32_t>::min(), 2 }, notANumber },
        { "end beyond the code", { maxInstructions - 2, maxInstructions + 1 }, notANumber },
        { "far end", { 0, std::numeric_limits<std::int32_t>::max() }, notANumber },
        { "longer than a function may be", { 0, maxFunctionInstructions + 1 }, notANumber },
        { "longest function", { 0, maxFunctionInstructions }, 1.0 },
        { "last instructions of the code", { maxInstructions - 2, maxInstructions }, 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // No case draws random, so layer 0 and seed 0 only fill the arguments.
        EXPECT_TRUE (sameValue (runBytecode (script, c.range, inputs, 0, 0), c.expected));
    }
}

TEST (Interpreter, EndOfTheRangeStopsEvenBeforeFurtherCode)
{
    // The code behind the range would return 3 if the walk ran on.
    CompiledScript script;
    placeCode (script, { push (1.0), push (2.0), op (OpCode::add), ret() });
    const ScriptInputs inputs;

    // The range 0..3 ends before the ret at 3, so the walk stops without a return and gives NaN.
    // The range 0..4 includes the ret and gives 3.
    EXPECT_TRUE (sameValue (runBytecode (script, { 0, 3 }, inputs, 0, 0), notANumber));
    EXPECT_TRUE (sameValue (runBytecode (script, { 0, 4 }, inputs, 0, 0), 3.0));

    // A jump to the end of the range (3 from its start at 10) does not land on the code behind it.
    placeCode (script, { push (1.0), op (OpCode::jump, 3), ret(), ret() }, 10);
    // jump 3 targets the range end at 13, not the ret placed there.
    EXPECT_TRUE (sameValue (runBytecode (script, { 10, 13 }, inputs, 0, 0), notANumber));
}

// Targets at or before the jumping instruction, below 0 or past the end, and opcode values outside
// the set all yield NaN.
TEST (Interpreter, BackwardJumpsAndUnknownOpcodesFail)
{
    // None of these comes from the compiler; they must neither hang nor run off the stack.
    runCases ({
        { "jump to itself", { push (1.0), op (OpCode::jump, 1), ret() }, notANumber },
        { "jump backwards", { push (1.0), op (OpCode::jump, 0), ret() }, notANumber },
        { "negative target", { push (1.0), op (OpCode::jump, -5), ret() }, notANumber },
        { "target past the end", { push (1.0), op (OpCode::jump, 1000), ret() }, notANumber },
        { "jump if false backwards", { push (1.0), push (0.0), op (OpCode::jumpIfFalse, 0), ret() }, notANumber },
        { "and jump backwards", { push (0.0), op (OpCode::andJump, 0), ret() }, notANumber },
        { "or jump backwards", { push (1.0), op (OpCode::orJump, 0), ret() }, notANumber },
        { "unknown opcode", { push (1.0), { static_cast<OpCode> (200), 0, 0.0 }, ret() }, notANumber },
        { "first opcode past the last", { push (1.0), { static_cast<OpCode> (25), 0, 0.0 }, ret() }, notANumber },
        { "highest opcode byte", { push (1.0), { static_cast<OpCode> (255), 0, 0.0 }, ret() }, notANumber },
    });
}

TEST (Interpreter, DeepestStackOfALongestFunction)
{
    // 143 pushes and a return: the most a function can hold on its stack.
    Code code;
    // maxFunctionInstructions - 1 pushes plus the return fill a longest function. The last pushed
    // value, maxFunctionInstructions - 2, is on top.
    for (int i = 0; i < maxFunctionInstructions - 1; ++i)
        code.push_back (push ((double) i));
    code.push_back (ret());

    EXPECT_TRUE (sameValue (run (code), (double) (maxFunctionInstructions - 2)));

    // 72 pushes and 71 additions sum 0..71.
    Code sum;
    sum.push_back (push (0.0));
    for (int i = 1; i < 72; ++i)
        sum.push_back (push ((double) i));
    for (int i = 1; i < 72; ++i)
        sum.push_back (op (OpCode::add));
    sum.push_back (ret());

    // 72 pushes, 71 additions and one return make the same 144 instructions. The stack peaks at 72
    // values, and the sum is 71 * 72 / 2 = 2556.
    EXPECT_TRUE (sameValue (run (sum), 71.0 * 72.0 / 2.0));
}

TEST (Interpreter, ScriptHasFunctionTellsDefinedRanges)
{
    CompiledScript script;
    // The range {3, 5} holds two instructions, while gain's {4, 4} is empty and so counts as
    // undefined.
    script.functions[ParameterIndex::pitch] = { 3, 5 };
    script.functions[ParameterIndex::gain] = { 4, 4 };

    for (int kind = 0; kind < parameterKindCount; ++kind)
        EXPECT_EQ (scriptHasFunction (script, kind), kind == ParameterIndex::pitch) << kind;

    // Kinds outside 0..parameterKindCount - 1 are answered false.
    EXPECT_FALSE (scriptHasFunction (script, -1));
    EXPECT_FALSE (scriptHasFunction (script, parameterKindCount));
}

} // namespace partiva
