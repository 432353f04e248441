/*
 * Checks the script language's builtin table against a published reference and checks what the
 * rows do. It compares names, arities, signatures and help texts row by row, checks that library
 * rows reach the intended math function, and checks that domain errors give NaN or infinity. It
 * also pins the rounding, ordering and sign rules of clamp, degrees, radians, lerp, log with a
 * base, max, min and float. The reference text must be a fixed ASCII introduction followed by one
 * line per row, in table order. callBuiltin looks rows up by name, and splitLines cuts that text
 * into lines.
 */
#include "BytecodeBuilders.h"
#include "support/PublishedScriptReference.h"
#include "script/Builtins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace partiva
{
namespace
{
// acos(-1) gives the double nearest pi; the atan2 cases and the degree and radian checks compare
// against it and its multiples.
const double pi = std::acos (-1.0);

// Calls the first row of that name (for "log", the natural logarithm).
double callBuiltin (const char* name, double x, double y = 0.0, double z = 0.0)
{
    // A linear scan in table order, calling the row with all three arguments; for one- and
    // two-argument rows, the unused ones are the defaults of 0.
    for (const auto& row : builtins)
        if (std::strcmp (row.name, name) == 0)
            return row.function (x, y, z);

    // Recording a failure instead of asserting lets the test go on; the 0 returned then fails the
    // caller's expectation too, unless 0 was expected.
    ADD_FAILURE() << "no builtin " << name;
    return 0.0;
}

// Splits on line feeds and drops each feed. For "a\nb\n" the finds are at 1 and 3, giving "a" and
// "b", and start ends at 4, the size. A last piece with no line feed is not returned; the check
// below flags it.
std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;

    for (auto end = text.find ('\n'); end != std::string::npos; end = text.find ('\n', start))
    {
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }

    EXPECT_EQ (start, text.size()) << "every line ends with a line feed";
    return lines;
}
} // namespace

// The count is asserted first so that indexing publishedBuiltins cannot run past its end; order
// matters because a callBuiltin instruction carries the row index.
TEST (BuiltinTable, RowsMatchThePublishedTable)
{
    ASSERT_EQ (std::size (test::publishedBuiltins), (size_t) builtinCount);

    for (int row = 0; row < builtinCount; ++row)
    {
        const auto& actual = builtins[(size_t) row];
        const auto& expected = test::publishedBuiltins[row];
        SCOPED_TRACE (row);

        EXPECT_STREQ (actual.name, expected.name);
        EXPECT_EQ (actual.arity, expected.arity);
        EXPECT_STREQ (actual.signature, expected.signature);
        EXPECT_STREQ (actual.help, expected.help);
        EXPECT_NE (actual.function, nullptr);
    }
}

// Pins both rows of log: row 28 takes one argument and row 29 takes two, with the base second, so
// log(8, 2) is 3.
TEST (BuiltinTable, LogHasAOneAndATwoArgumentRow)
{
    EXPECT_EQ (builtinRow ("log", 1), 28);
    EXPECT_EQ (builtinRow ("log", 2), 29);
    EXPECT_DOUBLE_EQ (builtins[29].function (8.0, 2.0, 0.0), 3.0);
    EXPECT_DOUBLE_EQ (builtins[28].function (std::exp (2.0), 0.0, 0.0), 2.0);
}

