#include "CompilerTestSupport.h"

namespace partiva::test
{
namespace
{

// An expression that compiles to exactly the given number of instructions (at least 1).
std::string expressionOfSize (int instructions)
{
    // "1" is one instruction, each " + 1" two more, a leading "-" one more.
    std::string text = instructions % 2 == 0 ? "-1" : "1";

    for (int i = 0; i < (instructions - 1) / 2; ++i)
        text += " + 1";

    return text;
}

// A function body "return <expression>" of exactly the given size, returnValue included.
std::string functionOfSize (std::string_view defLine, int instructions)
{
    return function (defLine, "return " + expressionOfSize (instructions - 1));
}

const std::string tooLarge = "Formula is too large";

TEST (CompilerLimits, SizeHelperIsExact)
{
    for (int size : { 2, 3, 50, 143, 144 })
    {
        const auto result = compile (functionOfSize ("def pitch(index):", size));
        ASSERT_TRUE (result.ok) << result.error;
        const auto& range = result.script.functions[ParameterIndex::pitch];
        EXPECT_EQ (range.end - range.begin, size);
    }
}

TEST (CompilerLimits, OneFunctionHoldsAtMost144Instructions)
{
    EXPECT_EQ (errorOf (functionOfSize ("def pitch(index):", 144)), "<compiled>");
    EXPECT_EQ (errorOf (functionOfSize ("def pitch(index):", 145)), "Line 2: " + tooLarge);

    EXPECT_EQ (errorOf ("layers = " + expressionOfSize (143) + "\n"), "<compiled>");
    EXPECT_EQ (errorOf ("layers = " + expressionOfSize (144) + "\n"), "Line 1: " + tooLarge);

    // A global constant has the same limit, its returnValue included.
    EXPECT_EQ (errorOf ("x = " + expressionOfSize (143) + "\n"), "<compiled>");
    EXPECT_EQ (errorOf ("x = " + expressionOfSize (144) + "\n"), "Line 1: " + tooLarge);

    // The limit counts per function, not from the start of the script.
    EXPECT_EQ (errorOf (functionOfSize ("def pitch(index):", 144) + functionOfSize ("def gain(index):", 144)), "<compiled>");
}

TEST (CompilerLimits, TheScriptHoldsAtMost1536Instructions)
{
    const char* fullFunctions[] = { "def layers():", "def morph(time):", "def output():", "def pitch(index):",
                                    "def detune(index):", "def gain(index):", "def pan(index):", "def attack(index):",
                                    "def decay(index):", "def sustain(index):" };

    // Constants cost nothing: large ones leave the whole budget to the functions.
    constexpr int constantCount = 8;
    std::string text;

    for (int i = 0; i < constantCount; ++i)
        text += "c" + std::to_string (i) + " = " + expressionOfSize (143) + "\n";

    for (const auto* defLine : fullFunctions)
        text += functionOfSize (defLine, 144);

    const auto exactly = text + functionOfSize ("def release(index):", 96);
    const auto result = compile (exactly);
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.script.functions[ParameterIndex::release].end, maxInstructions);
    EXPECT_EQ (result.script.functions[ParameterIndex::layers].begin, 0);

    // The 1537th instruction fails in the function that needs it, on the line being compiled.
    const auto over = text + functionOfSize ("def release(index):", 97);
    EXPECT_EQ (errorOf (over), "Line " + std::to_string (constantCount + 10 * 2 + 2) + ": " + tooLarge);
}

TEST (CompilerLimits, JumpBeforeABranchFailsOnTheLastLineOfTheBranchBefore)
{
    // Condition and jumpIfFalse (2), "y = 1" (2), "x = ..." (140): 144 instructions, the jump is the 145th.
    const auto text = script ({
        "def pitch(index):",
        "    if index:",
        "        y = 1",
        "        x = " + expressionOfSize (139),
        "    else:",
        "        return 1",
        "    return 2",
    });

    EXPECT_EQ (errorOf (text), "Line 4: " + tooLarge);
}

TEST (CompilerLimits, AtMost64GlobalConstants)
{
    std::string text;

    for (int i = 0; i < 64; ++i)
        text += "g" + std::to_string (i) + " = " + std::to_string (i) + "\n";

    const auto result = compile (text + "def output():\n    return g63 + g0\n");
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (listing (result.script, ParameterIndex::output), "pushConstant 63 | pushConstant 0 | add | returnValue");

    EXPECT_EQ (errorOf (text + "g64 = 64\n"), "Line 65: Too many global variables");
    // The value is checked before the count, the count before the name.
    EXPECT_EQ (errorOf (text + "g64 = 1 / 0\n"), "Line 65: Global variable must evaluate to a finite number");
    EXPECT_EQ (errorOf (text + "g0 = 1\n"), "Line 65: Too many global variables");
}

TEST (CompilerLimits, AtMost14LocalVariables)
{
    std::vector<std::string> lines { "def pitch(index):" };

    for (int i = 0; i < 14; ++i)
        lines.push_back ("    v" + std::to_string (i) + " = " + std::to_string (i));

    lines.push_back ("    v0 = 20");

    std::string fourteen;

    for (const auto& line : lines)
        fourteen += line + "\n";

    const auto result = compile (fourteen + "    return v13 + v0\n");
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (evaluate (result.script, ParameterIndex::pitch), 33.0);

    EXPECT_EQ (errorOf (fourteen + "    v14 = 14\n    return v14\n"), "Line 17: Too many variables in this function");
}

TEST (CompilerLimits, StatementNestingLimit)
{
    const auto nestedIfs = [] (int count)
    {
        std::string text = "def pitch(index):\n";

        for (int level = 0; level < count; ++level)
            text += std::string ((std::size_t) (4 * (level + 1)), ' ') + "if index:\n";

        text += std::string ((std::size_t) (4 * (count + 1)), ' ') + "return 1\n";
        return text + "    return 0\n";
    };

    const auto deepest = compile (nestedIfs (31));
    ASSERT_TRUE (deepest.ok) << deepest.error;
    EXPECT_EQ (evaluate (deepest.script, ParameterIndex::pitch, 1), 1.0);
    EXPECT_EQ (evaluate (deepest.script, ParameterIndex::pitch, 0), 0.0);

    EXPECT_EQ (errorOf (nestedIfs (32)), "Line 33: Too many nested statements");
}

} // namespace
} // namespace partiva::test
