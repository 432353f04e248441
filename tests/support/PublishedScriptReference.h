#pragma once

// The script reference as it is published, written out here rather than read from the code's
// tables: the script tests check the table of builtins and the reference text against it, the
// editor tests the help window's Reference page.

namespace partiva::test
{

// A line of the reference: a term and its description, or a heading or an empty line alone.
// The reference text puts four spaces between the two, the help page shows two.
struct PublishedReferenceLine
{
    const char* term;
    const char* description = nullptr;
};

// The lines before the builtins.
inline constexpr PublishedReferenceLine publishedReferenceIntroduction[] {
    { "CONSTANTS" },
    { "" },
    { "pi", "The ratio of a circle's circumference to its diameter." },
    { "tau", "One full turn in radians, equal to 2 * pi." },
    { "e", "The base of the natural logarithm." },
    { "True", "A true condition, represented by 1." },
    { "False", "A false condition, represented by 0." },
    { "" },
    { "RANDOMNESS" },
    { "" },
    { "seed(integer)", "Sets a patch's random seed when used before its function definitions." },
    { "rand()", "Returns a repeatable random value between 0 and 1 for the current layer and call site." },
    { "rand(low, high)", "Scales that repeatable random value to the given range." },
    { "" },
    { "MATH FUNCTIONS" },
    { "" },
};

// A row of the builtins' table: the reference's line for it is its signature and its help.
struct PublishedBuiltin
{
    const char* name;
    int arity;
    const char* signature;
    const char* help;
};

// The rows in table order; the row number is what the compiler stores.
inline constexpr PublishedBuiltin publishedBuiltins[] {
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

} // namespace partiva::test
