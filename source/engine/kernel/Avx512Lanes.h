#pragma once

// The AVX-512 kernel's vector type and its summer. Include only after switching the target to an
// instruction set that contains AVX-512F and AVX-512VL (see Avx512Kernel.cpp); like Avx2Lanes.h
// everything here has internal linkage.

#include "Avx2Lanes.h"

#include <immintrin.h>

namespace partiva::kernel
{
namespace
{
// Makes the compiler take the offsets just stored as unknown, so that it reads them back one
// by one, a load each, instead of extracting them from the vector register with shuffles that
// would compete with the arithmetic for the vector ports.
template <typename Offsets>
inline void rereadFromMemory (Offsets& offsets) noexcept
{
    asm volatile ("" : "+m" (offsets));
}

// Sixteen layers per vector, lane masks in mask registers. The same plain IEEE operations as
// Avx2Lanes (no fused multiply-add, no approximations), so every lane rounds as the scalar code.
struct Avx512Lanes
{
    static constexpr int width = 16;
    static constexpr int rowLayers = 8;   // the layers addLayersOfRows adds

    using F = __m512;
    using I = __m512i;
    using M = __mmask16;

    static F load (const float* p) noexcept { return _mm512_loadu_ps (p); }
    static void store (float* p, F v) noexcept { _mm512_storeu_ps (p, v); }
    static I loadInt (const std::int32_t* p) noexcept { return _mm512_loadu_si512 (p); }
    static void storeInt (std::int32_t* p, I v) noexcept { _mm512_storeu_si512 (p, v); }
    static F set (float v) noexcept { return _mm512_set1_ps (v); }
    static I setInt (int v) noexcept { return _mm512_set1_epi32 (v); }
    static F zero() noexcept { return _mm512_setzero_ps(); }

    static F add (F a, F b) noexcept { return _mm512_add_ps (a, b); }
    static F sub (F a, F b) noexcept { return _mm512_sub_ps (a, b); }
    static F mul (F a, F b) noexcept { return _mm512_mul_ps (a, b); }
    static F floor (F a) noexcept { return _mm512_roundscale_ps (a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static I truncate (F a) noexcept { return _mm512_cvttps_epi32 (a); }
    static F toFloat (I a) noexcept { return _mm512_cvtepi32_ps (a); }

    static I addInt (I a, I b) noexcept { return _mm512_add_epi32 (a, b); }
    static I andInt (I a, I b) noexcept { return _mm512_and_si512 (a, b); }
    static I shiftLeft (I a, int bits) noexcept { return _mm512_slli_epi32 (a, (unsigned) bits); }
    static I clampInt (I a, int low, int high) noexcept
    {
        return _mm512_min_epi32 (_mm512_max_epi32 (a, _mm512_set1_epi32 (low)), _mm512_set1_epi32 (high));
    }

    static M less (F a, F b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_LT_OQ); }
    static M greater (F a, F b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_GT_OQ); }
    static M greaterEqual (F a, F b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_GE_OQ); }
    static M notEqual (F a, F b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_NEQ_UQ); }
    static M equalInt (I a, I b) noexcept { return _mm512_cmpeq_epi32_mask (a, b); }
    static M andMask (M a, M b) noexcept { return _kand_mask16 (a, b); }
    static M orMask (M a, M b) noexcept { return _kor_mask16 (a, b); }
    static M notMask (M a) noexcept { return _knot_mask16 (a); }
    static M firstLanes (int count) noexcept
    {
        return count <= 0 ? M (0) : (count >= width ? M (0xffff) : M ((1u << count) - 1u));
    }
    static bool any (M m) noexcept { return m != 0; }
    static bool all (M m) noexcept { return m == 0xffff; }

    static F select (M m, F a, F b) noexcept { return _mm512_mask_blend_ps (m, b, a); }
    static I selectInt (M m, I a, I b) noexcept { return _mm512_mask_blend_epi32 (m, b, a); }

