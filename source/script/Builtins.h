#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace partiva
{

// Every builtin takes three doubles; arguments beyond its arity are 0.0 and ignored.
using BuiltinFunction = double (*) (double, double, double);

struct Builtin
{
    const char* name;
    std::int32_t arity;         // 1 to 3
    BuiltinFunction function;
    const char* signature;      // the call as the Reference page shows it
    const char* help;           // its one-line description there
};

constexpr int builtinCount = 45;

// The callable maths functions, alphabetical by name; the row number is the operand of
// callBuiltin. "log" has a one- and a two-argument row, in that order.
extern const std::array<Builtin, builtinCount> builtins;

// The opening of the help window's Reference page (541 characters).
extern const std::string_view referenceIntroduction;

// The Reference page: the introduction, then one line per builtin.
std::string scriptReferenceText();

// The builtins that the C library lacks.
double builtinClamp (double x, double low, double high) noexcept;   // bounds in either order
double builtinDegrees (double x) noexcept;
double builtinRadians (double x) noexcept;
double builtinFloat (double x) noexcept;
double builtinLerp (double a, double b, double t) noexcept;         // t is not limited
double builtinLogBase (double x, double base) noexcept;
double builtinMax (double a, double b) noexcept;                    // equal arguments give a
double builtinMin (double a, double b) noexcept;

} // namespace partiva
