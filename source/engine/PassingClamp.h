#pragma once

namespace partiva
{

// Limits x to low..high, written out so that a NaN passes through the same way everywhere.
constexpr float clampTo (float x, float low, float high) noexcept
{
    return x < low ? low : (x > high ? high : x);
}

} // namespace partiva
