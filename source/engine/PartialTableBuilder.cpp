/*
 * Builds a waveform's band-limited tables from one 256-point cycle. Each harmonic's cosine and
 * sine are correlated with the cycle, and the coefficients are stored as that partial. The
 * harmonic's resynthesis is added to a running sum, which is copied out as the next table after
 * every power of two.
 */
#include "PartialTableBuilder.h"

#include <cmath>

namespace partiva
{

void buildPartialTables (PartialTables& output, const Waveform& waveform)
{
    WaveformCycle w;
    renderWaveformPoints (waveform, w);

    // The synthesis scale of a 256-point real DFT (2 / 256).
    constexpr float scale = 0.0078125f;

    std::array<float, tableSize> sum {};
    std::array<float, tableSize> cosines;
    std::array<float, tableSize> sines;
    int nextTable = 0;

    for (int h = 1; h <= partialCount; ++h)
    {
        // For harmonic h the angle advances h * 2π / 256 per point, so exactly h periods fit the
        // table.
        const float step = (static_cast<float> (h) * 6.2831855f) * 0.00390625f;

        for (int j = 0; j < tableSize; ++j)
        {
            const float angle = static_cast<float> (j) * step;
            cosines[j] = std::cos (angle);
            sines[j] = std::sin (angle);
        }

        float a = 0.0f;
        float b = 0.0f;

        for (int j = 0; j < tableSize; ++j)
        {
            a = a + w[j] * cosines[j];
            b = b + w[j] * sines[j];
        }

        for (int j = 0; j < tableSize; ++j)
            sum[j] = (cosines[j] * a + sines[j] * b) * scale + sum[j];

        // The stored coefficients carry the same 2 / 256 scale as the resynthesised sum.
        output.partials[h - 1] = { a * scale, b * scale };

        // Table k holds harmonics 1 to 2^k: it is taken after each power of two.
        if ((h & (h - 1)) == 0)
            output.tables[nextTable++] = sum;
    }
}

void buildProgramTables (Program& program, const std::array<Waveform, 2>& waveforms)
{
    buildPartialTables (program.tablesA, waveforms[0]);
    buildPartialTables (program.tablesB, waveforms[1]);
}

} // namespace partiva
