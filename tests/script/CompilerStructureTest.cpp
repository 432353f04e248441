/*
 * End-to-end tests of compileScript on whole scripts. They cover blank and comment-only texts,
 * physical line numbers in errors, tab indentation, the length limit, the seed statement, global
 * constants, the layers assignment, which pass reports first, and what happens to the caller's
 * CompiledScript on failure and success. Texts go through the helpers in CompilerTestSupport.h:
 * expectErrors compares exact messages, with '<compiled>' for a script that must succeed, while
 * listing and evaluate inspect and run the bytecode produced. The cases show a length check and a
 * tab check over the whole text first, then the seed line, then a pass over top-level lines and
 * globals whose errors win over those found later in function bodies and the layers expression.
 */
#include "CompilerTestSupport.h"

#include <cstring>

namespace partiva::test
{
namespace
{

TEST (CompilerStructure, EmptyBlankAndCommentOnlyTextsDefineNothing)
{
    for (const std::string text : { "", "\n\n", "   \n\t\n", "# a comment\n\n  # indented comment\n", "\r\n# x = 1\r\n" })
    {
        CompiledScript out;
        // Stale values in out and error must all be cleared by a successful compile.
        out.hasSeed = true;
        out.functions[4] = { 3, 9 };
        std::string error = "stale";

        ASSERT_TRUE (compileScript (text, out, error)) << error;
        EXPECT_TRUE (error.empty());
        // Without a seed statement, hasSeed is reset to false.
        EXPECT_FALSE (out.hasSeed);

        for (int index = 0; index < parameterKindCount; ++index)
            EXPECT_FALSE (isDefined (out, index)) << index;
    }
}

TEST (CompilerStructure, ErrorsNameTheirPhysicalLine)
{
    // Comment lines and blank lines still count, a CRLF pair counts as one line break, and a last
    // line without a line feed is compiled like any other.
    expectErrors ({
        { "# one\n# two\n\nx = \n", "Line 4: Expected a value" },
        { "x = 1\r\ny = \r\n", "Line 2: Expected a value" },
        { "x = 1\n\n   # indented comment\n\ny = )\n", "Line 5: Expected a value" },
        { "x = 1", "<compiled>" },
        { "x = 1\ny = 2 +", "Line 2: Expected a value" },
    });
}

TEST (CompilerStructure, IndentationTabsAreReportedFirst)
{
    expectErrors ({
        { "a = 1\nb = \n\n\n\n\n\n\n\tc = 1\n", "Line 9: Indent using spaces" },
        { "def pitch(index):\n  \treturn 1\n", "Line 2: Indent using spaces" },
        { "def pitch(index):\n\r\treturn 1\n", "Line 2: Indent using spaces" },
        { "x =\t1\t\n", "<compiled>" },
        { "\t# only a comment\nx = 1\n", "<compiled>" },
        { "\t\nx = 1\n", "<compiled>" },
    });
}

TEST (CompilerStructure, TextLengthLimit)
{
    const std::string body = "x = 1\n";
    // padded builds a text of exactly size characters: the six-character body, a '#', size - 8
    // filler characters and a line feed.
    const auto padded = [&] (std::size_t size) { return body + "#" + std::string (size - body.size() - 2, 'p') + "\n"; };

    ASSERT_EQ (padded (16000).size(), 16000u);
    EXPECT_EQ (errorOf (padded (16000)), "<compiled>");
    EXPECT_EQ (errorOf (padded (16001)), "Line 1: Script exceeds 16,000 characters");

    // The limit is checked before anything else, even an indentation tab.
    EXPECT_EQ (errorOf ("\n\tx = 1\n" + std::string (16000, ' ')), "Line 1: Script exceeds 16,000 characters");
}

TEST (CompilerStructure, SeedStatementOnTheFirstKeptLine)
{
    struct Case { std::string text; std::uint32_t seed; };

    // The seed may have spaces inside its parentheses, a leading plus sign and leading zeros, and
    // may follow comments and blank lines. It spans the full unsigned 32-bit range.
    for (const auto& c : std::vector<Case> {
             { "seed(7)\n", 7 },
             { "seed( +007 )\n", 7 },
             { "seed (3)\n", 3 },
             { "seed(0)\n", 0 },
             { "seed(4294967295)\n", 4294967295u },
             { "# comment\n\nseed(5)\nx = 1\n", 5 },
             { "seed(12)   # trailing comment\r\n", 12 },
         })
    {
        const auto result = compile (c.text);
        ASSERT_TRUE (result.ok) << c.text << result.error;
        EXPECT_TRUE (result.script.hasSeed) << c.text;
        EXPECT_EQ (result.script.seed, c.seed) << c.text;
    }

    // Names that only begin with 'seed' are ordinary globals, not seed statements.
    const auto noSeed = compile ("seeds = 2\nseed_x = 1\n");
    ASSERT_TRUE (noSeed.ok) << noSeed.error;
    EXPECT_FALSE (noSeed.script.hasSeed);
}

TEST (CompilerStructure, SeedStatementErrors)
{
    const std::string range = "Seed must be an integer from 0 to 4,294,967,295";
    const std::string shape = "Use seed(integer) at the top of the script";
    const std::string once = "Put seed(integer) once at the top of the script";

    // 'range' covers any argument that is not a plain decimal from 0 to 4294967295: too large,
    // negative, fractional, hexadecimal, blank, a sign alone, a doubled sign, a space after the
    // sign, or two numbers. Empty parentheses, '=', text after the closing parenthesis and an
    // indented seed give 'shape'. A seed after any kept line, including a second seed, gives
    // 'once' on the later line.
    expectErrors ({
        { "seed(4294967296)", "Line 1: " + range },
        { "seed(99999999999999999999)", "Line 1: " + range },
        { "seed(-1)", "Line 1: " + range },
        { "seed(1.5)", "Line 1: " + range },
        { "seed(0x10)", "Line 1: " + range },
        { "seed( )", "Line 1: " + range },
        { "seed(+)", "Line 1: " + range },
        { "seed(++1)", "Line 1: " + range },
        { "seed(+ 1)", "Line 1: " + range },
        { "seed(1 2)", "Line 1: " + range },
        { "seed()", "Line 1: " + shape },
        { "seed = 3", "Line 1: " + shape },
        { "seed(1) x", "Line 1: " + shape },
        { "seed", "Line 1: " + shape },
        { "\n  seed(1)", "Line 2: " + shape },
        { "x = 1\nseed(3)", "Line 2: " + once },
        { "seed(1)\nseed(2)", "Line 2: " + once },
        { "seed(1)\n\nseed = 2", "Line 3: " + once },
        // A bad seed line is reported before pass 1 looks at the rest.
        { "seed(x)\ny = )", "Line 1: " + range },
    });
}

TEST (CompilerStructure, GlobalConstantsAreFoldedIntoTheFunctions)
{
    // A global may use earlier globals, and a function may use a global defined below it.
    // Everything is folded, so b becomes the constant 6 and the function pushes 6 and 1, loading
    // no slots.
    const auto result = compile (script ({
        "a = 2",
        "b = a * 3",
        "def pitch(index):",
        "    return b + c",
        "c = 1",
    }));

    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (listing (result.script, ParameterIndex::pitch), "pushConstant 6 | pushConstant 1 | add | returnValue");
    // 6 + 1 = 7.
    EXPECT_EQ (evaluate (result.script, ParameterIndex::pitch), 7.0);

    // Constants cost no code: the only function starts at instruction 0.
    EXPECT_EQ (result.script.functions[ParameterIndex::pitch].begin, 0);
}

TEST (CompilerStructure, DroppedConstantCodeLeavesNoTrace)
{
    const auto result = compile ("a = 1 + 2 + 3\nb = sqrt(a)\n");
    ASSERT_TRUE (result.ok) << result.error;

    // Every entry of the instruction array, used or not, must be pushConstant with zero operand
    // and immediate. Nothing emitted while folding the globals survives.
    for (const auto& instruction : result.script.instructions)
    {
        ASSERT_EQ (instruction.opcode, OpCode::pushConstant);
        ASSERT_EQ (instruction.operand, 0);
        ASSERT_EQ (instruction.immediate, 0.0);
    }
}

TEST (CompilerStructure, GlobalConstantErrors)
{
    // A global sees only globals defined above it and never an input or layers. rand is refused
    // with a message naming where it is allowed, and a folded value must be finite, which rules
    // out 1 / 0, sqrt(-1) and 10 ** 400. Reserved words and input names are invalid global names,
    // while 'define' and builtin names are accepted. ' = 2' reports its indentation first, and 'x
    // == 2' is read as an assignment whose value starts with '='.
    expectErrors ({
        { "b = c\nc = 1", "Line 1: Unknown name 'c'" },
        { "x = x", "Line 1: Unknown name 'x'" },
        { "x = ltime", "Line 1: Unknown name 'ltime'" },
        { "x = index", "Line 1: Unknown name 'index'" },
        { "x = layers", "Line 1: Unknown name 'layers'" },
        { "x = rand()", "Line 1: Use rand() in a parameter function or the layers assignment" },
        { "x = 2 * rand(1, 2)", "Line 1: Use rand() in a parameter function or the layers assignment" },
        { "x = 1 / 0", "Line 1: Global variable must evaluate to a finite number" },
        { "x = sqrt(-1)", "Line 1: Global variable must evaluate to a finite number" },
        { "x = 10 ** 400", "Line 1: Global variable must evaluate to a finite number" },
        { "x = 1\nx = 2", "Line 2: Duplicate global variable 'x'" },
        { "x", "Line 1: Expected a global assignment or parameter function" },
        { "1x = 2", "Line 1: Invalid global variable name" },
        { "a.b = 2", "Line 1: Invalid global variable name" },
        { "time = 2", "Line 1: Invalid global variable name" },
        { "pitch = 2", "Line 1: Invalid global variable name" },
        { "not = 2", "Line 1: Invalid global variable name" },
        { "= 2", "Line 1: Invalid global variable name" },
        { " = 2", "Line 1: Unexpected indentation" },
        { "x == 2", "Line 1: Expected a value" },
        { "x = 1\n  y = 2", "Line 2: Unexpected indentation" },
        { "define = 1", "<compiled>" },
        { "rand = 1\nsin = 2\npi = 3", "<compiled>" },
    });
}

TEST (CompilerStructure, GlobalConstantsHideNamedConstantsButNotCalls)
{
    const auto result = compile (script ({
        "pi = 3",
        "sin = 0.5",
        "def output():",
        "    return pi + sin(0)",
    }));

    ASSERT_TRUE (result.ok) << result.error;
    // 'pi' reads the global 3, but 'sin(' still calls the builtin, so a global hides a name only
    // where it is used without a call. The callBuiltin operand is the row builtinRow finds for sin
    // with one argument.
    EXPECT_EQ (listing (result.script, ParameterIndex::output),
               "pushConstant 3 | pushConstant 0 | callBuiltin " + std::to_string (builtinRow ("sin", 1)) + " | add | returnValue");
}

TEST (CompilerStructure, LayersAssignmentIsFunctionZero)
{
    // The layers assignment becomes a function of its own, pushConstant 3 then returnValue, at
    // instructions 0 to 2.
    const auto result = compile ("layers = 3\n");
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.script.functions[ParameterIndex::layers].begin, 0);
    EXPECT_EQ (result.script.functions[ParameterIndex::layers].end, 2);
    EXPECT_EQ (evaluate (result.script, ParameterIndex::layers, 0), 3.0);

