#pragma once

#include <cmath>

namespace partiva
{

// Mono output folds both sides down at equal power.
constexpr float monoFoldFactor = 0.70710677f;

// The soft clipper at the engine's output: linear up to 0.8, then a tanh knee that meets it
// with slope 1 and approaches 1.0 for large magnitudes.
inline float softClip (float x) noexcept
{
    constexpr float threshold = 0.8f;
    constexpr float range = 0.2f;
    constexpr float drive = 5.0f;

    const float magnitude = std::fabs (x);

    if (magnitude <= threshold)
        return x;

    return std::copysign (threshold + range * std::tanh ((magnitude - threshold) * drive), x);
}

} // namespace partiva