    // Lane l's interleaved entries go into 128-bit chunk l / 4 of row l % 4, so that a 4 x 4
    // transpose within each chunk leaves operand f of all sixteen lanes in lane order, with no
    // shuffle across chunks. The offsets are stored in two halves and read back one by one: a
    // load from a 64-byte store would wait for the store to complete. Unaligned stores: 64-bit
    // Windows does not align the stack for them.
    [[gnu::always_inline]] static void readWaveforms (const float* interleaved, I entry, F t, M blendNext, F fraction,
                                                      M readA, M readB, F& a, F& b) noexcept
    {
        std::uint32_t here[width];
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (here), _mm512_castsi512_si256 (entry));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (here + 8), _mm512_extracti64x4_epi64 (entry, 1));
        rereadFromMemory (here);

        // Row r of table k's entries and of table k + 1's take the same four offsets.
        const float* e = interleaved;
        const float* f = interleaved + InterleavedTables::tableStride;
        const bool blends = any (blendNext);
        F rows[4], nextRows[4];

        for (int r = 0; r < 4; ++r)
        {
            const std::uint32_t o[4] = { here[r], here[r + 4], here[r + 8], here[r + 12] };
            rows[r] = entriesAt (e, o);

            if (blends)
                nextRows[r] = entriesAt (f, o);
        }

        // Operand f of every lane: A_k[i], A_k[i+1], B_k[i], B_k[i+1], then those of table k + 1.
        F a0, a1, b0, b1, a2, a3, b2, b3;
        transposeChunks (rows[0], rows[1], rows[2], rows[3], a0, a1, b0, b1);

        if (! blends)
        {
            lookUpWaveformsInTable<Avx512Lanes> (a0, a1, b0, b1, t, readA, readB, a, b);
            return;
        }

        transposeChunks (nextRows[0], nextRows[1], nextRows[2], nextRows[3], a2, a3, b2, b3);
        lookUpWaveforms<Avx512Lanes> (a0, a1, b0, b1, a2, a3, b2, b3, t, blendNext, fraction, readA, readB, a, b);
    }

    // The entries at four offsets, one per 128-bit chunk.
    static F entriesAt (const float* e, const std::uint32_t* o) noexcept
    {
        F v = _mm512_castps128_ps512 (_mm_loadu_ps (e + o[0]));
        v = _mm512_insertf32x4 (v, _mm_loadu_ps (e + o[1]), 1);
        v = _mm512_insertf32x4 (v, _mm_loadu_ps (e + o[2]), 2);
        return _mm512_insertf32x4 (v, _mm_loadu_ps (e + o[3]), 3);
    }

    // A 4 x 4 transpose within each 128-bit chunk: chunk c of s_f holds element f of chunk c of
    // r0, r1, r2 and r3, in that order.
    static void transposeChunks (F r0, F r1, F r2, F r3, F& s0, F& s1, F& s2, F& s3) noexcept
    {
        const F t0 = _mm512_unpacklo_ps (r0, r1);
        const F t1 = _mm512_unpackhi_ps (r0, r1);
        const F t2 = _mm512_unpacklo_ps (r2, r3);
        const F t3 = _mm512_unpackhi_ps (r2, r3);

        s0 = _mm512_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
        s1 = _mm512_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        s2 = _mm512_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
        s3 = _mm512_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    }

    // Two rows of eight in one vector: lo in the low half, hi in the high half.
    static F loadRowPair (const float* lo, const float* hi) noexcept
    {
        const __m512d low = _mm512_castps_pd (_mm512_castps256_ps512 (_mm256_loadu_ps (lo)));
        return _mm512_castpd_ps (_mm512_insertf64x4 (low, _mm256_castps_pd (_mm256_loadu_ps (hi)), 1));
    }

    // Adds layers 0 to 7 of sixteen rows (one row per sample, maxLayers apart) to the sixteen
    // samples' sums, layer by layer. Rows r and r + 4 share a vector (r = 0 to 3 and 8 to 11);
    // after the transpose within chunks, chunks 0 and 2 of s_f hold layer f of samples 0-3 and
    // 4-7, chunks 1 and 3 layer f + 4, so that one shuffle of chunks gives a layer's column.
    static F addLayersOfRows (F sum, const float* rows) noexcept
    {
        auto pair = [rows] (int r) noexcept { return loadRowPair (rows + r * maxLayers, rows + (r + 4) * maxLayers); };

        F s0, s1, s2, s3, u0, u1, u2, u3;
        transposeChunks (pair (0), pair (1), pair (2), pair (3), s0, s1, s2, s3);
        transposeChunks (pair (8), pair (9), pair (10), pair (11), u0, u1, u2, u3);

        constexpr int layerF = _MM_SHUFFLE (2, 0, 2, 0);
        constexpr int layerF4 = _MM_SHUFFLE (3, 1, 3, 1);
        sum = add (sum, _mm512_shuffle_f32x4 (s0, u0, layerF));
        sum = add (sum, _mm512_shuffle_f32x4 (s1, u1, layerF));
        sum = add (sum, _mm512_shuffle_f32x4 (s2, u2, layerF));
        sum = add (sum, _mm512_shuffle_f32x4 (s3, u3, layerF));
        sum = add (sum, _mm512_shuffle_f32x4 (s0, u0, layerF4));
        sum = add (sum, _mm512_shuffle_f32x4 (s1, u1, layerF4));
        sum = add (sum, _mm512_shuffle_f32x4 (s2, u2, layerF4));
        sum = add (sum, _mm512_shuffle_f32x4 (s3, u3, layerF4));
        return sum;
    }
};

// Sixteen samples at a time, then eight, then one by one; lanes is a multiple of 8.
void sumAvx512Products (const float* productsLeft, const float* productsRight, int lanes,
                        int sampleCount, float* sumsLeft, float* sumsRight) noexcept
{
    int i = sumSampleBlocks<Avx512Lanes> (productsLeft, productsRight, lanes, 0, sampleCount, sumsLeft, sumsRight);
    i = sumSampleBlocks<Avx2Lanes> (productsLeft, productsRight, lanes, i, sampleCount, sumsLeft, sumsRight);
    sumProductsInOrder (productsLeft + i * maxLayers, productsRight + i * maxLayers, lanes, sampleCount - i,
                        sumsLeft + i, sumsRight + i);
}
} // namespace
} // namespace partiva::kernel