    // Unlike a global, the layers expression may use rand. Here n is folded to 4, and rand(1, 2)
    // becomes a random instruction whose operand 2 is its argument count.
    const auto withRandom = compile ("n = 4\nlayers = n + rand(1, 2)\n");
    ASSERT_TRUE (withRandom.ok) << withRandom.error;
    EXPECT_EQ (listing (withRandom.script, ParameterIndex::layers),
               "pushConstant 4 | pushConstant 1 | pushConstant 2 | random 2 | add | returnValue");
}

TEST (CompilerStructure, LayersAssignmentErrors)
{
    // layers may be defined only once, by assignment or by def in either order. Its expression
    // cannot use layers itself or a parameter name, and '+=' or attribute forms fall under the
    // global-name check.
    expectErrors ({
        { "layers = 3\nlayers = 4", "Line 2: Duplicate definition of 'layers'" },
        { "def layers():\n    return 2\nlayers = 4", "Line 3: Duplicate definition of 'layers'" },
        { "layers = 4\ndef layers():\n    return 2", "Line 2: Duplicate definition of 'layers'" },
        { "layers = layers + 1", "Line 1: Unknown name 'layers'" },
        { "layers = pitch", "Line 1: Unknown name 'pitch'" },
        { "layers += 1", "Line 1: Invalid global variable name" },
        { "layers.x = 1", "Line 1: Invalid global variable name" },
        { "layers", "Line 1: Expected a global assignment or parameter function" },
        { "layers = 3\n    x = 1", "Line 2: Unexpected indentation" },
        { "layers_count = 3", "<compiled>" },
    });
}

TEST (CompilerStructure, PassOneErrorsWinOverEarlierPassTwoErrors)
{
    expectErrors ({
        { "def pitch(index):\n    return nothing\nbogus\n", "Line 3: Expected a global assignment or parameter function" },
        { "layers = )\nx = 1 / 0\n", "Line 2: Global variable must evaluate to a finite number" },
        { "def pitch(index):\n    return nothing\nx = 1\n", "Line 2: Unknown name 'nothing'" },
    });
}

TEST (CompilerStructure, LinesNoFunctionBodyTakesUp)
{
    // An indented def line is not taken as a function. An indented seed on the first kept line is
    // a shape error, because the seed line is checked before indentation, but an indented seed
    // later is only unexpected indentation.
    expectErrors ({
        // Less indented than the body but more than the def line: left for pass 2.
        { "def pitch(index):\n    return 1\n  x = 1\n", "Line 3: Unexpected indentation" },
        { "x = 1\n  def pitch(index):\n    return 1\n", "Line 2: Expected 'def parameter(arguments):'" },
        { "  x = 1\n", "Line 1: Unexpected indentation" },
        { "  seed(1)\nx = 1\n  seed(2)\n", "Line 1: Use seed(integer) at the top of the script" },
        { "x = 1\n  seed(2)\n", "Line 2: Unexpected indentation" },
    });
}

TEST (CompilerStructure, FailureLeavesTheCallersScriptUntouched)
{
    // Each text fails at a different stage: length, tab, global folding, a second function body,
    // an expression built from a long run of plus signs, and a duplicate layers definition.
    const std::vector<std::string> failing {
        std::string (16001, ' '),
        "\tx = 1",
        "seed(5)\nx = 1\ny = 1 / 0",
        "seed(5)\nlayers = 2\ndef pitch(index):\n    return 1\ndef gain(index):\n    return nothing",
        "def pitch(index):\n    return 1 " + std::string (200, '+') + " 1",
        "layers = 2\nlayers = 3",
    };

    for (const auto& text : failing)
    {
        CompiledScript out;
        // out is filled with a fill byte and copied byte for byte, so memcmp can show that a
        // failing compile writes no byte of the caller's script.
        std::memset (static_cast<void*> (&out), 0xA5, sizeof out);
        CompiledScript before;
        std::memcpy (static_cast<void*> (&before), &out, sizeof out);

        std::string error;
        EXPECT_FALSE (compileScript (text, out, error));
        // Every failure message begins with 'Line '.
        EXPECT_EQ (error.rfind ("Line ", 0), 0u) << error;
        EXPECT_EQ (std::memcmp (&out, &before, sizeof out), 0) << text;
    }
}

TEST (CompilerStructure, SuccessReplacesTheWholeScript)
{
    // Success must replace every part of out: the seed flag, other functions' ranges and
    // instructions far past the new code.
    CompiledScript out;
    out.hasSeed = true;
    out.seed = 99;
    out.functions[ParameterIndex::gain] = { 5, 7 };
    out.instructions[100] = { OpCode::jump, 3, 1.0 };
    std::string error = "Line 9: old";

    ASSERT_TRUE (compileScript ("layers = 2\n", out, error));
    EXPECT_TRUE (error.empty());
    EXPECT_FALSE (out.hasSeed);
    EXPECT_FALSE (isDefined (out, ParameterIndex::gain));
    EXPECT_EQ (out.instructions[100].opcode, OpCode::pushConstant);
    EXPECT_EQ (out.instructions[100].operand, 0);
    EXPECT_EQ (listing (out, ParameterIndex::layers), "pushConstant 2 | returnValue");
}

} // namespace
} // namespace partiva::test
