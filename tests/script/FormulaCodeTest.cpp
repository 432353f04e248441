// The re-encoded form of a function against the bytecode interpreter: for every input, layer
// and seed it must give the same bits, with and without layer invariants.

#include "BytecodeBuilders.h"
#include "script/Builtins.h"
#include "script/CompileScript.h"
#include "script/FormulaCode.h"
#include "script/InstructionCheck.h"
#include "script/Interpreter.h"
#include "common/ScriptInputSlots.h"
#include "support/AllocationCounter.h"
#include "support/FactoryPresetFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace partiva
{
namespace
{

// Formats the inputs, layer and seed of a mismatch for the failure message.
std::string describe (const ScriptInputs& inputs, int layer, std::uint32_t seed)
{
    return "ltime " + std::to_string (inputs.ltime) + ", gtime " + std::to_string (inputs.gtime) + ", pitch "
         + std::to_string (inputs.pitch) + ", layers " + std::to_string (inputs.layers) + ", layer "
         + std::to_string (layer) + ", seed " + std::to_string (seed);
}

std::vector<ScriptInputs> inputVariety()
{
    std::vector<ScriptInputs> all;

    for (const double ltime : { 0.0, 0.37, 17.25 })
        for (const float pitch : { 60.0f, 61.3f, -3.0f })
            for (const int layers : { 1, 7, 40 })
            {
                ScriptInputs inputs;
                inputs.ltime = ltime;
                inputs.gtime = ltime * 3.0 + 0.5;
                inputs.pitch = pitch;
                inputs.layers = layers;
                all.push_back (inputs);
            }

    return all;
}

// Compares both encodings with runBytecode for a range, over layers, inputs and seeds: each
// layer on its own, and all layers of an update in one batch as the engine runs them. The
// invariants are computed once per layer and layer count and reused for every time, as the
// engine does. Returns the first difference, or an empty text.
std::string compareWithInterpreter (const CompiledScript& script, FunctionRange range, bool mustBeUsable = true)
{
    // Built once and shared by every call.
    static const auto inputs = inputVariety();
    const int layerNumbers[] = { 0, 1, 2, 3, 7, 40 };
    constexpr int layerCount = (int) std::size (layerNumbers);

    // Each range is built twice, once with invariants computed ahead per layer and once with
    // everything evaluated in run.
    for (const bool withInvariants : { false, true })
    {
        auto code = std::make_unique<FormulaCode>();

        if (! code->build (script, range, withInvariants))
        {
            // With mustBeUsable false, a mode that build refuses is skipped, but any mode that
            // does build is still compared.
            if (mustBeUsable)
                return "not re-encoded";

            continue;
        }

        // The frame starts filled with a non-zero value, so a result that relied on an unprepared
        // entry being zero would differ from the interpreter.
        std::vector<double> frame (FormulaCode::frameCapacity, 12345.0);
        code->prepareFrame (frame.data());
        const std::string mode = withInvariants ? "with invariants, " : "without invariants, ";

        // The layer counts match those of inputVariety, so each input set is checked against
        // exactly one invariant table.
        for (const std::uint32_t seed : { 0u, 1u, 806u })
            for (const int layers : { 1, 7, 40 })
            {
                // Indexed by the layer number, as the engine keeps them.
                std::vector<double> table ((maxLayers + 1) * FormulaCode::maxInvariants);
                // prepared records, per layer number, whether computeInvariants succeeded and
                // wrote that layer's row of table.
                bool prepared[maxLayers + 1] {};

                for (const int layer : layerNumbers)
                    prepared[layer] = code->computeInvariants (frame.data(), layer, layers, seed,
                                                               table.data() + layer * FormulaCode::maxInvariants);

                for (const auto& given : inputs)
                {
                    // An input set is used only with the invariant table built for its own layer
                    // count.
                    if (given.layers != layers)
                        continue;

                    // Layers whose invariants succeeded are gathered here for one runLayers call
                    // over the same inputs.
                    int batchLayers[layerCount];
                    double batchResults[layerCount];
                    int batched = 0;

                    for (const int layer : layerNumbers)
                    {
                        const double expected = runBytecode (script, range, given, layer, seed);
                        const double* const invariants = table.data() + layer * FormulaCode::maxInvariants;
                        // For a layer whose invariants failed, nothing is run and NaN is taken as
                        // the result, so the interpreter must return NaN for every input on that
                        // layer. sameValue compares the two results.
                        const double actual = prepared[layer] ? code->run (frame.data(), given, layer, seed, invariants) : notANumber;

                        if (! sameValue (actual, expected))
                            return mode + describe (given, layer, seed) + ": " + std::to_string (actual) + " instead of "
                                 + std::to_string (expected) + (prepared[layer] ? "" : " (invariants failed)");

                        if (prepared[layer])
                            batchLayers[batched++] = layer;
                    }

                    // The slots are loaded once for the whole batch with 0 as the last argument.
                    // runLayers finds each layer's invariants in table at layer * maxInvariants,
                    // the stride passed in, and writes one result per entry of batchLayers.
                    double inputSlots[inputSlotCount];
                    loadInputSlots (inputSlots, given, 0);
                    code->runLayers (frame.data(), inputSlots, batchLayers, batched, seed, table.data(),
                                     FormulaCode::maxInvariants, batchResults);

                    for (int b = 0; b < batched; ++b)
                        if (! sameValue (batchResults[b], runBytecode (script, range, given, batchLayers[b], seed)))
                            return mode + "in a batch, " + describe (given, batchLayers[b], seed) + ": "
                                 + std::to_string (batchResults[b]);
                }
            }
    }

    // An empty text means every comparison matched.
    return {};
}

struct CodeCase
{
    const char* name;
    Code code;
};

// 1 / 0, spliced behind a short-circuit jump that is always taken, so a failure on the skipped
// path must not reach the result.
const Instruction divisionByZero[] = { push (1.0), push (0.0), op (OpCode::divide) };

// Every operation, the ways a value can fail and every kind of jump, in code the compiler could
// write (one stack depth at every instruction, forward jumps).
std::vector<CodeCase> everyOperation()
{
    // Slots follow inputNames (0 ltime, 1 index, which is the layer number, 2 gtime, 3 pitch, 4
    // layers), and 5 upward are locals. Jump operands are absolute indices within the sequence: in
    // 'layer number decides', jumpIfFalse 8 lands on the second load (0). Some cases end without a
    // return, leave values below the result or read a local never stored, which pins down how both
    // encodings treat them.
    std::vector<CodeCase> cases {
        { "inputs", { load (0), load (1), op (OpCode::add), load (2), op (OpCode::multiply), load (3), op (OpCode::subtract),
                      load (4), op (OpCode::divide), ret() } },
        { "local", { load (1), push (2.5), op (OpCode::multiply), store (5), load (5), load (0), op (OpCode::add), ret() } },
        { "local read twice and overwritten", { load (1), store (6), load (6), load (0), store (6), load (6), op (OpCode::add),
                                                load (6), op (OpCode::multiply), ret() } },
        { "input slot overwritten", { load (0), store (1), load (1), load (4), op (OpCode::add), ret() } },
        { "index slot overwritten by an invariant", { load (4), push (3.0), op (OpCode::multiply), store (1), load (1), load (0),
                                                      op (OpCode::add), ret() } },
        { "two values stored one after the other", { load (0), push (1.0), op (OpCode::add), load (0), push (2.0), op (OpCode::add),
                                                     store (5), store (6), load (5), load (6), op (OpCode::divide), ret() } },
        { "slot copied to a slot", { load (1), store (7), load (7), store (8), load (8), load (0), op (OpCode::subtract), ret() } },
        { "negate", { load (0), op (OpCode::negate), push (0.0), op (OpCode::negate), op (OpCode::add), ret() } },
        { "negated constants", { push (0.17), op (OpCode::negate), push (0.0), op (OpCode::negate), op (OpCode::negate),
                                 op (OpCode::subtract), ret() } },
        { "not", { load (0), op (OpCode::logicalNot), load (1), op (OpCode::logicalNot), op (OpCode::add), ret() } },
        { "floor division", { load (0), push (-7.0), op (OpCode::multiply), load (1), op (OpCode::floorDivide), ret() } },
        { "modulo", { push (-7.0), load (1), push (3.0), op (OpCode::subtract), op (OpCode::modulo), load (0), op (OpCode::add), ret() } },
        { "zero remainder", { push (-4.0), push (2.0), op (OpCode::modulo), ret() } },
        { "power", { load (1), push (1.22), op (OpCode::power), load (0), push (0.5), op (OpCode::power), op (OpCode::add), ret() } },
        { "huge power", { push (10.0), load (1), push (100.0), op (OpCode::multiply), op (OpCode::power), ret() } },
        { "comparisons", { load (0), load (1), op (OpCode::less), load (0), load (1), op (OpCode::lessEqual), op (OpCode::add),
                           load (1), push (3.0), op (OpCode::greater), op (OpCode::add), load (1), push (3.0), op (OpCode::greaterEqual),
                           op (OpCode::add), load (4), push (7.0), op (OpCode::equal), op (OpCode::add), load (4), push (7.0),
                           op (OpCode::notEqual), op (OpCode::add), ret() } },
        { "rand", { op (OpCode::random, 0), load (0), op (OpCode::add), ret() } },
        { "rand range", { push (0.17), op (OpCode::negate), push (0.17), op (OpCode::random, 2), load (0), op (OpCode::multiply), ret() } },
        { "rand range of times", { load (0), load (2), op (OpCode::random, 2), ret() } },
        { "rand range overflow", { push (-1.7e308), push (1.7e308), op (OpCode::random, 2), ret() } },
        { "layer number decides", { load (1), push (5.0), op (OpCode::greater), op (OpCode::jumpIfFalse, 8), push (1.0), load (0),
                                    op (OpCode::add), ret(), load (0), ret() } },
        { "time decides", { load (0), push (1.0), op (OpCode::less), op (OpCode::jumpIfFalse, 6), load (1), ret(),
                            load (1), op (OpCode::negate), ret() } },
        { "else jumps over", { load (0), op (OpCode::jumpIfFalse, 5), load (1), store (5), op (OpCode::jump, 7), push (2.0),
                               store (5), load (5), load (0), op (OpCode::add), ret() } },
        { "value kept below a branch", { load (1), push (2.0), op (OpCode::multiply), load (0), op (OpCode::jumpIfFalse, 7),
                                         push (1.0), op (OpCode::add), ret() } },
        { "and", { load (0), op (OpCode::andJump, 5), load (1), push (2.0), op (OpCode::add), load (0), op (OpCode::add), ret() } },
        { "or", { load (1), push (3.0), op (OpCode::greater), op (OpCode::orJump, 6), load (0), op (OpCode::logicalNot),
                  push (10.0), op (OpCode::multiply), ret() } },
        { "and of constants", { push (3.0), op (OpCode::andJump, 3), push (4.0), ret() } },
        { "or with a failure behind it", { push (2.0), op (OpCode::orJump, 5), divisionByZero[0], divisionByZero[1],
                                           divisionByZero[2], ret() } },
        { "and with a failure behind it", { load (0), op (OpCode::andJump, 5), divisionByZero[0], divisionByZero[1],
                                            divisionByZero[2], ret() } },
        { "local set in one branch", { load (1), push (5.0), op (OpCode::greater), op (OpCode::jumpIfFalse, 6), push (1.0), store (5),
                                       load (5), ret() } },
        { "local set in one branch at times", { load (0), push (1.0), op (OpCode::greater), op (OpCode::jumpIfFalse, 6), load (0),
                                                store (5), load (5), load (1), op (OpCode::add), ret() } },
        { "local read before set", { load (7), load (0), op (OpCode::add), ret() } },
        { "local read before set, unused", { load (7), op (OpCode::logicalNot), ret() } },
        { "division by zero", { load (0), push (0.0), op (OpCode::divide), ret() } },
        { "division by zero never used", { load (0), push (0.0), op (OpCode::divide), store (5), load (1), ret() } },
        { "zero by zero behind a comparison", { push (0.0), load (1), push (1.0), op (OpCode::subtract), op (OpCode::divide),
                                                push (0.0), op (OpCode::greater), ret() } },
        { "infinity decides a branch", { push (1.0), load (1), push (1.0), op (OpCode::subtract), op (OpCode::divide), push (0.0),
                                         op (OpCode::greater), op (OpCode::jumpIfFalse, 11), push (1.0), ret(), op (OpCode::jump, 12),
                                         push (2.0), ret() } },
        { "overflow masked by tanh", { load (1), push (400.0), op (OpCode::power), call ("tanh", 1), ret() } },
        { "domain error masked by not", { load (1), push (-3.0), op (OpCode::add), call ("sqrt", 1), op (OpCode::logicalNot), ret() } },
        { "log of a time", { push (0.2), load (0), op (OpCode::subtract), call ("log", 1), ret() } },
        { "one argument", { load (0), call ("sin", 1), load (1), call ("cos", 1), op (OpCode::multiply), ret() } },
        { "two arguments", { load (0), load (1), call ("atan2", 2), load (1), push (2.0), call ("log", 2), op (OpCode::add), ret() } },
        { "three arguments", { load (0), load (1), push (3.0), call ("clamp", 3), push (0.0), push (10.0), load (0), call ("lerp", 3),
                               op (OpCode::add), ret() } },
        { "min and max of layer and time", { load (1), load (0), call ("max", 2), load (1), load (0), call ("min", 2),
                                             op (OpCode::subtract), ret() } },
        { "round halves to even", { load (1), push (0.5), op (OpCode::add), call ("round", 1), ret() } },
        { "denormal product", { push (1e-300), load (1), op (OpCode::multiply), push (1e-10), op (OpCode::multiply), load (0),
                                op (OpCode::add), ret() } },
        { "return from an empty stack", { load (0), store (5), ret() } },
        { "jump to the end", { load (0), op (OpCode::jump, 3), ret() } },
        { "falling off the end", { load (0), load (1), op (OpCode::add) } },
        { "dead code behind the return", { load (0), ret(), push (2.0), store (5) } },
        { "falling off after dead code", { load (0), op (OpCode::jumpIfFalse, 4), push (1.0), ret(), push (2.0), store (5) } },
        { "Slow Bloom pitch",
          { push (12.0), load (1), push (2.0), op (OpCode::add), push (2.0), op (OpCode::divide), call ("floor", 1),
            call ("log2", 1), op (OpCode::multiply), store (5), load (5), push (0.17), op (OpCode::negate), push (0.17),
            op (OpCode::random, 2), op (OpCode::add), push (0.035), push (6.283185307179586), push (0.18), load (0),
            op (OpCode::multiply), push (0.19), load (1), op (OpCode::multiply), op (OpCode::add), op (OpCode::multiply),
            call ("sin", 1), op (OpCode::multiply), op (OpCode::add), ret() } },
    };

    // Every builtin, with an argument of the layer number and one of the time.
    for (int row = 0; row < builtinCount; ++row)
    {
        const auto& builtin = builtins[(size_t) row];
        // Each builtin row gets index * 0.25 as its first argument, ltime as the second and layers
        // as the third. A three-argument row, for example, is called with index * 0.25, ltime and
        // layers.
        Code code { load (1), push (0.25), op (OpCode::multiply) };

        for (int a = 1; a < builtin.arity; ++a)
            code.push_back (load (a == 1 ? 0 : 4));

        code.push_back (op (OpCode::callBuiltin, row));
        code.push_back (ret());
        // The builtin's signature names the case.
        cases.push_back ({ builtin.signature, code });
    }

    return cases;
}

TEST (FormulaCode, EveryOperationGivesTheInterpretersBits)
{
    for (const auto& c : everyOperation())
    {
        SCOPED_TRACE (c.name);
        CompiledScript script;
        // placeCode writes the code into the script and returns its range, here starting at
        // instruction 0.
        EXPECT_EQ (compareWithInterpreter (script, placeCode (script, c.code)), "");

        // The same code elsewhere in the script, where rand hashes another instruction index.
        CompiledScript moved;
        EXPECT_EQ (compareWithInterpreter (moved, placeCode (moved, c.code, 900)), "");
    }
}

TEST (FormulaCode, ScriptSeedOverridesTheSeedArgument)
{
    CompiledScript script;
    // With hasSeed set, both the encoded code and runBytecode must use the script's seed 42 in
    // place of each seed passed in, or the rand results would differ.
    const auto range = placeCode (script, { op (OpCode::random, 0), load (0), op (OpCode::add), ret() });
    script.hasSeed = true;
    script.seed = 42;
    EXPECT_EQ (compareWithInterpreter (script, range), "");
}

// The scripts the instrument ships and scripts that use every statement.
std::vector<std::string> scriptTexts()
{
    // The inline scripts cover if/elif/else, and/or/not, every input, locals named pitch and
    // layers, a parameter named time, nine locals, many builtin calls and a function that ignores
    // time. The first one divides by zero on layer 1. A factory preset is added only when its file
    // can be read.
    std::vector<std::string> texts {
        "def pitch(ltime, index):\n    x = index * 2\n    if x > 6:\n        y = sin(ltime)\n    elif x > 3:\n        y = 2\n"
        "    else:\n        return 1 / (index - 1)\n    return x + y\n",
        "def gain(ltime, index):\n    a = index ** 1.5\n    b = a and ltime or 3\n    return not b + a\n",
        "def pan(ltime, index, gtime, pitch):\n    return rand(-1, 1) * cos(gtime + pitch) - rand() * index / layers\n",
        "def detune(index, ltime):\n    pitch = 3\n    if index > 2:\n        pitch = index\n    return pitch * ltime\n",
        "def sustain(ltime, index):\n    if ltime < 0.5:\n        return index / 40\n    return 0.5\n",
        "def ratio(time, index):\n    layers = index + 1\n    return 1 + 0.01 * time * layers\n",
        "def attack(ltime, index):\n    a = 1\n    b = 2\n    c = 3\n    d = 4\n    e = 5\n    f = 6\n    g = 7\n    h = 8\n"
        "    i = 9\n    return a * ltime + b * ltime + c * ltime + d * ltime + e * ltime + f * ltime + g * ltime + h * ltime + i * ltime\n",
        "def release(ltime, index):\n    return sin(index) * ltime + cos(index) * ltime + tan(index) * ltime + exp(-index) * ltime"
        " + log(index + 1) * ltime + sqrt(index) * ltime + atan(index) * ltime + tanh(index) * ltime + erf(index) * ltime"
        " + index ** 0.3 * ltime\n",
        "def morph(ltime, index):\n    return 0.5 + 0.4 * exp(-ltime * index * 0.01)\n",
        "def output(ltime):\n    return 0.7 + 0 * ltime\n",
    };

    for (const char* preset : { "Default", "Droop", "Glass Bells", "Slow Bloom" })
        if (const auto text = test::readFactoryPresetFile (std::string (preset) + ".partiva-py"))
            texts.push_back (*text);

    return texts;
}

// Every defined function of a compiled script is compared with the interpreter. A text that fails
// to compile is an error only when mustCompile is set.
void compareEveryFunction (const std::string& text, bool mustCompile)
{
    CompiledScript script;
    std::string error;

    if (! compileScript (text, script, error))
    {
        EXPECT_FALSE (mustCompile) << error << "\n" << text;
        return;
    }

    for (int kind = 0; kind < parameterKindCount; ++kind)
    {
        const auto range = script.functions[(size_t) kind];

        if (range.begin != range.end)
        {
            EXPECT_EQ (compareWithInterpreter (script, range), "") << "kind " << kind << " of\n" << text;
        }
    }
}

TEST (FormulaCode, CompiledScriptsGiveTheInterpretersBits)
{
    for (const auto& text : scriptTexts())
        compareEveryFunction (text, true);
}

// Random functions of the script language: assignments, if statements, every operator and
// builtin, constants that divide by zero or overflow, and locals that a branch may leave unset.
class ScriptWriter
{
public:
    // A given seed always writes the same function, so failures can be reproduced from the seed.
    explicit ScriptWriter (unsigned seed) : random (seed) {}

    std::string function()
    {
        // locals holds the names assigned so far in this function; leaf and anyLocal draw reads
        // from it.
        locals.clear();
        std::string body;
        // One to four top-level statements, then a final return so that falling through still
        // yields a value.
        const int statements = 1 + pick (4);

        for (int s = 0; s < statements; ++s)
            body += statement ("    ", 0);

        return "def pitch(ltime, index, gtime, pitch):\n" + body + "    return " + expression (0) + "\n";
    }

private:
    int pick (int count) { return (int) (random() % (unsigned) count); }

    std::string statement (const std::string& indent, int nesting)
    {
        // An if nests at most two levels deep, and each branch holds one statement.
        if (nesting < 2 && pick (3) == 0)
        {
            std::string text = indent + "if " + expression (1) + ":\n" + statement (indent + "    ", nesting + 1);

            if (pick (2) == 0)
                text += indent + "elif " + expression (1) + ":\n" + statement (indent + "    ", nesting + 1);

            if (pick (2) == 0)
                text += indent + "else:\n" + statement (indent + "    ", nesting + 1);

            return text;
        }

        if (pick (6) == 0)
            return indent + "return " + expression (1) + "\n";

        // While fewer than six locals exist, half the time a new name (v0 to v5) is made;
        // otherwise an existing local is reassigned, or v0 if there is none yet.
        const std::string name = locals.size() < 6 && pick (2) == 0 ? "v" + std::to_string (locals.size()) : anyLocal();
        const std::string text = indent + name + " = " + expression (0) + "\n";

        // Names assigned inside a branch are recorded too, so later reads may hit a local that the
        // branch taken left unset.
        if (std::find (locals.begin(), locals.end(), name) == locals.end())
            locals.push_back (name);

        return text;
    }

    std::string anyLocal() { return locals.empty() ? "v0" : locals[(size_t) pick ((int) locals.size())]; }

    std::string leaf()
    {
        static const char* const names[] = { "ltime", "index", "gtime", "pitch", "layers", "pi", "tau", "True" };
        // 1e-320 and 1e308 let arithmetic underflow into subnormals or overflow.
        static const char* const numbers[] = { "0", "1", "2", "0.5", "3.25", "1e-320", "1e308", "1e-10", "7" };

        switch (pick (5))
        {
            case 0:  return numbers[pick ((int) std::size (numbers))];
            case 1:  return locals.empty() ? "index" : anyLocal();
            // expression (3) returns a leaf straight away, which keeps rand's arguments shallow.
            case 2:  return pick (3) == 0 ? "rand()" : "rand(" + expression (3) + ", " + expression (3) + ")";
            default: return names[pick ((int) std::size (names))];
        }
    }

    std::string expression (int depth)
    {
        // Past depth 3, or one time in three, the expression is a single leaf.
        if (depth >= 3 || pick (3) == 0)
            return leaf();

        static const char* const operators[] = { "+", "-", "*", "/", "//", "%", "**", "<", "<=", ">", ">=", "==", "!=", "and", "or" };

        switch (pick (5))
        {
            case 0:
            {
                const auto& builtin = builtins[(size_t) pick (builtinCount)];
                std::string text = std::string (builtin.name) + "(" + expression (depth + 1);

                for (int a = 1; a < builtin.arity; ++a)
                    text += ", " + expression (depth + 1);

                return text + ")";
            }
            case 1:  return (pick (2) == 0 ? "-" : "not ") + std::string ("(") + expression (depth + 1) + ")";
            // Each binary operation is parenthesised, so every operator is exercised without
            // relying on precedence.
            default: return "(" + expression (depth + 1) + " " + operators[pick ((int) std::size (operators))] + " "
                          + expression (depth + 1) + ")";
        }
    }

    // Drives every choice the writer makes.
    std::mt19937 random;
    std::vector<std::string> locals;
};

TEST (FormulaCode, RandomScriptsGiveTheInterpretersBits)
{
    int compiled = 0;

    for (unsigned seed = 1; seed <= 1500; ++seed)
    {
        const auto text = ScriptWriter (seed).function();
        CompiledScript script;
        std::string error;

        // Some grow beyond what a function may hold; the rest must all be re-encoded.
        if (! compileScript (text, script, error))
            continue;

        ++compiled;
        const auto range = script.functions[ParameterIndex::pitch];
        const auto difference = compareWithInterpreter (script, range);
        ASSERT_EQ (difference, "") << text;
    }

    // More than 1000 of the 1500 seeds must compile, so the comparison keeps covering most of the
    // generated functions.
    EXPECT_GT (compiled, 1000);
}

// Random bytecode beyond what the compiler writes, yet with one stack depth at every
// instruction: stores and loads of any slot in the middle of an expression, branches that give a
// value, short circuits, returns with values left below, dead code.
class BytecodeWriter
{
public:
    explicit BytecodeWriter (unsigned seed) : random (seed) {}

    // One value expression and a return, with one time in four a dead push after the return.
    Code function()
    {
        code.clear();
        value (0);
        code.push_back (ret());

        if (pick (4) == 0)
            code.push_back (push (3.0));

        return code;
    }

private:
    int pick (int count) { return (int) (random() % (unsigned) count); }

    // The index the next instruction will get, used as a jump target and to patch jumps already
    // written.
    int at() const { return (int) code.size(); }

    void value (int nesting)
    {
        // Negative zero, a near-overflow and a subnormal value let results differ in the sign of
        // zero or overflow and underflow.
        static const double constants[] = { 0.0, 1.0, 2.5, -0.0, 1e308, 1e-320, 0.17, 40.0 };
        static const OpCode binaries[] = { OpCode::add, OpCode::subtract, OpCode::multiply, OpCode::divide,
                                           OpCode::floorDivide, OpCode::modulo, OpCode::power, OpCode::less,
                                           OpCode::lessEqual, OpCode::greater, OpCode::greaterEqual,
                                           OpCode::equal, OpCode::notEqual };

        // From nesting 4 on, only a constant or a load is chosen, which ends the recursion.
        const int choice = nesting >= 4 ? pick (2) : pick (12);

        switch (choice)
        {
            case 0:  code.push_back (push (constants[pick ((int) std::size (constants))])); return;
            // One load in three reads local 5, 6 or 7, which may never have been stored; the rest
            // read inputs 0 to 4.
            case 1:  code.push_back (load (pick (3) == 0 ? 5 + pick (3) : pick (5))); return;
            case 2:  value (nesting + 1); code.push_back (op (pick (2) == 0 ? OpCode::negate : OpCode::logicalNot)); return;
            case 3:  value (nesting + 1); value (nesting + 1); code.push_back (op (binaries[pick ((int) std::size (binaries))])); return;
            case 4:
            {
                const auto& builtin = builtins[(size_t) pick (builtinCount)];

                for (int a = 0; a < builtin.arity; ++a)
                    value (nesting + 1);

                code.push_back (op (OpCode::callBuiltin, builtinRow (builtin.name, builtin.arity)));
                return;
            }
            case 5:
                if (pick (2) == 0)
                {
                    // rand() takes no values and has operand 0; the two-argument form consumes the
                    // two values before it, operand 2.
                    code.push_back (op (OpCode::random, 0));
                }
                else
                {
                    value (nesting + 1);
                    value (nesting + 1);
                    code.push_back (op (OpCode::random, 2));
                }
                return;
            case 6:
            {
                // condition, then one of two values
                value (nesting + 1);
                // The jumpIfFalse is written with no target and patched afterwards: its target is
                // the start of the false value, and the jump ends past that value. Each way leaves
                // one value, so the depths agree where the ways meet.
                const int falseJump = at();
                code.push_back (op (OpCode::jumpIfFalse));
                value (nesting + 1);
                const int endJump = at();
                code.push_back (op (OpCode::jump));
                code[(size_t) falseJump].operand = at();
                value (nesting + 1);
                code[(size_t) endJump].operand = at();
                return;
            }
            case 7:
            {
                value (nesting + 1);
                const int decide = at();
                code.push_back (op (pick (2) == 0 ? OpCode::andJump : OpCode::orJump));
                value (nesting + 1);
                // The short-circuit jump's target is patched to just past the second value, so
                // taking it skips that value.
                code[(size_t) decide].operand = at();
                return;
            }
            case 8:
                // a value stored below another one, which stays
                value (nesting + 1);
                value (nesting + 1);
                code.push_back (store (pick (4) == 0 ? pick (5) : 5 + pick (3)));
                return;
            case 9:
                // a value stored, then a slot read in its place
                value (nesting + 1);
                // The stored value is consumed, and a slot read, half the time a local that may
                // hold what was just stored, becomes the value.
                code.push_back (store (5 + pick (3)));
                code.push_back (load (pick (2) == 0 ? 5 + pick (3) : pick (5)));
                return;
            case 10:
            {
                // a return taken on one way, with what lies below still on the stack
                value (nesting + 1);
                const int skip = at();
                code.push_back (op (OpCode::jumpIfFalse));
                value (nesting + 1);
                code.push_back (ret());
                // On the true way the inner value is returned with the enclosing expression's
                // values still below it. On the false way the jump lands on the value written
                // next, which becomes this expression's result.
                code[(size_t) skip].operand = at();
                value (nesting + 1);
                return;
            }
            default:
                value (nesting + 1);
                value (nesting + 1);
                code.push_back (op (OpCode::add));
                return;
        }
    }

    std::mt19937 random;
    // Built in place, with jump operands patched by index as later parts are appended.
    Code code;
};

TEST (FormulaCode, RandomBytecodeGivesTheInterpretersBits)
{
    int compared = 0;

    for (unsigned seed = 1; seed <= 1500; ++seed)
    {
        const auto code = BytecodeWriter (seed).function();

        // Longer functions are skipped, since build refuses a range longer than
        // maxFunctionInstructions.
        if ((int) code.size() > maxFunctionInstructions)
            continue;

        CompiledScript script;
        // Placed at instruction 300, so rand hashes other instruction indices than in code
        // starting at 0.
        const auto difference = compareWithInterpreter (script, placeCode (script, code, 300));
        ASSERT_EQ (difference, "") << "seed " << seed;
        ++compared;
    }

    EXPECT_GT (compared, 1000);
}

TEST (FormulaCode, RefusesCodeTheCompilerCannotWrite)
{
    // Each case breaks one rule build enforces: jumps go forward to at most the function's end,
    // opcodes, slots and builtin rows are in range, an operation has enough values, paths meet at
    // one stack depth, and constants are finite. In the two-depths case, the jump arrives with
    // nothing on the stack while the fall-through arrives with one value.
    const CodeCase cases[] {
        { "backward jump", { push (1.0), op (OpCode::jump, 0), ret() } },
        { "jump to itself", { push (1.0), op (OpCode::jump, 1), ret() } },
        { "jump past the end", { push (1.0), op (OpCode::jump, 9), ret() } },
        { "unknown opcode", { push (1.0), { static_cast<OpCode> (25), 0, 0.0 }, ret() } },
        { "slot out of range", { load (19), ret() } },
        { "negative slot", { push (1.0), store (-1), push (1.0), ret() } },
        { "builtin out of range", { push (1.0), op (OpCode::callBuiltin, builtinCount), ret() } },
        { "too few values", { push (1.0), op (OpCode::add), ret() } },
        { "two depths where ways meet", { load (0), op (OpCode::jumpIfFalse, 3), push (1.0), push (2.0), ret() } },
        { "non-finite constant", { push (infinity), op (OpCode::logicalNot), ret() } },
        { "NaN constant", { push (notANumber), ret() } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CompiledScript script;
        const auto range = placeCode (script, c.code);
        FormulaCode code;
        // A refused build must also leave the object unusable.
        EXPECT_FALSE (code.build (script, range, true));
        EXPECT_FALSE (code.usable());
    }

    CompiledScript script;
    placeCode (script, { push (1.0), ret() });
    FormulaCode code;

    // Ranges that are empty, start below zero, run backwards, pass the end of the instruction
    // array or exceed a function's length are refused as well.
    for (const FunctionRange range : { FunctionRange { 0, 0 }, FunctionRange { -1, 2 }, FunctionRange { 2, 0 },
                                       FunctionRange { 0, maxInstructions + 1 }, FunctionRange { 0, maxFunctionInstructions + 1 } })
        EXPECT_FALSE (code.build (script, range, true)) << range.begin << " " << range.end;
}

TEST (FormulaCode, LayerInvariantsHoldWhatDoesNotChangeWithTime)
{
    struct Case
    {
        const char* text;
        // How many values build holds per layer, and whether any of them reads layers.
        int invariants;
        bool readsLayerCount;
    };

    // The Slow Bloom pitch needs the base plus rand, and 0.19 * index, from its prelude.
    const Case cases[] {
        { "def pitch(ltime, index):\n    base = 12 * log2(floor((index + 2) / 2))\n"
          "    return base + rand(-0.17, 0.17) + 0.035 * sin(tau * (0.18 * ltime + 0.19 * index))\n", 2, false },
        { "def gain(ltime, index):\n    return 0.95 / index ** 1.28 + 0 * ltime\n", 1, false },
        { "def gain(ltime, index):\n    return ltime / layers\n", 0, false },
        { "def gain(ltime, index):\n    return ltime * (index / layers)\n", 1, true },
        { "def gain(index):\n    return 2 * index\n", 1, false },
        { "def gain(ltime, index):\n    return sin(ltime) + ltime\n", 0, false },
        // Nothing after a branch on time is taken out: it does not run on every evaluation.
        { "def gain(ltime, index):\n    if ltime > 1:\n        return index ** 2 * ltime\n    return ltime\n", 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        CompiledScript script;
        std::string error;
        ASSERT_TRUE (compileScript (c.text, script, error)) << error;

        // The pitch case is picked where its range is non-empty, the gain cases otherwise.
        const int kind = script.functions[ParameterIndex::pitch].begin != script.functions[ParameterIndex::pitch].end
                             ? (int) ParameterIndex::pitch : (int) ParameterIndex::gain;
        FormulaCode code;
        ASSERT_TRUE (code.build (script, script.functions[(size_t) kind], true));
        EXPECT_EQ (code.invariantCount(), c.invariants);
        EXPECT_EQ (code.invariantsReadLayerCount(), c.readsLayerCount);
    }
}

TEST (FormulaCode, AFailingInvariantFailsEveryEvaluationOfItsLayer)
{
    CompiledScript script;
    std::string error;
    ASSERT_TRUE (compileScript ("def pitch(ltime, index):\n    return ltime + log(index - 3)\n", script, error)) << error;
    const auto range = script.functions[ParameterIndex::pitch];

    FormulaCode code;
    ASSERT_TRUE (code.build (script, range, true));
    std::vector<double> frame (FormulaCode::frameCapacity);
    code.prepareFrame (frame.data());

    for (const int layer : { 1, 2, 3, 4, 5 })
    {
        double invariants[FormulaCode::maxInvariants] {};
        // index - 3 is zero or negative on layers 1 to 3. There computeInvariants must report
        // failure and the interpreter must return NaN at every time, while layers 4 and 5 succeed.
        const bool prepared = code.computeInvariants (frame.data(), layer, 5, 1, invariants);
        EXPECT_EQ (prepared, layer > 3) << layer;

        for (const double ltime : { 0.0, 1.0, 100.0 })
        {
            ScriptInputs inputs;
            inputs.ltime = ltime;
            inputs.layers = 5;
            EXPECT_EQ (std::isnan (runBytecode (script, range, inputs, layer, 1)), ! prepared) << layer;
        }
    }
}

TEST (FormulaCode, MoreInvariantsThanItHoldsRunsTheWholeFunction)
{
    // Ten products of the layer number, each used with the time.
    std::string text = "def gain(ltime, index):\n    return ltime";

    for (int k = 1; k <= 10; ++k)
        text += " + ltime * (index * " + std::to_string (k) + ")";

    CompiledScript script;
    std::string error;
    ASSERT_TRUE (compileScript (text + "\n", script, error)) << error;

    FormulaCode code;
    ASSERT_TRUE (code.build (script, script.functions[ParameterIndex::gain], true));
    // Ten layer-only products would be more than the invariant table holds, so build holds none
    // and run evaluates the whole function, whose results must still match.
    EXPECT_EQ (code.invariantCount(), 0);
    EXPECT_EQ (compareWithInterpreter (script, script.functions[ParameterIndex::gain]), "");
}

TEST (FormulaCode, BuildingAndRunningAllocateNothing)
{
    // Skipped in builds where allocations cannot be counted.
    if (! test::allocationCountingAvailable())
        GTEST_SKIP() << "allocations are not counted in this build";

    CompiledScript script;
    std::string error;
    // The script is compiled before counting starts; only build, prepareFrame, computeInvariants
    // and run fall inside the counter.
    ASSERT_TRUE (compileScript (scriptTexts().front(), script, error)) << error;
    const auto range = script.functions[ParameterIndex::pitch];
    auto code = std::make_unique<FormulaCode>();
    std::vector<double> frame (FormulaCode::frameCapacity);
    ScriptInputs inputs;
    double sum = 0.0;

    {
        const test::AllocationCounter counter;

        for (int layer = 1; layer <= maxLayers; ++layer)
        {
            // build is repeated on the same object for every layer, so it must reuse the object's
            // own storage.
            code->build (script, range, true);
            code->prepareFrame (frame.data());
            double invariants[FormulaCode::maxInvariants] {};

            if (code->computeInvariants (frame.data(), layer, 40, 1, invariants))
                sum += code->run (frame.data(), inputs, layer, 1, invariants);
        }

        EXPECT_EQ (counter.allocations(), 0u);
    }

    // Reading sum keeps the results in use. NaN is accepted because the first script divides by
    // zero on layer 1.
    EXPECT_TRUE (std::isfinite (sum) || std::isnan (sum));
}

} // namespace
} // namespace partiva
