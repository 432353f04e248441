#include "CompilerTestSupport.h"

#include <cstring>

namespace partiva::test
{
namespace
{

// Compiles an expression as the body of an output function with ltime, gtime and pitch listed,
// plus a local a = 2 and b = 3, so expressions can name them.
std::string outputScript (std::string_view expression)
{
    // a and b are assigned before the return so that expressions can read known locals, a = 2 and
    // b = 3.
    return script ({
        "def output(ltime, gtime, pitch):",
        "    a = 2",
        "    b = 3",
        "    return " + std::string (expression),
    });
}

CompileResult compileExpression (std::string_view expression)
{
    return compile (outputScript (expression));
}

// The listing of the expression's code alone: after the two assignments, before returnValue.
std::string expressionListing (std::string_view expression)
{
    const auto result = compileExpression (expression);

    // On failure the listing is the error text, so a listing comparison fails with the compiler's
    // message on show.
    if (! result.ok)
        return result.error;

    const auto& range = result.script.functions[ParameterIndex::output];
    // Skips the four instructions of a = 2 and b = 3 (a push and a store each) and the final
    // returnValue, leaving only the expression's own code.
    return listing (result.script, FunctionRange { range.begin + 4, range.end - 1 });
}

double valueOf (std::string_view expression)
{
    const auto result = compileExpression (expression);
    EXPECT_TRUE (result.ok) << expression << ": " << result.error;
    // Runs the output function for layer 0; what it returns is the expression's value.
    return evaluate (result.script, ParameterIndex::output, 0);
}

// The tests compare against "<compiled>" wherever an expression must compile without error.
std::string expressionError (std::string_view expression)
{
    return errorOf (outputScript (expression));
}

TEST (CompilerExpressions, NumberLiterals)
{
    struct Case { std::string text; double value; };

    for (const auto& c : std::vector<Case> {
             { "1.", 1.0 },
             { ".5", 0.5 },
             { "1.e3", 1000.0 },
             { "2E-3", 0.002 },
             { "1e+2", 100.0 },
             { "007", 7.0 },
             { "0.1", 0.1 },
             { "0", 0.0 },
             { "123456789012345678901234567890", 123456789012345678901234567890.0 },
             { "1.7976931348623157e308", 1.7976931348623157e308 },
         })
    {
        // A bare output function puts the literal at instruction 0.
        const auto result = compile ("def output():\n    return " + c.text + "\n");
        ASSERT_TRUE (result.ok) << c.text << ": " << result.error;
        const auto& instruction = result.script.instructions[0];
        EXPECT_EQ (instruction.opcode, OpCode::pushConstant) << c.text;
        // The immediate is compared bit for bit, so a literal read one unit off fails; 0.1 must
        // give the nearest double. 007 reads as decimal 7, and 30 digits and the largest finite
        // double still read.
        EXPECT_EQ (std::memcmp (&instruction.immediate, &c.value, sizeof (double)), 0)
            << c.text << " read as " << instruction.immediate;
    }
}

// A lone dot, an exponent without digits and a literal that overflows to infinity (1e999, also
// inside a larger expression) are all refused as invalid numbers.
TEST (CompilerExpressions, NumberErrors)
{
    for (const auto* text : { ".", ".e5", "1e", "1e+", "1E-", "..5", "1e999", "2 + 1e400" })
        EXPECT_EQ (expressionError (text), "Line 4: Invalid number") << text;
}

// After a complete expression, the first token that cannot continue it is named. 0x10 reads 0 and
// leaves x10, 1.2.3 reads 1.2 and leaves .3, and =< is not an operator, so = is left over.
TEST (CompilerExpressions, LeftoverTokens)
{
    struct Case { std::string text; std::string token; };

    for (const auto& c : std::vector<Case> {
             { "2x", "x" },
             { "0x10", "x10" },
             { "1.2.3", ".3" },
             { "1 2", "2" },
             { "a b", "b" },
             { "1 =< 2", "=" },
             { "(1))", ")" },
             { "1, 2", "," },
             { "sin(1) (2)", "(" },
             { "1 ! 2", "!" },
         })
        EXPECT_EQ (expressionError (c.text), "Line 4: Unexpected token '" + c.token + "'") << c.text;
}

// Where an operand must start, an empty text or an operator gives "Expected a value"; this
// includes the trailing comma in sin(1,). An open parenthesis or call left without its close gives
// "Expected ')'".
TEST (CompilerExpressions, MissingValues)
{
    for (const auto* text : { "", "1 +", "!a", "* 2", ")", "1 + * 2", "-", "not", "sin(1,)", "(", "a and", "1 < " })
        EXPECT_EQ (expressionError (text), "Line 4: Expected a value") << "'" << text << "'";

    for (const auto* text : { "(1 + 2", "sin(1", "clamp(1, 2, 3", "((a)" })
        EXPECT_EQ (expressionError (text), "Line 4: Expected ')'") << text;
}

// ** binds tighter than a unary minus on its left and groups to the right, so 2 ** 3 ** 2 is 2 **
// 9 = 512. // is floor division, and "and" and "or" give one of their operands, so 0 and 1 or 7 is
// 7. not binds looser than ==, so not a == b is not (2 == 3), which is 1.
TEST (CompilerExpressions, PrecedenceAndAssociativity)
{
    struct Case { std::string text; double value; };

    for (const auto& c : std::vector<Case> {
             { "-2 ** 2", -4.0 },
             { "2 ** -1", 0.5 },
             { "2 ** 3 ** 2", 512.0 },
             { "(2 ** 3) ** 2", 64.0 },
             { "8 - 2 - 1", 5.0 },
             { "8 / 2 / 2", 2.0 },
             { "1 + 2 * 3", 7.0 },
             { "(1 + 2) * 3", 9.0 },
             { "2 * 3 ** 2", 18.0 },
             { "-a * b", -6.0 },
             { "- -a", 2.0 },
             { "+a", 2.0 },
             { "7 // 2", 3.0 },
             { "7 % 3", 1.0 },
             { "1 + 1 < 3", 1.0 },
             { "not 0 == 1", 1.0 },
             { "not 0 and 5", 5.0 },
             { "not a == b", 1.0 },
             { "3 and 4", 4.0 },
             { "0 and 4", 0.0 },
             { "2 or 5", 2.0 },
             { "0 or 5", 5.0 },
             { "1 or 0 and 0", 1.0 },
             { "0 and 1 or 7", 7.0 },
             { "(1 < 2) < 3", 1.0 },
             { "1 < 2 and 2 < 3", 1.0 },
             { "(a >= 2) == 1", 1.0 },
             { "1 - 2 == -1", 1.0 },
         })
        EXPECT_EQ (valueOf (c.text), c.value) << c.text;
}

TEST (CompilerExpressions, ChainedComparisonsAreRefused)
{
    // A comparison whose operand is an unparenthesized comparison is refused with a hint, even
    // across an addition as in a < b + 1 < 4.
    for (const auto* text : { "a < b < 4", "a == b != 4", "a < b + 1 < 4", "a <= b >= 1", "1 + a < b > 0" })
        EXPECT_EQ (expressionError (text), "Line 4: Join comparisons with 'and'") << text;

    // Parentheses, and, or and not each break the chain, so these compile.
    for (const auto* text : { "(a < b) < 4", "a < b and b < 4", "a < (b < 4)", "not a < b", "a < b or b > 4" })
        EXPECT_EQ (expressionError (text), "<compiled>") << text;
}

TEST (CompilerExpressions, NamedConstants)
{
    struct Case { std::string text; double value; };
    // From the library, not written out: the nearest doubles to pi, two pi and e.
    const double pi = std::acos (-1.0);
    const double e = std::exp (1.0);

    for (const auto& c : std::vector<Case> {
             { "pi", pi },
             { "math.pi", pi },
             { "tau", 2.0 * pi },
             { "math.tau", 2.0 * pi },
             { "e", e },
             { "math.e", e },
             { "True", 1.0 },
             { "False", 0.0 },
         })
    {
        EXPECT_EQ (valueOf (c.text), c.value) << c.text;
        // Each constant must compile to a pushConstant rather than a slot load or call; rfind from
        // position 0 checks that the listing begins with it.
        EXPECT_EQ (expressionListing (c.text).rfind ("pushConstant", 0), 0u) << c.text;
    }

    // Names are case-sensitive, the math. prefix reaches no other names, and neither time nor
    // ltime_ names an input.
    for (const auto* name : { "math.True", "math.x", "Pi", "true", "math", "time", "ltime_" })
        EXPECT_EQ (expressionError (name), "Line 4: Unknown name '" + std::string (name) + "'") << name;

    // Locals hide named constants.
    EXPECT_EQ (errorOf (script ({ "def output():", "    e = 5", "    return e" })), "<compiled>");
    const auto hidden = compile (script ({ "def output():", "    e = 5", "    return e" }));
    // The local e takes slot 5 and the return loads it back, with no pushConstant of the constant
    // e.
    EXPECT_EQ (listing (hidden.script, ParameterIndex::output), "pushConstant 5 | storeSlot 5 | loadSlot 5 | returnValue");
}

TEST (CompilerExpressions, BuiltinCalls)
{
    const auto row = [] (std::string_view name, int arity) { return std::to_string (builtinRow (name, arity)); };

    // Arguments are pushed left to right, then one callBuiltin carries the row for that name and
    // arity, so log(a) and log(a, 2) call different rows. Neither the math. prefix nor a space
    // before ( changes the code.
    EXPECT_EQ (expressionListing ("sin(a)"), "loadSlot 5 | callBuiltin " + row ("sin", 1));
    EXPECT_EQ (expressionListing ("math.sin(a)"), "loadSlot 5 | callBuiltin " + row ("sin", 1));
    EXPECT_EQ (expressionListing ("sin (a)"), "loadSlot 5 | callBuiltin " + row ("sin", 1));
    EXPECT_EQ (expressionListing ("log(a)"), "loadSlot 5 | callBuiltin " + row ("log", 1));
    EXPECT_EQ (expressionListing ("log(a, 2)"), "loadSlot 5 | pushConstant 2 | callBuiltin " + row ("log", 2));
    EXPECT_EQ (expressionListing ("clamp(a, 0, b + 1)"),
               "loadSlot 5 | pushConstant 0 | loadSlot 6 | pushConstant 1 | add | callBuiltin " + row ("clamp", 3));
    EXPECT_EQ (expressionListing ("max(min(a, b), 1)"),
               "loadSlot 5 | loadSlot 6 | callBuiltin " + row ("min", 2) + " | pushConstant 1 | callBuiltin " + row ("max", 2));

    // These run the rows as well: log with a base is the quotient of natural logarithms, and clamp
    // takes its bounds in either order.
    EXPECT_EQ (valueOf ("log(8, 2)"), std::log (8.0) / std::log (2.0));
    EXPECT_EQ (valueOf ("clamp(5, 3, 1)"), 3.0);
}

TEST (CompilerExpressions, CallErrors)
{
    const auto unknown = [] (std::string_view name) { return "Line 4: Unknown function or wrong number of arguments for '" + std::string (name) + "'"; };

    struct Case { std::string text; std::string error; };

    // A wrong argument count gives the same message as an unknown name, and locals and constants
    // cannot be called. math. is stripped from the reported name once, so math.math.sin reports
    // math.sin. A fourth argument has its own message, and an unknown argument name is reported
    // before the unknown function.
    for (const auto& c : std::vector<Case> {
             { "rand(1)", unknown ("rand") },
             { "rand(1, 2, 3)", unknown ("rand") },
             { "math.rand()", unknown ("rand") },
             { "sin()", unknown ("sin") },
             { "sin(1, 2)", unknown ("sin") },
             { "nosuch(1)", unknown ("nosuch") },
             { "math.nosuch(1)", unknown ("nosuch") },
             { "math.math.sin(1)", unknown ("math.sin") },
             { "a(1)", unknown ("a") },
             { "pi(1)", unknown ("pi") },
             { "clamp(1, 0, 1, 2)", "Line 4: Functions take up to three arguments" },
             { "clamp(1, 0, 1,)", "Line 4: Functions take up to three arguments" },
             { "nosuch(missing)", "Line 4: Unknown name 'missing'" },
             { "sin(1 2)", "Line 4: Expected ')'" },
         })
        EXPECT_EQ (expressionError (c.text), c.error) << c.text;
}

TEST (CompilerExpressions, RandCalls)
{
    // rand compiles to a random instruction whose operand is its argument count, 0 or 2, after its
    // arguments are pushed; -1 becomes pushConstant 1 then negate.
    EXPECT_EQ (expressionListing ("rand()"), "random 0");
    EXPECT_EQ (expressionListing ("rand(-1, 1)"), "pushConstant 1 | negate | pushConstant 1 | random 2");
    EXPECT_EQ (expressionListing ("rand (a, b)"), "loadSlot 5 | loadSlot 6 | random 2");

    // A local named rand does not hide the call.
    const auto local = compile (script ({ "def output():", "    rand = 1", "    return rand + rand()" }));
    ASSERT_TRUE (local.ok) << local.error;
    // The local takes slot 5, while rand() still compiles to random 0.
    EXPECT_EQ (listing (local.script, ParameterIndex::output), "pushConstant 1 | storeSlot 5 | loadSlot 5 | random 0 | add | returnValue");

    // A top-level layers assignment may call rand.
    EXPECT_EQ (errorOf ("layers = 1 + rand()\n"), "<compiled>");
    // The arguments are compiled, and their errors found, before rand is refused.
    EXPECT_EQ (errorOf ("x = rand(nothing, 1)\n"), "Line 1: Unknown name 'nothing'");
}

// The limit counts open levels: 31 parentheses, right-grouping ** operators or prefix operators
// compile, and 32 do not. A call's parentheses count as one level, so sin around 30 nested
// parentheses is the most allowed.
TEST (CompilerExpressions, NestingDepth)
{
    const auto nested = [] (int depth) { return std::string ((std::size_t) depth, '(') + "1" + std::string ((std::size_t) depth, ')'); };
    // For example, chain("**", 2) gives "1 ** 1 ** 1".
    const auto chain = [] (std::string_view op, int count)
    {
        std::string text = "1";

        for (int i = 0; i < count; ++i)
            text.append (" ").append (op).append (" 1");

        return text;
    };
    // For example, prefixed("-", 2) gives "- - 1".
    const auto prefixed = [] (std::string_view op, int count)
    {
        std::string text;

        for (int i = 0; i < count; ++i)
            text.append (op).append (" ");

        return text + "1";
    };

    const std::string tooDeep = "Line 4: Expression is nested too deeply";

    EXPECT_EQ (expressionError (nested (31)), "<compiled>");
    EXPECT_EQ (expressionError (nested (32)), tooDeep);
    EXPECT_EQ (expressionError (chain ("**", 31)), "<compiled>");
    EXPECT_EQ (expressionError (chain ("**", 32)), tooDeep);
    EXPECT_EQ (expressionError (prefixed ("-", 31)), "<compiled>");
    EXPECT_EQ (expressionError (prefixed ("-", 32)), tooDeep);
    EXPECT_EQ (expressionError (prefixed ("not", 32)), tooDeep);
    EXPECT_EQ (expressionError ("sin(" + nested (30) + ")"), "<compiled>");
    EXPECT_EQ (expressionError ("sin(" + nested (31) + ")"), tooDeep);

    // Left-associative chains stay at one level: only the instruction limit bounds them.
    EXPECT_EQ (valueOf (chain ("+", 60)), 61.0);
    // A chain of 40 "and" operators compiles as well; like +, it stays at one level.
    EXPECT_EQ (expressionError (chain ("and", 40)), "<compiled>");
}

} // namespace
} // namespace partiva::test