TEST (BuiltinTable, LibraryRowsCallTheNamedFunction)
{
    // Arguments chosen so that a row wired to a neighbouring function gives another value.
    struct LibraryCase { const char* name; double x; double y; double expected; };
    // The round rows expect ties to go to the even neighbour (0.5 to 0, 2.5 to 2, -2.5 to -2).
    // remainder(5, 3) is -1 because 5/3 rounds to 2, while fmod keeps the sign of x (fmod(-7, 3)
    // is -1).
    const LibraryCase cases[] {
        { "abs", -2.5, 0, 2.5 },
        { "fabs", -0.0, 0, 0.0 },
        { "acos", 0.5, 0, std::acos (0.5) },
        { "acosh", 2.0, 0, std::acosh (2.0) },
        { "asin", 0.5, 0, std::asin (0.5) },
        { "asinh", 2.0, 0, std::asinh (2.0) },
        { "atan", 2.0, 0, std::atan (2.0) },
        { "atan2", 1.0, 0.0, pi / 2 },
        { "atan2", 0.0, 1.0, 0.0 },
        { "atan2", 1.0, -1.0, 3 * pi / 4 },
        { "atanh", 0.5, 0, std::atanh (0.5) },
        { "ceil", -2.7, 0, -2.0 },
        { "ceil", 2.1, 0, 3.0 },
        { "copysign", 3.0, -0.0, -3.0 },
        { "copysign", -3.0, 1.0, 3.0 },
        { "cos", 1.0, 0, std::cos (1.0) },
        { "cosh", 1.0, 0, std::cosh (1.0) },
        { "erf", 0.5, 0, std::erf (0.5) },
        { "erfc", 0.0, 0, 1.0 },
        { "erfc", 0.5, 0, std::erfc (0.5) },
        { "exp", 1.0, 0, std::exp (1.0) },
        { "exp2", 3.0, 0, 8.0 },
        { "expm1", 1e-10, 0, std::expm1 (1e-10) },
        { "floor", -2.7, 0, -3.0 },
        { "fmod", -7.0, 3.0, -1.0 },
        { "fmod", 7.0, -3.0, 1.0 },
        { "gamma", 5.0, 0, 24.0 },
        { "gamma", -0.5, 0, std::tgamma (-0.5) },
        { "hypot", 3.0, 4.0, 5.0 },
        { "int", -2.7, 0, -2.0 },
        { "int", 2.7, 0, 2.0 },
        { "trunc", -2.7, 0, -2.0 },
        { "lgamma", -0.5, 0, std::log (std::fabs (std::tgamma (-0.5))) },
        { "log10", 1000.0, 0, 3.0 },
        { "log1p", 1e-10, 0, std::log1p (1e-10) },
        { "log2", 8.0, 0, 3.0 },
        { "pow", 2.0, 3.0, 8.0 },
        { "pow", 9.0, 0.5, 3.0 },
        { "remainder", 5.0, 3.0, -1.0 },
        { "remainder", 7.0, 2.0, -1.0 },
        { "remainder", 5.0, 2.0, 1.0 },
        { "round", 0.5, 0, 0.0 },
        { "round", 1.5, 0, 2.0 },
        { "round", 2.5, 0, 2.0 },
        { "round", -2.5, 0, -2.0 },
        { "round", 2.6, 0, 3.0 },
        { "sin", 1.0, 0, std::sin (1.0) },
        { "sinh", 1.0, 0, std::sinh (1.0) },
        { "sqrt", 2.25, 0, 1.5 },
        { "tan", 1.0, 0, std::tan (1.0) },
        { "tanh", 1.0, 0, std::tanh (1.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + "(" + std::to_string (c.x) + ", " + std::to_string (c.y) + ")");
        const double actual = callBuiltin (c.name, c.x, c.y);
        EXPECT_DOUBLE_EQ (actual, c.expected);
        // Signs are compared as well, since EXPECT_DOUBLE_EQ takes -0 and +0 as equal; this is
        // what tells fabs(-0.0) = +0 and copysign(3, -0.0) = -3 apart.
        EXPECT_EQ (std::signbit (actual), std::signbit (c.expected));
    }
}

// Domain errors are not caught. sqrt(-1) and acos(2) give NaN, log(0) gives an infinity and
// exp(1000) overflows to infinity. The two-argument log of 1 in base 1 is 0/0, which is NaN.
TEST (BuiltinTable, DomainErrorsGiveNonFiniteValues)
{
    EXPECT_TRUE (std::isnan (callBuiltin ("sqrt", -1.0)));
    EXPECT_TRUE (std::isinf (callBuiltin ("log", 0.0)));
    EXPECT_TRUE (std::isnan (callBuiltin ("acos", 2.0)));
    EXPECT_TRUE (std::isnan (builtins[(size_t) builtinRow ("log", 2)].function (1.0, 1.0, 0.0)));
    EXPECT_TRUE (std::isinf (callBuiltin ("exp", 1000.0)));
}

// The bounds may come in either order: (5, 3, 1) clamps to 3 as (5, 1, 3) does, and (-2, 3, 1)
// clamps to 1. Both the function and its table row are checked, so the row must be wired to
// builtinClamp.
TEST (OwnBuiltins, ClampAcceptsBoundsInEitherOrder)
{
    struct ClampCase { double x, low, high, expected; };
    const ClampCase cases[] {
        { 5, 1, 3, 3 }, { 5, 3, 1, 3 }, { -2, 3, 1, 1 }, { -2, 1, 3, 1 }, { 2, 1, 3, 2 }, { 2, 3, 1, 2 },
        { 2, 2, 2, 2 }, { 7, 2, 2, 2 }, { 1, 1, 3, 1 }, { 3, 1, 3, 3 }, { -0.5, -1, 0, -0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.x) + " in " + std::to_string (c.low) + ", " + std::to_string (c.high));
        EXPECT_EQ (builtinClamp (c.x, c.low, c.high), c.expected);
        EXPECT_EQ (callBuiltin ("clamp", c.x, c.low, c.high), c.expected);
    }
}

