#include "LayerKernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace partiva::kernel
{

namespace
{
// Plain C++ over a few layers at a time. One layer alone would wait on its own phase from sample
// to sample (an add, a floor and a subtraction in a chain); several side by side keep the
// processor busy, and a compiler may put them into the baseline's vector registers. Each lane
// computes what the scalar description computes; selects stand for its branches.
template <int lanes>
struct PortableLanes
{
    static constexpr int width = lanes;

    struct F { float v[lanes]; };
    struct I { std::int32_t v[lanes]; };
    struct M { std::uint32_t v[lanes]; };   // all ones or all zeros, so that selects need no branch

    template <typename Result, typename Operation>
    static Result each (Operation&& operation) noexcept
    {
        Result r;

        for (int k = 0; k < lanes; ++k)
            r.v[k] = operation (k);

        return r;
    }

    static F load (const float* p) noexcept { return each<F> ([p] (int k) { return p[k]; }); }
    static void store (float* p, F a) noexcept { for (int k = 0; k < lanes; ++k) p[k] = a.v[k]; }
    static I loadInt (const std::int32_t* p) noexcept { return each<I> ([p] (int k) { return p[k]; }); }
    static void storeInt (std::int32_t* p, I a) noexcept { for (int k = 0; k < lanes; ++k) p[k] = a.v[k]; }
    static F set (float x) noexcept { return each<F> ([x] (int) { return x; }); }
    static I setInt (int x) noexcept { return each<I> ([x] (int) { return (std::int32_t) x; }); }
    static F zero() noexcept { return set (0.0f); }

    static F add (F a, F b) noexcept { return each<F> ([&] (int k) { return a.v[k] + b.v[k]; }); }
    static F sub (F a, F b) noexcept { return each<F> ([&] (int k) { return a.v[k] - b.v[k]; }); }
    static F mul (F a, F b) noexcept { return each<F> ([&] (int k) { return a.v[k] * b.v[k]; }); }
    static F floor (F a) noexcept { return each<F> ([&] (int k) { return floorOf (a.v[k]); }); }
    static I truncate (F a) noexcept { return each<I> ([&] (int k) { return truncateOf (a.v[k]); }); }
    static F toFloat (I a) noexcept { return each<F> ([&] (int k) { return (float) a.v[k]; }); }

    // floorf without a library call or a branch: below 2^23 the truncation is exact and one
    // below x's truncation where that lies above x; the floor of a number has its sign (floor
    // (-0) is -0). From 2^23 on, and for infinities and NaN, x is its own floor.
    static float floorOf (float x) noexcept
    {
        const bool small = std::fabs (x) < 8388608.0f;
        const float whole = (float) (std::int32_t) (small ? x : 0.0f);
        const float below = std::copysign (whole > x ? whole - 1.0f : whole, x);
        return small ? below : x;
    }

    // Truncation toward zero; values outside the int range give INT_MIN, as the vector
    // conversion does, instead of undefined behaviour.
    static std::int32_t truncateOf (float x) noexcept
    {
        const bool inRange = x > -2147483648.0f && x < 2147483648.0f;
        const std::int32_t whole = (std::int32_t) (inRange ? x : 0.0f);
        return inRange ? whole : INT32_MIN;
    }

    static I addInt (I a, I b) noexcept
    {
        return each<I> ([&] (int k) { return (std::int32_t) ((std::uint32_t) a.v[k] + (std::uint32_t) b.v[k]); });
    }
    static I andInt (I a, I b) noexcept { return each<I> ([&] (int k) { return a.v[k] & b.v[k]; }); }
    static I shiftLeft (I a, int bits) noexcept
    {
        return each<I> ([&] (int k) { return (std::int32_t) ((std::uint32_t) a.v[k] << bits); });
    }
    static I clampInt (I a, int low, int high) noexcept
    {
        return each<I> ([&] (int k) { return a.v[k] < low ? low : (a.v[k] > high ? high : a.v[k]); });
    }

    static std::uint32_t maskOf (bool b) noexcept { return b ? ~0u : 0u; }

    static M less (F a, F b) noexcept { return each<M> ([&] (int k) { return maskOf (a.v[k] < b.v[k]); }); }
    static M greater (F a, F b) noexcept { return each<M> ([&] (int k) { return maskOf (a.v[k] > b.v[k]); }); }
    static M greaterEqual (F a, F b) noexcept { return each<M> ([&] (int k) { return maskOf (a.v[k] >= b.v[k]); }); }
    static M notEqual (F a, F b) noexcept { return each<M> ([&] (int k) { return maskOf (a.v[k] != b.v[k]); }); }
    static M equalInt (I a, I b) noexcept { return each<M> ([&] (int k) { return maskOf (a.v[k] == b.v[k]); }); }
    static M andMask (M a, M b) noexcept { return each<M> ([&] (int k) { return a.v[k] & b.v[k]; }); }
    static M orMask (M a, M b) noexcept { return each<M> ([&] (int k) { return a.v[k] | b.v[k]; }); }
    static M notMask (M a) noexcept { return each<M> ([&] (int k) { return ~a.v[k]; }); }
    static M firstLanes (int count) noexcept { return each<M> ([count] (int k) { return maskOf (k < count); }); }

    static bool any (M m) noexcept
    {
        std::uint32_t r = 0;

        for (int k = 0; k < lanes; ++k)
            r |= m.v[k];

        return r != 0;
    }

    static bool all (M m) noexcept
    {
        std::uint32_t r = ~0u;

        for (int k = 0; k < lanes; ++k)
            r &= m.v[k];

        return r != 0;
    }

    static float bitsSelect (std::uint32_t m, float a, float b) noexcept
    {
        std::uint32_t x, y;
        std::memcpy (&x, &a, sizeof (x));
        std::memcpy (&y, &b, sizeof (y));
        const std::uint32_t r = (x & m) | (y & ~m);
        float result;
        std::memcpy (&result, &r, sizeof (result));
        return result;
    }

    static F select (M m, F a, F b) noexcept { return each<F> ([&] (int k) { return bitsSelect (m.v[k], a.v[k], b.v[k]); }); }
    static I selectInt (M m, I a, I b) noexcept
    {
        return each<I> ([&] (int k) { return (std::int32_t) (((std::uint32_t) a.v[k] & m.v[k]) | ((std::uint32_t) b.v[k] & ~m.v[k])); });
    }

    // Each lane's eight operands from its interleaved entries of tables k and k + 1.
    static void readWaveforms (const float* interleaved, I entry, F t, M blendNext, F fraction, M readA, M readB,
                               F& a, F& b) noexcept
    {
        F operands[8];

        for (int k = 0; k < lanes; ++k)
        {
            const float* here = interleaved + entry.v[k];
            const float* above = here + InterleavedTables::tableStride;

            for (int f = 0; f < 4; ++f)
            {
                operands[f].v[k] = here[f];
                operands[f + 4].v[k] = above[f];
            }
        }

        lookUpWaveforms<PortableLanes> (operands[0], operands[1], operands[2], operands[3], operands[4], operands[5],
                                        operands[6], operands[7], t, blendNext, fraction, readA, readB, a, b);
    }
};

using ScalarLanes = PortableLanes<4>;

void renderScalarLayers (const LayerRun& run) noexcept
{
    const int lanes = renderLayersWith<ScalarLanes> (run);
    sumProductsInOrder (run.productsLeft, run.productsRight, lanes, run.sampleCount, run.sumsLeft, run.sumsRight);
}
} // namespace

Kernel scalarKernel() noexcept
{
    return { renderScalarLayers, ScalarLanes::width, "scalar" };
}

} // namespace partiva::kernel
