#pragma once

// The AVX2 kernel's vector type. Include only after switching the target to
// an instruction set that contains AVX2 (see Avx2Kernel.cpp); everything here has
// internal linkage, so each including translation unit compiles its own copy.

#include "LayerKernel.h"

#include <immintrin.h>

namespace partiva::kernel
{
namespace
{
// Eight layers per vector. Plain IEEE add, sub, mul, compare, floor and conversions only
// (no fused multiply-add, no approximations), so every lane rounds as the scalar code does.
struct Avx2Lanes
{
    static constexpr int width = 8;
    static constexpr int rowLayers = 8;   // the layers addLayersOfRows adds

    using F = __m256;
    using I = __m256i;
    using M = __m256;

    static F load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    static void store (float* p, F v) noexcept { _mm256_storeu_ps (p, v); }
    static I loadInt (const std::int32_t* p) noexcept { return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p)); }
    static void storeInt (std::int32_t* p, I v) noexcept { _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), v); }
    static F set (float v) noexcept { return _mm256_set1_ps (v); }
    static I setInt (int v) noexcept { return _mm256_set1_epi32 (v); }
    static F zero() noexcept { return _mm256_setzero_ps(); }

    static F add (F a, F b) noexcept { return _mm256_add_ps (a, b); }
    static F sub (F a, F b) noexcept { return _mm256_sub_ps (a, b); }
    static F mul (F a, F b) noexcept { return _mm256_mul_ps (a, b); }
    static F floor (F a) noexcept { return _mm256_round_ps (a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static I truncate (F a) noexcept { return _mm256_cvttps_epi32 (a); }
    static F toFloat (I a) noexcept { return _mm256_cvtepi32_ps (a); }

    static I addInt (I a, I b) noexcept { return _mm256_add_epi32 (a, b); }
    static I andInt (I a, I b) noexcept { return _mm256_and_si256 (a, b); }
    static I shiftLeft (I a, int bits) noexcept { return _mm256_slli_epi32 (a, bits); }
    static I clampInt (I a, int low, int high) noexcept
    {
        return _mm256_min_epi32 (_mm256_max_epi32 (a, _mm256_set1_epi32 (low)), _mm256_set1_epi32 (high));
    }

    static M less (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    static M greater (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    static M greaterEqual (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OQ); }
    static M notEqual (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_NEQ_UQ); }
    static M equalInt (I a, I b) noexcept { return _mm256_castsi256_ps (_mm256_cmpeq_epi32 (a, b)); }
    static M andMask (M a, M b) noexcept { return _mm256_and_ps (a, b); }
    static M orMask (M a, M b) noexcept { return _mm256_or_ps (a, b); }
    static M notMask (M a) noexcept { return _mm256_xor_ps (a, _mm256_castsi256_ps (_mm256_set1_epi32 (-1))); }
    static M firstLanes (int count) noexcept
    {
        return _mm256_castsi256_ps (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (count), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7)));
    }
    static bool any (M m) noexcept { return _mm256_movemask_ps (m) != 0; }
    static bool all (M m) noexcept { return _mm256_movemask_ps (m) == 0xff; }

    static F select (M m, F a, F b) noexcept { return _mm256_blendv_ps (b, a, m); }
    static I selectInt (M m, I a, I b) noexcept
    {
        return _mm256_castps_si256 (_mm256_blendv_ps (_mm256_castsi256_ps (b), _mm256_castsi256_ps (a), m));
    }

    // Each lane loads its two interleaved entries (tables k and k + 1) into one row, and a
    // transpose turns the eight rows into the eight operands: much cheaper than gathers.
    [[gnu::always_inline]] static void readWaveforms (const float* interleaved, I entry, F t, M blendNext, F fraction,
                                                      M readA, M readB, F& a, F& b) noexcept
    {
        // Unsigned, so that the offsets widen to addresses without sign extension. Unaligned
        // stores: 64-bit Windows does not keep the stack 32-byte aligned.
        std::uint32_t here[8];
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (here), entry);
        const float* e = interleaved;
        const float* f = interleaved + InterleavedTables::tableStride;

        // Operand f of every lane: A_k[i], A_k[i+1], B_k[i], B_k[i+1], then those of table k + 1.
        F a0, a1, b0, b1, a2, a3, b2, b3;

        if (! any (blendNext))
        {
            // Table k's entries alone, lanes r and r + 4 sharing a row: after the transposes
            // within each half the operands are in lane order.
            auto pair = [e, &here] (int r) noexcept { return _mm256_loadu2_m128 (e + here[r + 4], e + here[r]); };
            transposeHalves (pair (0), pair (1), pair (2), pair (3), a0, a1, b0, b1);
            lookUpWaveformsInTable<Avx2Lanes> (a0, a1, b0, b1, t, readA, readB, a, b);
            return;
        }

        auto row = [e, f, &here] (int r) noexcept { return _mm256_loadu2_m128 (f + here[r], e + here[r]); };
        transpose (row (0), row (1), row (2), row (3), row (4), row (5), row (6), row (7), a0, a1, b0, b1, a2, a3, b2, b3);
        lookUpWaveforms<Avx2Lanes> (a0, a1, b0, b1, a2, a3, b2, b3, t, blendNext, fraction, readA, readB, a, b);
    }

    // A 4 x 4 transpose within each half: each half of s_f holds element f of that half of r0,
    // r1, r2 and r3, in that order.
    static void transposeHalves (F r0, F r1, F r2, F r3, F& s0, F& s1, F& s2, F& s3) noexcept
    {
        const __m256 t0 = _mm256_unpacklo_ps (r0, r1);
        const __m256 t1 = _mm256_unpackhi_ps (r0, r1);
        const __m256 t2 = _mm256_unpacklo_ps (r2, r3);
        const __m256 t3 = _mm256_unpackhi_ps (r2, r3);

        s0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
        s1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        s2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
        s3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    }

    // An 8 x 8 transpose: c_f holds element f of r0 to r7. After the transposes within halves,
    // s_f holds element f of rows 0 to 3 in its low half and element f + 4 in its high half,
    // u_f the same of rows 4 to 7; the permutes then join the halves.
    static void transpose (F r0, F r1, F r2, F r3, F r4, F r5, F r6, F r7,
                           F& c0, F& c1, F& c2, F& c3, F& c4, F& c5, F& c6, F& c7) noexcept
    {
        F s0, s1, s2, s3, u0, u1, u2, u3;
        transposeHalves (r0, r1, r2, r3, s0, s1, s2, s3);
        transposeHalves (r4, r5, r6, r7, u0, u1, u2, u3);

        c0 = _mm256_permute2f128_ps (s0, u0, 0x20);
        c1 = _mm256_permute2f128_ps (s1, u1, 0x20);
        c2 = _mm256_permute2f128_ps (s2, u2, 0x20);
        c3 = _mm256_permute2f128_ps (s3, u3, 0x20);
        c4 = _mm256_permute2f128_ps (s0, u0, 0x31);
        c5 = _mm256_permute2f128_ps (s1, u1, 0x31);
        c6 = _mm256_permute2f128_ps (s2, u2, 0x31);
        c7 = _mm256_permute2f128_ps (s3, u3, 0x31);
    }

    // Adds the eight layers of rows (one row per sample) to the eight samples' sums, layer by layer.
    static F addLayersOfRows (F sum, const float* rows) noexcept
    {
        F c0, c1, c2, c3, c4, c5, c6, c7;
        transpose (load (rows), load (rows + maxLayers), load (rows + 2 * maxLayers), load (rows + 3 * maxLayers),
                   load (rows + 4 * maxLayers), load (rows + 5 * maxLayers), load (rows + 6 * maxLayers),
                   load (rows + 7 * maxLayers), c0, c1, c2, c3, c4, c5, c6, c7);

        sum = add (sum, c0);
        sum = add (sum, c1);
        sum = add (sum, c2);
        sum = add (sum, c3);
        sum = add (sum, c4);
        sum = add (sum, c5);
        sum = add (sum, c6);
        sum = add (sum, c7);
        return sum;
    }
};

} // namespace
} // namespace partiva::kernel

