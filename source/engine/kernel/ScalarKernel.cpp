#include "LayerKernel.h"

#include <cmath>
#include <cstdint>

namespace partiva::kernel
{

namespace
{
// One lane: the kernel then performs the scalar description's own branches.
struct ScalarLane
{
    using F = float;
    using I = std::int32_t;
    using M = bool;

    static F load (const float* p) noexcept { return *p; }
    static void store (float* p, F v) noexcept { *p = v; }
    static I loadInt (const std::int32_t* p) noexcept { return *p; }
    static void storeInt (std::int32_t* p, I v) noexcept { *p = v; }
    static F set (float v) noexcept { return v; }
    static I setInt (int v) noexcept { return v; }
    static F zero() noexcept { return 0.0f; }

    static F add (F a, F b) noexcept { return a + b; }
    static F sub (F a, F b) noexcept { return a - b; }
    static F mul (F a, F b) noexcept { return a * b; }
    static F floor (F a) noexcept { return std::floor (a); }

    // Truncation toward zero; values outside the int range give INT_MIN, as the vector
    // conversion does, instead of undefined behaviour.
    static I truncate (F a) noexcept
    {
        if (! (a > -2147483648.0f && a < 2147483648.0f))
            return INT32_MIN;

        return static_cast<I> (a);
    }

    static F toFloat (I a) noexcept { return static_cast<float> (a); }
    static I addInt (I a, I b) noexcept { return (I) ((std::uint32_t) a + (std::uint32_t) b); }
    static I andInt (I a, I b) noexcept { return a & b; }
    static I shiftLeft8 (I a) noexcept { return (I) ((std::uint32_t) a << 8); }
    static I clampInt (I a, int low, int high) noexcept { return a < low ? low : (a > high ? high : a); }

    static M less (F a, F b) noexcept { return a < b; }
    static M greater (F a, F b) noexcept { return a > b; }
    static M greaterEqual (F a, F b) noexcept { return a >= b; }
    static M notEqual (F a, F b) noexcept { return a != b; }
    static M equalInt (I a, I b) noexcept { return a == b; }
    static M andMask (M a, M b) noexcept { return a && b; }
    static M orMask (M a, M b) noexcept { return a || b; }
    static M notMask (M a) noexcept { return ! a; }
    static M firstLanes (int count) noexcept { return count > 0; }
    static bool any (M m) noexcept { return m; }
    static bool all (M m) noexcept { return m; }

    static F select (M m, F a, F b) noexcept { return m ? a : b; }
    static I selectInt (M m, I a, I b) noexcept { return m ? a : b; }

    static F gather (const float* base, I index) noexcept { return base[index]; }

    static void readWaveforms (const LayerRun& run, I base, I nextBase, I index0, I index1, F t, M blendNext,
                               F fraction, M readA, M readB, F& a, F& b) noexcept
    {
        gatherWaveforms<ScalarLane> (run, base, nextBase, index0, index1, t, blendNext, fraction, readA, readB, a, b);
    }
};

void renderScalarGroup (const LayerRun& run) noexcept
{
    renderLayerGroupWith<ScalarLane> (run);
}
} // namespace

Kernel scalarKernel() noexcept
{
    return { renderScalarGroup, sumProductsInOrder, 1, "scalar" };
}

} // namespace partiva::kernel
