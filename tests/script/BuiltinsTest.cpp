#include "BytecodeBuilders.h"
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
const double pi = std::acos (-1.0);

struct ExpectedRow
{
    const char* name;
    int arity;
    const char* signature;
    const char* help;
};

// The published rows, in table order; the row number is what the compiler stores.
const ExpectedRow expectedRows[] {
    { "abs", 1, "abs(x)", "Returns the absolute value of x." },
    { "acos", 1, "acos(x)", "Returns the inverse cosine of x in radians." },
    { "acosh", 1, "acosh(x)", "Returns the inverse hyperbolic cosine of x." },
    { "asin", 1, "asin(x)", "Returns the inverse sine of x in radians." },
    { "asinh", 1, "asinh(x)", "Returns the inverse hyperbolic sine of x." },
    { "atan", 1, "atan(x)", "Returns the inverse tangent of x in radians." },
    { "atan2", 2, "atan2(y, x)", "Returns the angle of the point (x, y) in radians." },
    { "atanh", 1, "atanh(x)", "Returns the inverse hyperbolic tangent of x." },
    { "ceil", 1, "ceil(x)", "Rounds x up to the nearest integer." },
    { "clamp", 3, "clamp(x, low, high)", "Limits x to the range between low and high." },
    { "copysign", 2, "copysign(x, y)", "Returns the magnitude of x with the sign of y." },
    { "cos", 1, "cos(x)", "Returns the cosine of x radians." },
    { "cosh", 1, "cosh(x)", "Returns the hyperbolic cosine of x." },
    { "degrees", 1, "degrees(x)", "Converts x radians to degrees." },
    { "erf", 1, "erf(x)", "Returns the Gaussian error function of x." },
    { "erfc", 1, "erfc(x)", "Returns the complementary error function, 1 minus erf(x)." },
    { "exp", 1, "exp(x)", "Returns e raised to the power x." },
    { "exp2", 1, "exp2(x)", "Returns 2 raised to the power x." },
    { "expm1", 1, "expm1(x)", "Returns exp(x) minus 1 accurately near zero." },
    { "fabs", 1, "fabs(x)", "Returns the absolute value of x." },
    { "float", 1, "float(x)", "Returns x as a floating-point number, the script's native numeric type." },
    { "floor", 1, "floor(x)", "Rounds x down to the nearest integer." },
    { "fmod", 2, "fmod(x, y)", "Returns the floating-point remainder with the sign of x." },
    { "gamma", 1, "gamma(x)", "Extends factorial so gamma(n) equals (n - 1)! for positive integers." },
    { "hypot", 2, "hypot(x, y)", "Returns the distance from the origin to (x, y)." },
    { "int", 1, "int(x)", "Removes the fractional part of x, rounding toward zero." },
    { "lerp", 3, "lerp(a, b, t)", "Interpolates from a at t = 0 to b at t = 1." },
    { "lgamma", 1, "lgamma(x)", "Returns the natural logarithm of the absolute value of gamma(x)." },
    { "log", 1, "log(x)", "Returns the natural logarithm of x." },
    { "log", 2, "log(x, base)", "Returns the logarithm of x in the given base." },
    { "log10", 1, "log10(x)", "Returns the base-10 logarithm of x." },
    { "log1p", 1, "log1p(x)", "Returns log(1 + x) accurately near zero." },
    { "log2", 1, "log2(x)", "Returns the base-2 logarithm of x." },
    { "max", 2, "max(a, b)", "Returns the larger of a and b." },
    { "min", 2, "min(a, b)", "Returns the smaller of a and b." },
    { "pow", 2, "pow(x, y)", "Returns x raised to the power y." },
    { "radians", 1, "radians(x)", "Converts x degrees to radians." },
    { "remainder", 2, "remainder(x, y)", "Returns x minus the nearest integer multiple of y." },
    { "round", 1, "round(x)", "Rounds x to the nearest integer." },
    { "sin", 1, "sin(x)", "Returns the sine of x radians." },
    { "sinh", 1, "sinh(x)", "Returns the hyperbolic sine of x." },
    { "sqrt", 1, "sqrt(x)", "Returns the non-negative square root of x." },
    { "tan", 1, "tan(x)", "Returns the tangent of x radians." },
    { "tanh", 1, "tanh(x)", "Returns the hyperbolic tangent of x." },
    { "trunc", 1, "trunc(x)", "Drops the fractional part of x." },
};

const char* const expectedIntroductionLines[] {
    "CONSTANTS",
    "",
    "pi    The ratio of a circle's circumference to its diameter.",
    "tau    One full turn in radians, equal to 2 * pi.",
    "e    The base of the natural logarithm.",
    "True    A true condition, represented by 1.",
    "False    A false condition, represented by 0.",
    "",
    "RANDOMNESS",
    "",
    "seed(integer)    Sets a patch's random seed when used before its function definitions.",
    "rand()    Returns a repeatable random value between 0 and 1 for the current layer and call site.",
    "rand(low, high)    Scales that repeatable random value to the given range.",
    "",
    "MATH FUNCTIONS",
    "",
};

