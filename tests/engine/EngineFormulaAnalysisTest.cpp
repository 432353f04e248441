// What the engine learns about a script's functions, and how it notices a changed program.

#include "ReferenceVoiceEngine.h"

#include "engine/EngineFormulaAnalysis.h"
#include "script/CompileScript.h"

#include <gtest/gtest.h>

namespace partiva::test
{
namespace
{

// Each script is compiled and analysed for the parameter kind it defines; a function that reads
// ltime, time or gtime is expected not to be cacheable, and a morph that takes index is analysed
// as layerMorph while one taking time stays morph.
TEST (EngineFormulaAnalysis, CompiledFunctions)
{
    struct Case
    {
        const char* script;
        int kind;
        bool cacheable, readsPitch, readsLayers;
    };

    const Case cases[] = {
        { "def gain(index):\n    return 0.5 / index\n", gain, true, false, false },
        { "def pan(index):\n    return rand(-1, 1)\n", pan, true, false, false },
        { "def gain(ltime, index):\n    return ltime\n", gain, false, false, false },
        { "def gain(time, index):\n    return time / index\n", gain, false, false, false },
        { "def detune(gtime, index):\n    return gtime\n", detune, false, false, false },
        { "def detune(pitch, index):\n    return pitch - 60\n", detune, true, true, false },
        { "def gain(index):\n    return 1 / layers\n", gain, true, false, true },
        { "def output(pitch):\n    x = pitch * layers\n    if x > 100:\n        return 0.5\n    return 0.2\n", output, true, true, true },
        { "def morph(time):\n    return time\n", morph, false, false, false },
        { "def morph(index):\n    return index / 40\n", layerMorph, true, false, false },
    };

    for (const auto& c : cases)
    {
        CompiledScript script;
        std::string error;
        ASSERT_TRUE (compileScript (c.script, script, error)) << error;

        const auto reads = analyseFormula (script, c.kind);
        EXPECT_TRUE (reads.defined) << c.script;
        EXPECT_EQ (reads.cacheable, c.cacheable) << c.script;

        // The pitch and layers flags are only held to the table when the analysis says cacheable,
        // so the false values given for uncacheable cases are never checked.
        if (reads.cacheable)
        {
            EXPECT_EQ (reads.readsPitch, c.readsPitch) << c.script;
            EXPECT_EQ (reads.readsLayers, c.readsLayers) << c.script;
        }

        // No script here defines sustain, so its analysis must report it undefined.
        EXPECT_FALSE (analyseFormula (script, sustain).defined) << c.script;
    }
}

TEST (EngineFormulaAnalysis, CodeThatCannotBeAccountedForIsNeverReused)
{
    // Builds a script by writing the instructions from index 0 and giving gain the range;
    // everything else keeps CompiledScript's defaults.
    auto withCode = [] (std::initializer_list<Instruction> code, FunctionRange range)
    {
        CompiledScript script;
        int i = 0;

        for (const auto& instruction : code)
            script.instructions[(size_t) i++] = instruction;

        script.functions[gain] = range;
        return script;
    };

    const Instruction push { OpCode::pushConstant, 0, 0.5 };
    const Instruction ret { OpCode::returnValue, 0, 0.0 };

    // The baseline: a constant pushed and returned within its range is cacheable, so each case
    // below differs from it by one bad instruction or range.
    EXPECT_TRUE (analyseFormula (withCode ({ push, ret }, { 0, 2 }), gain).cacheable);

    // A jump to -1 lands before the function's start at 0, a jumpIfFalse to 7 lands past its end
    // at 3, and 1530..1600 lies beyond the two written instructions.
    const struct
    {
        const char* name;
        CompiledScript script;
    } cases[] = {
        { "jump before the function", withCode ({ push, { OpCode::jump, -1, 0.0 }, ret }, { 0, 3 }) },
        { "jump past the end", withCode ({ push, { OpCode::jumpIfFalse, 7, 0.0 }, ret }, { 0, 3 }) },
        { "slot that does not exist", withCode ({ { OpCode::loadSlot, 19, 0.0 }, ret }, { 0, 2 }) },
        { "store to a slot that does not exist", withCode ({ push, { OpCode::storeSlot, -2, 0.0 }, ret }, { 0, 3 }) },
        { "builtin that does not exist", withCode ({ push, { OpCode::callBuiltin, 999, 0.0 }, ret }, { 0, 3 }) },
        { "unknown opcode", withCode ({ push, { static_cast<OpCode> (99), 0, 0.0 }, ret }, { 0, 3 }) },
        { "range outside the code", withCode ({ push, ret }, { 1530, 1600 }) },
        { "reversed range", withCode ({ push, ret }, { 2, 0 }) },
    };

    // Every case still counts as defined, even the reversed range, yet none may be reused.
    for (const auto& c : cases)
    {
        const auto reads = analyseFormula (c.script, gain);
        EXPECT_TRUE (reads.defined) << c.name;
        EXPECT_FALSE (reads.cacheable) << c.name;
    }

    // Kinds below zero or at parameterKindCount are outside the kinds and have no function.
    EXPECT_FALSE (analyseFormula (CompiledScript {}, -1).defined);
    EXPECT_FALSE (analyseFormula (CompiledScript {}, parameterKindCount).defined);
}

// The watch reports a program changed the first time it sees it and not when shown the same
// contents again.
TEST (EngineProgramWatch, NoticesEveryChangeThatMatters)
{
    auto program = makeProgram (WaveformShape::sine, WaveformShape::saw);
    ASSERT_EQ (compileInto (*program, "def gain(index):\n    return 0.5\ndef pan(index):\n    return rand()\n"), "");

    auto watch = std::make_unique<ProgramWatch>();
    EXPECT_TRUE (watch->changed (*program));
    EXPECT_FALSE (watch->changed (*program));

    // A copy at another address is not reported as a change, so the watch goes by the program's
    // contents rather than the object it is given.
    const auto copy = std::make_unique<Program> (*program);
    EXPECT_FALSE (watch->changed (*copy));

    // Taken from the original so each edit can reach gain's first instruction through r.begin.
    const auto range = program->script.functions[gain];

    const struct
    {
        const char* name;
        void (*edit) (Program&, FunctionRange);
        bool matters;
    } edits[] = {
        { "a constant", [] (Program& p, FunctionRange r) { p.script.instructions[(size_t) r.begin].immediate = 0.25; }, true },
        { "an opcode", [] (Program& p, FunctionRange r) { p.script.instructions[(size_t) r.begin].opcode = OpCode::loadSlot; }, true },
        { "a range", [] (Program& p, FunctionRange) { p.script.functions[sustain] = { 1000, 1002 }; }, true },
        { "the program seed", [] (Program& p, FunctionRange) { p.seed = 12; }, true },
        { "the script seed", [] (Program& p, FunctionRange) { p.script.hasSeed = true; p.script.seed = 4; }, true },
        { "code outside every function", [] (Program& p, FunctionRange) { p.script.instructions[1500].immediate = 9.0; }, false },
        { "the tables", [] (Program& p, FunctionRange) { p.tablesA.tables[3][7] = 0.125f; }, false },
    };

    for (const auto& e : edits)
    {
        auto edited = std::make_unique<Program> (*program);
        e.edit (*edited, range);
        // An edit to code outside every function or to the tables must go unnoticed, while code,
        // ranges and both seeds must be noticed exactly once.
        EXPECT_EQ (watch->changed (*edited), e.matters) << e.name;
        EXPECT_FALSE (watch->changed (*edited)) << e.name;
        // Shown the original again, so the next edit is measured against it rather than against
        // the last edited copy.
        watch->changed (*program);
    }

    // After forget the watch holds nothing, so even the program it last saw counts as changed.
    watch->forget();
    EXPECT_TRUE (watch->changed (*program));
}

} // namespace
} // namespace partiva::test
