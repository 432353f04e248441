/*
 * Checks the bytecode layout the compiler produces. Jump operands are absolute indices into the
 * script-wide instruction array. Functions and instruction-taking globals are placed one after
 * another in text order, while global constants take no instructions. The tests compare listings,
 * function begin and end indices and evaluated values. The final test walks every defined range,
 * checking sizes, a closing returnValue, forward-only jumps and slot bounds.
 */
#include "CompilerTestSupport.h"

namespace partiva::test
{
namespace
{

// Compiles the text and returns the script even on failure. EXPECT_TRUE records the error and the
// script text without stopping the test, so the later checks still run on whatever the result
// holds.
CompiledScript compiled (std::string_view text)
{
    auto result = compile (text);
    EXPECT_TRUE (result.ok) << result.error << "\nscript:\n" << text;
    return result.script;
}

// Each branch ends with a jump to the end of the whole statement, 16 here, which equals the
// function's end, one past its last instruction. The jumps after returnValue are emitted even
// though they are never reached. The two jumpIfFalse operands, 7 and 14, land on the next
// condition and on the else body.
TEST (CompilerLayout, IfElifElseJumpTargets)
{
    const auto code = compiled (script ({
        "def pitch(index):",
        "    if index < 2:",
        "        return 1",
        "    elif index < 3:",
        "        return 2",
        "    else:",
        "        return 3",
    }));

    EXPECT_EQ (listing (code, ParameterIndex::pitch),
               "loadSlot 1 | pushConstant 2 | less | jumpIfFalse 7"
               " | pushConstant 1 | returnValue | jump 16"
               " | loadSlot 1 | pushConstant 3 | less | jumpIfFalse 14"
               " | pushConstant 2 | returnValue | jump 16"
               " | pushConstant 3 | returnValue");
    EXPECT_EQ (code.functions[ParameterIndex::pitch].end, 16);

    // Layers 1 to 4 cover all three branches: 1 returns 1, 2 returns 2, and 3 and 4 return 3.
    for (int layer = 1; layer <= 4; ++layer)
        EXPECT_EQ (evaluate (code, ParameterIndex::pitch, layer), layer < 2 ? 1.0 : layer < 3 ? 2.0 : 3.0) << layer;
}

// With no else, the last elif's jumpIfFalse and the first branch's jump both target 13, the first
// instruction after the statement, where x is read.
TEST (CompilerLayout, ElifWithoutElseLandsOnTheStatementEnd)
{
    const auto code = compiled (script ({
        "def pitch(index):",
        "    if index < 2:",
        "        x = 1",
        "    elif index < 3:",
        "        x = 2",
        "    return x",
    }));

    EXPECT_EQ (listing (code, ParameterIndex::pitch),
               "loadSlot 1 | pushConstant 2 | less | jumpIfFalse 7"
               " | pushConstant 1 | storeSlot 5 | jump 13"
               " | loadSlot 1 | pushConstant 3 | less | jumpIfFalse 13"
               " | pushConstant 2 | storeSlot 5"
               " | loadSlot 5 | returnValue");

    EXPECT_EQ (evaluate (code, ParameterIndex::pitch, 1), 1.0);
    EXPECT_EQ (evaluate (code, ParameterIndex::pitch, 2), 2.0);
    // Layer 3 takes neither branch, so slot 5 is read without having been stored and the
    // evaluation yields NaN.
    EXPECT_TRUE (std::isnan (evaluate (code, ParameterIndex::pitch, 3)));
}

// The outer if has an else, so its branch ends with jump 15 past the else body, which is also the
// function's end. The nested if has no else and emits no jump, so its false path falls through to
// "return 3" at 13.
TEST (CompilerLayout, NestedIfInsideAnElseBranch)
{
    const auto code = compiled (script ({
        "def gain(index):",
        "    if index == 1:",
        "        return 1",
        "    else:",
        "        if index == 2:",
        "            return 2",
        "        return 3",
    }));

    EXPECT_EQ (listing (code, ParameterIndex::gain),
               "loadSlot 1 | pushConstant 1 | equal | jumpIfFalse 7 | pushConstant 1 | returnValue | jump 15"
               " | loadSlot 1 | pushConstant 2 | equal | jumpIfFalse 13 | pushConstant 2 | returnValue"
               " | pushConstant 3 | returnValue");
}

// pan fills instructions 0 and 1. The global layers = 2 is compiled as the layers function at 2
// and 3. k = 9 takes none and is inlined as pushConstant 9. pitch therefore starts at 4, and its
// jumpIfFalse 8 names instruction 8 of the whole array, not an offset within pitch.
TEST (CompilerLayout, FunctionsFollowTheTextOrderWithAbsoluteJumps)
{
    const auto code = compiled (script ({
        "def pan(index):",
        "    return 1",
        "layers = 2",
        "k = 9",
        "def pitch(index):",
        "    if index:",
        "        return k",
        "    return 2",
    }));

    EXPECT_EQ (code.functions[ParameterIndex::pan].begin, 0);
    EXPECT_EQ (code.functions[ParameterIndex::pan].end, 2);
    EXPECT_EQ (code.functions[ParameterIndex::layers].begin, 2);
    EXPECT_EQ (code.functions[ParameterIndex::layers].end, 4);
    EXPECT_EQ (listing (code, ParameterIndex::pitch),
               "loadSlot 1 | jumpIfFalse 8 | pushConstant 9 | returnValue | pushConstant 2 | returnValue");
    EXPECT_EQ (code.functions[ParameterIndex::pitch].begin, 4);
    EXPECT_EQ (code.functions[ParameterIndex::pitch].end, 10);
}

// In "pitch and 2 or 3", andJump 3 skips pushConstant 2 and lands on the orJump, and orJump 5
// skips to returnValue. In the nested form the inner andJump 5 lands on the outer orJump at 5
// rather than past it.
TEST (CompilerLayout, ShortCircuitOperators)
{
    const auto code = compiled (function ("def output(pitch):", "return pitch and 2 or 3"));
    EXPECT_EQ (listing (code, ParameterIndex::output),
               "loadSlot 3 | andJump 3 | pushConstant 2 | orJump 5 | pushConstant 3 | returnValue");

    const auto nested = compiled (function ("def output(pitch):", "return pitch or (pitch and 1) or 4"));
    EXPECT_EQ (listing (nested, ParameterIndex::output),
               "loadSlot 3 | orJump 5 | loadSlot 3 | andJump 5 | pushConstant 1"
               " | orJump 7 | pushConstant 4 | returnValue");
}

// Each expression starts at instruction 0, so andJump 4 lands on the appended returnValue. The
// rows fix precedence and grouping: unary plus emits nothing, ** groups to the right, and -, //
// and % group to the left. not binds looser than == but tighter than and, and unary minus binds
// tighter than *.
TEST (CompilerLayout, OperatorsAndUnaryForms)
{
    struct Case { std::string expression; std::string code; };

    for (const auto& c : std::vector<Case> {
             { "-1", "pushConstant 1 | negate" },
             { "+index", "loadSlot 1" },
             { "-index * 2", "loadSlot 1 | negate | pushConstant 2 | multiply" },
             { "not index == 1", "loadSlot 1 | pushConstant 1 | equal | logicalNot" },
             { "not index and 1", "loadSlot 1 | logicalNot | andJump 4 | pushConstant 1" },
             { "2 ** 3 ** 2", "pushConstant 2 | pushConstant 3 | pushConstant 2 | power | power" },
             { "8 - 2 - 1", "pushConstant 8 | pushConstant 2 | subtract | pushConstant 1 | subtract" },
             { "7 // 2 % 3", "pushConstant 7 | pushConstant 2 | floorDivide | pushConstant 3 | modulo" },
             { "1 / index", "pushConstant 1 | loadSlot 1 | divide" },
             { "index <= 1", "loadSlot 1 | pushConstant 1 | lessEqual" },
             { "index >= 1", "loadSlot 1 | pushConstant 1 | greaterEqual" },
             { "index > 1", "loadSlot 1 | pushConstant 1 | greater" },
             { "index != 1", "loadSlot 1 | pushConstant 1 | notEqual" },
             { "(index + 1) * 2", "loadSlot 1 | pushConstant 1 | add | pushConstant 2 | multiply" },
         })
    {
        const auto code = compiled (function ("def pitch(index):", "return " + c.expression));
        EXPECT_EQ (listing (code, ParameterIndex::pitch), c.code + " | returnValue") << c.expression;
    }
}

// rand pushes its arguments first and takes their count, 0 or 2, as its operand. callBuiltin takes
// the row builtinRow returns for the name and argument count, and math.sin is expected to give the
// same row as sin.
TEST (CompilerLayout, CallsAndRand)
{
    const auto code = compiled (function ("def pan(index):", "return clamp(index, rand(), rand(1, 2)) + math.sin(index)"));
    EXPECT_EQ (listing (code, ParameterIndex::pan),
               "loadSlot 1 | random 0 | pushConstant 1 | pushConstant 2 | random 2 | callBuiltin "
                   + std::to_string (builtinRow ("clamp", 3))
                   + " | loadSlot 1 | callBuiltin " + std::to_string (builtinRow ("sin", 1)) + " | add | returnValue");
}

TEST (CompilerLayout, StatementsAfterAReturnAreStillEmitted)
{
    // Code after a return is still laid out, so the range holds both returnValue instructions and
    // the function ends at instruction 6.
    const auto code = compiled (script ({ "def pitch(index):", "    return 1", "    x = 2", "    return x" }));
    EXPECT_EQ (listing (code, ParameterIndex::pitch), "pushConstant 1 | returnValue | pushConstant 2 | storeSlot 5 | loadSlot 5 | returnValue");
}

TEST (CompilerLayout, RandValuesFollowTheInstructionIndex)
{
    // Seed 1 gives h = 2767685996 at instruction 0 and h = 938826240 at instruction 2, both for layer 1.
    const double scale = 1.0 / 4294967296.0;

    // seed(1) takes no instruction, so rand sits at instruction 0. The expected value is the one
    // given above for seed 1, even though evaluate receives 77 as its last argument.
    const auto first = compiled ("seed(1)\ndef pan(index):\n    return rand()\n");
    EXPECT_EQ (evaluate (first, ParameterIndex::pan, 1, 77), 2767685996.0 * scale);

    // layers = 1 is compiled as a two-instruction function, so pan begins at 2 and its rand sits
    // at instruction 2, which gives the second value.
    const auto afterLayers = compiled ("layers = 1\ndef pan(index):\n    return rand()\n");
    EXPECT_EQ (listing (afterLayers, ParameterIndex::pan), "random 0 | returnValue");
    EXPECT_EQ (afterLayers.functions[ParameterIndex::pan].begin, 2);
    EXPECT_EQ (evaluate (afterLayers, ParameterIndex::pan, 1, 1), 938826240.0 * scale);

    // Global constants take no instructions, so they do not move a call site.
    const auto withConstants = compiled ("a = 1\nb = 2\nlayers = a\ndef pan(index):\n    return rand()\n");
    // layers = a takes the same two instructions as layers = 1, with a folded to a constant, so
    // rand stays at instruction 2.
    EXPECT_EQ (evaluate (withConstants, ParameterIndex::pan, 1, 1), 938826240.0 * scale);
}

TEST (CompilerLayout, CompiledCodeKeepsTheInterpreterInvariants)
{
    // The script mixes seed, a rand-valued layers, a global constant, nested conditions,
    // short-circuit operators and builtins, so that many opcode kinds appear in the ranges checked
    // below.
    const auto code = compiled (script ({
        "seed(3)",
        "layers = rand(1, 5)",
        "w = 0.5",
        "def pitch(time, index):",
        "    if index > 2 and time < 1 or not index:",
        "        x = rand()",
        "        if x > w:",
        "            return x",
        "        elif x < 0.1:",
        "            return -x",
        "    else:",
        "        return clamp(index, 0, 4)",
        "    return 0",
        "def morph(time):",
        "    return time % 1",
    }));

    for (int index = 0; index < parameterKindCount; ++index)
    {
        const auto range = code.functions[(std::size_t) index];

        // An empty range means the parameter has no function, so there is nothing to check.
        if (range.begin == range.end)
            continue;

        ASSERT_GE (range.begin, 0);
        ASSERT_LE (range.end, maxInstructions);
        ASSERT_LE (range.end - range.begin, maxFunctionInstructions);
        // The last instruction of each range must be returnValue, so execution never runs off the
        // end of a function.
        EXPECT_EQ (code.instructions[(std::size_t) range.end - 1].opcode, OpCode::returnValue) << index;

        for (auto i = range.begin; i < range.end; ++i)
        {
            const auto& instruction = code.instructions[(std::size_t) i];

            switch (instruction.opcode)
            {
                case OpCode::jump: case OpCode::jumpIfFalse: case OpCode::andJump: case OpCode::orJump:
                    // Each jump target must lie after the jump and no further than the range end,
                    // so control only moves forward and never leaves the function.
                    EXPECT_GT (instruction.operand, i);
                    EXPECT_LE (instruction.operand, range.end);
                    break;
                case OpCode::loadSlot: case OpCode::storeSlot:
                    EXPECT_LT (instruction.operand, 19);
                    break;
                default:
                    break;
            }
        }
    }
}

} // namespace
} // namespace partiva::test