// Calls the first row of that name (for "log", the natural logarithm).
double callBuiltin (const char* name, double x, double y = 0.0, double z = 0.0)
{
    for (const auto& row : builtins)
        if (std::strcmp (row.name, name) == 0)
            return row.function (x, y, z);

    ADD_FAILURE() << "no builtin " << name;
    return 0.0;
}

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

TEST (BuiltinTable, RowsMatchThePublishedTable)
{
    ASSERT_EQ (std::size (expectedRows), (size_t) builtinCount);

    for (int row = 0; row < builtinCount; ++row)
    {
        const auto& actual = builtins[(size_t) row];
        const auto& expected = expectedRows[row];
        SCOPED_TRACE (row);

        EXPECT_STREQ (actual.name, expected.name);
        EXPECT_EQ (actual.arity, expected.arity);
        EXPECT_STREQ (actual.signature, expected.signature);
        EXPECT_STREQ (actual.help, expected.help);
        EXPECT_NE (actual.function, nullptr);
    }
}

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
        EXPECT_EQ (std::signbit (actual), std::signbit (c.expected));
    }
}

TEST (BuiltinTable, DomainErrorsGiveNonFiniteValues)
{
    EXPECT_TRUE (std::isnan (callBuiltin ("sqrt", -1.0)));
    EXPECT_TRUE (std::isinf (callBuiltin ("log", 0.0)));
    EXPECT_TRUE (std::isnan (callBuiltin ("acos", 2.0)));
    EXPECT_TRUE (std::isnan (builtins[(size_t) builtinRow ("log", 2)].function (1.0, 1.0, 0.0)));
    EXPECT_TRUE (std::isinf (callBuiltin ("exp", 1000.0)));
}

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

    EXPECT_EQ (builtinDegrees (pi), 180.0);
    EXPECT_EQ (builtinRadians (180.0), pi);
    EXPECT_EQ (callBuiltin ("degrees", 0.1), builtinDegrees (0.1));
    EXPECT_EQ (callBuiltin ("radians", 1.5), builtinRadians (1.5));
}

TEST (OwnBuiltins, LerpExtrapolates)
{
    EXPECT_EQ (builtinLerp (0, 10, 1.5), 15.0);
    EXPECT_EQ (builtinLerp (2, 4, 0), 2.0);
    EXPECT_EQ (builtinLerp (2, 4, 1), 4.0);
    EXPECT_EQ (builtinLerp (2, 4, 0.25), 2.5);
    EXPECT_EQ (builtinLerp (1, 3, -1), -1.0);
    EXPECT_EQ (callBuiltin ("lerp", 0, 10, 1.5), 15.0);
}

TEST (OwnBuiltins, LogBaseDividesNaturalLogarithms)
{
    EXPECT_NEAR (builtinLogBase (8, 2), 3.0, 1e-15);
    EXPECT_EQ (builtinLogBase (8, 2), std::log (8.0) / std::log (2.0));
    EXPECT_NEAR (builtinLogBase (100, 10), 2.0, 1e-15);
    EXPECT_NEAR (builtinLogBase (0.25, 2), -2.0, 1e-15);
    EXPECT_TRUE (std::isnan (builtinLogBase (1, 1)));
    EXPECT_FALSE (std::isfinite (builtinLogBase (2, 1)));
}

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

TEST (OwnBuiltins, FloatReturnsItsArgument)
{
    for (const double x : { -2.5, 0.0, 1e300, 3.0 })
        EXPECT_EQ (builtinFloat (x), x);

    EXPECT_TRUE (std::signbit (builtinFloat (-0.0)));
    EXPECT_EQ (callBuiltin ("float", 7.25), 7.25);
}

TEST (ScriptReference, IntroductionIsExact)
{
    EXPECT_EQ (referenceIntroduction.size(), 541u);

    std::string expected;
    for (const char* line : expectedIntroductionLines)
        expected += std::string (line) + "\n";

    EXPECT_EQ (std::string (referenceIntroduction), expected);

    for (const char c : referenceIntroduction)
        EXPECT_TRUE (c == '\n' || (c >= ' ' && c < 127)) << (int) c;
}

TEST (ScriptReference, ListsEveryRowAfterTheIntroduction)
{
    const std::string text = scriptReferenceText();
    ASSERT_EQ (text.compare (0, referenceIntroduction.size(), referenceIntroduction), 0);

    const auto lines = splitLines (text.substr (referenceIntroduction.size()));
    ASSERT_EQ (lines.size(), (size_t) builtinCount);

    for (int row = 0; row < builtinCount; ++row)
        EXPECT_EQ (lines[(size_t) row], std::string (expectedRows[row].signature) + "    " + expectedRows[row].help);

    EXPECT_EQ (lines.front(), "abs(x)    Returns the absolute value of x.");
    EXPECT_EQ (lines[29], "log(x, base)    Returns the logarithm of x in the given base.");
    EXPECT_EQ (lines[28], "log(x)    Returns the natural logarithm of x.");
    EXPECT_EQ (lines.back(), "trunc(x)    Drops the fractional part of x.");

    EXPECT_EQ (scriptReferenceText(), text) << "built the same way on every call";
}

} // namespace partiva
