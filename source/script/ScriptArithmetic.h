#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace partiva
{

// The few operations of the script's bytecode that are more than one C++ operator, shared by
// every way of running it, so that all of them give the same bits.

constexpr double failedEvaluation = std::numeric_limits<double>::quiet_NaN();

inline bool isFiniteValue (double x) noexcept
{
    return std::fabs (x) <= std::numeric_limits<double>::max(); // false for NaN too
}

// The repeatable value of rand for one seed, call site and layer, in [0, 1).
inline double randomUnit (std::uint32_t seed, std::uint32_t instructionIndex, std::uint32_t layer) noexcept
{
    std::uint32_t h = seed ^ (instructionIndex * 0x85ebca6bu) ^ (layer * 0x9e3779b9u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return static_cast<double> (h) * (1.0 / 4294967296.0);
}

// The remainder with the sign of the divisor; a zero remainder keeps fmod's sign.
inline double floorModulo (double a, double b) noexcept
{
    double r = std::fmod (a, b);

    if (r != 0.0 && std::signbit (r) != std::signbit (b))
        r += b;

    return r;
}

// Non-finite values are tracked by OR-ing the bits of x - x, which are those of a zero for a
// finite x and of a NaN otherwise, into one integer. The chain through the accumulator costs
// one integer OR per value instead of a floating-point add, and survives builtin calls in a
// callee-saved register. The sign bit is ignored at the end, since x - x may be -0.
inline std::uint64_t nonFiniteBits (double x) noexcept
{
    const double difference = x - x;
    std::uint64_t bits;
    std::memcpy (&bits, &difference, sizeof (bits));
    return bits;
}

inline bool allFinite (std::uint64_t accumulated) noexcept
{
    return (accumulated & 0x7fffffffffffffffull) == 0;
}

} // namespace partiva