TEST (OwnBuiltins, DegreesAndRadiansMultiplyFirst)
{
    // At these values dividing first (or multiplying by a folded factor) rounds differently.
    EXPECT_EQ (builtinDegrees (0.1), 5.729577951308232);
    EXPECT_EQ (builtinDegrees (0.2), 11.459155902616464);
    EXPECT_EQ (builtinRadians (1.5), 0.02617993877991494);
    EXPECT_EQ (builtinRadians (2.7), 0.047123889803846894);

    // The round trip at pi is exact both ways: degrees(pi) is exactly 180.0, and radians(180) is
    // the same double as pi.
    EXPECT_EQ (builtinDegrees (pi), 180.0);
    EXPECT_EQ (builtinRadians (180.0), pi);
    EXPECT_EQ (callBuiltin ("degrees", 0.1), builtinDegrees (0.1));
    EXPECT_EQ (callBuiltin ("radians", 1.5), builtinRadians (1.5));
}

// t is not limited to [0, 1]. t = 1.5 on 0..10 gives 15, t = -1 on 1..3 gives -1 and t = 0.25 on
// 2..4 gives 2.5.
TEST (OwnBuiltins, LerpExtrapolates)
{
    EXPECT_EQ (builtinLerp (0, 10, 1.5), 15.0);
    EXPECT_EQ (builtinLerp (2, 4, 0), 2.0);
    EXPECT_EQ (builtinLerp (2, 4, 1), 4.0);
    EXPECT_EQ (builtinLerp (2, 4, 0.25), 2.5);
    EXPECT_EQ (builtinLerp (1, 3, -1), -1.0);
    EXPECT_EQ (callBuiltin ("lerp", 0, 10, 1.5), 15.0);
}

// The comparison with log(8)/log(2) is exact, so the row must compute that quotient. Base 1
// divides by log(1) = 0, giving NaN for x = 1 and a non-finite value for x = 2.
TEST (OwnBuiltins, LogBaseDividesNaturalLogarithms)
{
    EXPECT_NEAR (builtinLogBase (8, 2), 3.0, 1e-15);
    EXPECT_EQ (builtinLogBase (8, 2), std::log (8.0) / std::log (2.0));
    EXPECT_NEAR (builtinLogBase (100, 10), 2.0, 1e-15);
    EXPECT_NEAR (builtinLogBase (0.25, 2), -2.0, 1e-15);
    EXPECT_TRUE (std::isnan (builtinLogBase (1, 1)));
    EXPECT_FALSE (std::isfinite (builtinLogBase (2, 1)));
}

