/*
 * Provides the maths functions that scripts can call, as a fixed table of name, arity, function
 * pointer and help text. Each C library function and each of the library's own builtins gets a
 * small wrapper so that every row has the same three-double signature. Arguments past a row's
 * arity reach the wrapper but go unused. The builtin functions defined here keep their arguments
 * in a fixed order, so that equal or NaN inputs give a predictable result.
 */
#include "Builtins.h"

#include <cmath>

namespace partiva
{

namespace
{
// The double nearest pi, used by degrees and radians for the conversion factor.
constexpr double pi = 3.141592653589793;

// The C library rows: each wrapper passes the first one or two arguments on.
double callFabs (double x, double, double) noexcept        { return std::fabs (x); }
double callAcos (double x, double, double) noexcept        { return std::acos (x); }
double callAcosh (double x, double, double) noexcept       { return std::acosh (x); }
double callAsin (double x, double, double) noexcept        { return std::asin (x); }
double callAsinh (double x, double, double) noexcept       { return std::asinh (x); }
double callAtan (double x, double, double) noexcept        { return std::atan (x); }
// The first argument is y, matching the "atan2(y, x)" row, so atan2(1, 0) is pi/2.
double callAtan2 (double y, double x, double) noexcept     { return std::atan2 (y, x); }
double callAtanh (double x, double, double) noexcept       { return std::atanh (x); }
double callCeil (double x, double, double) noexcept        { return std::ceil (x); }
double callCopysign (double x, double y, double) noexcept  { return std::copysign (x, y); }
double callCos (double x, double, double) noexcept         { return std::cos (x); }
double callCosh (double x, double, double) noexcept        { return std::cosh (x); }
double callErf (double x, double, double) noexcept         { return std::erf (x); }
double callErfc (double x, double, double) noexcept        { return std::erfc (x); }
double callExp (double x, double, double) noexcept         { return std::exp (x); }
double callExp2 (double x, double, double) noexcept        { return std::exp2 (x); }
double callExpm1 (double x, double, double) noexcept       { return std::expm1 (x); }
double callFloor (double x, double, double) noexcept       { return std::floor (x); }
// The result has the sign of x: fmod(7, 3) is 1 and fmod(-7, 3) is -1.
double callFmod (double x, double y, double) noexcept      { return std::fmod (x, y); }
// Backs the "gamma" row, so gamma(5) is 24.
double callTgamma (double x, double, double) noexcept      { return std::tgamma (x); }
double callHypot (double x, double y, double) noexcept     { return std::hypot (x, y); }
double callTrunc (double x, double, double) noexcept       { return std::trunc (x); }
double callLgamma (double x, double, double) noexcept      { return std::lgamma (x); }
double callLog (double x, double, double) noexcept         { return std::log (x); }
double callLog10 (double x, double, double) noexcept       { return std::log10 (x); }
double callLog1p (double x, double, double) noexcept       { return std::log1p (x); }
double callLog2 (double x, double, double) noexcept        { return std::log2 (x); }
double callPow (double x, double y, double) noexcept       { return std::pow (x, y); }
// Uses the nearest multiple of y, so the result can be negative for positive inputs. remainder(5,
// 3) is 5 - 2*3 = -1, where fmod gives 2.
double callRemainder (double x, double y, double) noexcept { return std::remainder (x, y); }
// Backs the "round" row. Under the default rounding mode nearbyint sends halves to the even
// neighbour, so round(2.5) is 2 and round(3.5) is 4, unlike std::round.
double callNearbyint (double x, double, double) noexcept   { return std::nearbyint (x); }
double callSin (double x, double, double) noexcept         { return std::sin (x); }
double callSinh (double x, double, double) noexcept        { return std::sinh (x); }
double callSqrt (double x, double, double) noexcept        { return std::sqrt (x); }
double callTan (double x, double, double) noexcept         { return std::tan (x); }
double callTanh (double x, double, double) noexcept        { return std::tanh (x); }

// The rows of this library's own functions.
double callClamp (double x, double low, double high) noexcept { return builtinClamp (x, low, high); }
double callDegrees (double x, double, double) noexcept        { return builtinDegrees (x); }
double callFloat (double x, double, double) noexcept          { return builtinFloat (x); }
double callLerp (double a, double b, double t) noexcept       { return builtinLerp (a, b, t); }
double callLogBase (double x, double base, double) noexcept   { return builtinLogBase (x, base); }
double callMax (double a, double b, double) noexcept          { return builtinMax (a, b); }
double callMin (double a, double b, double) noexcept          { return builtinMin (a, b); }
double callRadians (double x, double, double) noexcept        { return builtinRadians (x); }
} // namespace

// Sorts the bounds first, so clamp(5, 3, 1) uses 1 to 3 and gives 3. A NaN x fails both tests and
// comes back as NaN.
double builtinClamp (double x, double low, double high) noexcept
{
    const double lower = high < low ? high : low;
    const double upper = high > low ? high : low;

    if (x > upper)
        return upper;

    if (x < lower)
        return lower;

    return x;
}

// The product is taken before the division by pi.
double builtinDegrees (double x) noexcept            { return (x * 180.0) / pi; }
double builtinRadians (double x) noexcept            { return (x * pi) / 180.0; }
double builtinFloat (double x) noexcept              { return x; }
// t is used as given, so lerp(0, 10, 1.5) extrapolates to 15.
double builtinLerp (double a, double b, double t) noexcept { return a + (b - a) * t; }
// The quotient of natural logarithms: log(8, 2) is log 8 / log 2, about 3. A base of 1 divides by
// zero and gives an infinity or NaN.
double builtinLogBase (double x, double base) noexcept     { return std::log (x) / std::log (base); }
// Only a strictly larger b wins. So max(1, NaN) is 1 while max(NaN, 1) is NaN, and equal arguments
// give a.
double builtinMax (double a, double b) noexcept      { return b > a ? b : a; }
// Mirrors builtinMax: min(1, NaN) is 1, min(NaN, 1) is NaN, and a is kept when the two are equal.
double builtinMin (double a, double b) noexcept      { return b < a ? b : a; }

// Holds exactly builtinCount rows, 45 here. A longer list would not compile, and a shorter one
// would leave trailing rows value-initialised with null name and function. "abs" and "fabs" share
// callFabs, and "int" and "trunc" share callTrunc. Inserting a row shifts the row number of every
// later one.
const std::array<Builtin, builtinCount> builtins { {
    { "abs",       1, callFabs,      "abs(x)",              "Returns the absolute value of x." },
    { "acos",      1, callAcos,      "acos(x)",             "Returns the inverse cosine of x in radians." },
    { "acosh",     1, callAcosh,     "acosh(x)",            "Returns the inverse hyperbolic cosine of x." },
    { "asin",      1, callAsin,      "asin(x)",             "Returns the inverse sine of x in radians." },
    { "asinh",     1, callAsinh,     "asinh(x)",            "Returns the inverse hyperbolic sine of x." },
    { "atan",      1, callAtan,      "atan(x)",             "Returns the inverse tangent of x in radians." },
    { "atan2",     2, callAtan2,     "atan2(y, x)",         "Returns the angle of the point (x, y) in radians." },
    { "atanh",     1, callAtanh,     "atanh(x)",            "Returns the inverse hyperbolic tangent of x." },
    { "ceil",      1, callCeil,      "ceil(x)",             "Rounds x up to the nearest integer." },
    { "clamp",     3, callClamp,     "clamp(x, low, high)", "Limits x to the range between low and high." },
    { "copysign",  2, callCopysign,  "copysign(x, y)",      "Returns the magnitude of x with the sign of y." },
    { "cos",       1, callCos,       "cos(x)",              "Returns the cosine of x radians." },
    { "cosh",      1, callCosh,      "cosh(x)",             "Returns the hyperbolic cosine of x." },
    { "degrees",   1, callDegrees,   "degrees(x)",          "Converts x radians to degrees." },
    { "erf",       1, callErf,       "erf(x)",              "Returns the Gaussian error function of x." },
    { "erfc",      1, callErfc,      "erfc(x)",             "Returns the complementary error function, 1 minus erf(x)." },
    { "exp",       1, callExp,       "exp(x)",              "Returns e raised to the power x." },
    { "exp2",      1, callExp2,      "exp2(x)",             "Returns 2 raised to the power x." },
    { "expm1",     1, callExpm1,     "expm1(x)",            "Returns exp(x) minus 1 accurately near zero." },
    { "fabs",      1, callFabs,      "fabs(x)",             "Returns the absolute value of x." },
    { "float",     1, callFloat,     "float(x)",            "Returns x as a floating-point number, the script's native numeric type." },
    { "floor",     1, callFloor,     "floor(x)",            "Rounds x down to the nearest integer." },
    { "fmod",      2, callFmod,      "fmod(x, y)",          "Returns the floating-point remainder with the sign of x." },
    { "gamma",     1, callTgamma,    "gamma(x)",            "Extends factorial so gamma(n) equals (n - 1)! for positive integers." },
    { "hypot",     2, callHypot,     "hypot(x, y)",         "Returns the distance from the origin to (x, y)." },
    { "int",       1, callTrunc,     "int(x)",              "Removes the fractional part of x, rounding toward zero." },
    { "lerp",      3, callLerp,      "lerp(a, b, t)",       "Interpolates from a at t = 0 to b at t = 1." },
    { "lgamma",    1, callLgamma,    "lgamma(x)",           "Returns the natural logarithm of the absolute value of gamma(x)." },
    { "log",       1, callLog,       "log(x)",              "Returns the natural logarithm of x." },
    { "log",       2, callLogBase,   "log(x, base)",        "Returns the logarithm of x in the given base." },
    { "log10",     1, callLog10,     "log10(x)",            "Returns the base-10 logarithm of x." },
    { "log1p",     1, callLog1p,     "log1p(x)",            "Returns log(1 + x) accurately near zero." },
    { "log2",      1, callLog2,      "log2(x)",             "Returns the base-2 logarithm of x." },
    { "max",       2, callMax,       "max(a, b)",           "Returns the larger of a and b." },
    { "min",       2, callMin,       "min(a, b)",           "Returns the smaller of a and b." },
    { "pow",       2, callPow,       "pow(x, y)",           "Returns x raised to the power y." },
    { "radians",   1, callRadians,   "radians(x)",          "Converts x degrees to radians." },
    { "remainder", 2, callRemainder, "remainder(x, y)",     "Returns x minus the nearest integer multiple of y." },
    { "round",     1, callNearbyint, "round(x)",            "Rounds x to the nearest integer." },
    { "sin",       1, callSin,       "sin(x)",              "Returns the sine of x radians." },
    { "sinh",      1, callSinh,      "sinh(x)",             "Returns the hyperbolic sine of x." },
    { "sqrt",      1, callSqrt,      "sqrt(x)",             "Returns the non-negative square root of x." },
    { "tan",       1, callTan,       "tan(x)",              "Returns the tangent of x radians." },
    { "tanh",      1, callTanh,      "tanh(x)",             "Returns the hyperbolic tangent of x." },
    { "trunc",     1, callTrunc,     "trunc(x)",            "Drops the fractional part of x." },
} };

} // namespace partiva