// Ties keep the first argument: max(-0.0, 0.0) is -0.0 and max(0.0, -0.0) is +0.0, and min does
// the same. Because == takes the two zeros as equal, only signbit tells them apart.
TEST (OwnBuiltins, MaxAndMinKeepTheFirstOnEqualArguments)
{
    EXPECT_EQ (builtinMax (1, 2), 2.0);
    EXPECT_EQ (builtinMax (2, 1), 2.0);
    EXPECT_EQ (builtinMin (1, 2), 1.0);
    EXPECT_EQ (builtinMin (2, 1), 1.0);
    EXPECT_EQ (builtinMax (-3, -4), -3.0);
    EXPECT_EQ (builtinMin (-3, -4), -4.0);

    EXPECT_TRUE (std::signbit (builtinMax (-0.0, 0.0)));
    EXPECT_FALSE (std::signbit (builtinMax (0.0, -0.0)));
    EXPECT_TRUE (std::signbit (builtinMin (-0.0, 0.0)));
    EXPECT_FALSE (std::signbit (builtinMin (0.0, -0.0)));

    EXPECT_EQ (callBuiltin ("max", 1, 2), 2.0);
    EXPECT_EQ (callBuiltin ("min", 1, 2), 1.0);
}

// float is the identity on doubles, the sign of zero included.
TEST (OwnBuiltins, FloatReturnsItsArgument)
{
    for (const double x : { -2.5, 0.0, 1e300, 3.0 })
        EXPECT_EQ (builtinFloat (x), x);

    EXPECT_TRUE (std::signbit (builtinFloat (-0.0)));
    EXPECT_EQ (callBuiltin ("float", 7.25), 7.25);
}

// The introduction is rebuilt from the published lines: a term, then four spaces and the
// description when there is one, then a line feed. The result must match byte for byte and be 541
// bytes long, holding only printable ASCII and line feeds.
TEST (ScriptReference, IntroductionIsExact)
{
    EXPECT_EQ (referenceIntroduction.size(), 541u);

    std::string expected;
    for (const auto& line : test::publishedReferenceIntroduction)
        expected += std::string (line.term) + (line.description != nullptr ? std::string ("    ") + line.description : "") + "\n";

    EXPECT_EQ (std::string (referenceIntroduction), expected);

    for (const char c : referenceIntroduction)
        EXPECT_TRUE (c == '\n' || (c >= ' ' && c < 127)) << (int) c;
}

// After the introduction, each row takes one line in table order, with signature and help joined
// by four spaces. The spot checks pin the first and last lines and put log's one-argument line
// just before its two-argument line.
TEST (ScriptReference, ListsEveryRowAfterTheIntroduction)
{
    const std::string text = scriptReferenceText();
    ASSERT_EQ (text.compare (0, referenceIntroduction.size(), referenceIntroduction), 0);

    const auto lines = splitLines (text.substr (referenceIntroduction.size()));
    ASSERT_EQ (lines.size(), (size_t) builtinCount);

    for (int row = 0; row < builtinCount; ++row)
        EXPECT_EQ (lines[(size_t) row], std::string (test::publishedBuiltins[row].signature) + "    " + test::publishedBuiltins[row].help);

    EXPECT_EQ (lines.front(), "abs(x)    Returns the absolute value of x.");
    EXPECT_EQ (lines[29], "log(x, base)    Returns the logarithm of x in the given base.");
    EXPECT_EQ (lines[28], "log(x)    Returns the natural logarithm of x.");
    EXPECT_EQ (lines.back(), "trunc(x)    Drops the fractional part of x.");

    EXPECT_EQ (scriptReferenceText(), text) << "built the same way on every call";
}

} // namespace partiva
