/*
 * Checks buildPartialTables and lookupPartialTable against values worked out independently of
 * them. The build tests pass waveforms through the helper built. They then check the cosine and
 * sine amplitude of each harmonic in partials, and check that table k holds exactly harmonics 1 to
 * 2^k with the mean left out. One build test also pins the single-precision summing order bit for
 * bit. The lookup tests use countingTables, whose samples encode table and index, so
 * interpolation, wrap-around and blending toward table k + 1 give exact numbers. The last test
 * requires that neither operation allocates.
 */
#include "WaveformTestSupport.h"
#include "engine/PartialTableBuilder.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace partiva
{
namespace
{
// Builds into a fresh PartialTables, so each test sees only what the builder wrote.
PartialTables built (const Waveform& waveform)
{
    PartialTables tables;
    buildPartialTables (tables, waveform);
    return tables;
}

// Sum of a few harmonics: amplitude of cos(h x) and sin(h x) per harmonic.
struct Harmonic
{
    int number;
    double cosine;
    double sine;
};

// Evaluates the harmonic sum in double precision at each sample position of the cycle. Harmonics
// above highest are dropped, which gives the expected content of table k when highest is 1 << k.
WaveformCycle harmonicCycle (std::initializer_list<Harmonic> harmonics, int highest = partialCount)
{
    WaveformCycle cycle {};
    for (int j = 0; j < waveformSize; ++j)
    {
        double value = 0.0;
        for (const auto& h : harmonics)
            if (h.number <= highest)
                value += h.cosine * std::cos (twoPi * h.number * j / 256.0) + h.sine * std::sin (twoPi * h.number * j / 256.0);
        cycle[j] = (float) value;
    }
    return cycle;
}

void expectTableNear (const std::array<float, tableSize>& table, const WaveformCycle& expected, float tolerance)
{
    for (int j = 0; j < tableSize; ++j)
        EXPECT_NEAR (table[j], expected[j], tolerance) << "sample " << j;
}

// The DFT sums of one harmonic, formed in the order the engine uses.
struct HarmonicSums
{
    float a = 0.0f;
    float b = 0.0f;
};

// Repeats the engine's float arithmetic: an angle step of h times 2π/256, with 2π and 1/256 as
// float literals, and sums accumulated in index order. This lets results be compared with
// EXPECT_EQ instead of a tolerance.
HarmonicSums dftSums (const WaveformCycle& w, int h)
{
    const float step = ((float) h * 6.2831855f) * 0.00390625f;
    HarmonicSums sums;
    for (int j = 0; j < waveformSize; ++j)
    {
        sums.a = sums.a + w[j] * std::cos ((float) j * step);
        sums.b = sums.b + w[j] * std::sin ((float) j * step);
    }
    return sums;
}

// Tables whose sample i in table k is 1000 k + i, so every lookup result is exact.
PartialTables countingTables()
{
    PartialTables tables;
    for (int k = 0; k < tableCount; ++k)
        for (int i = 0; i < tableSize; ++i)
            tables.tables[k][i] = (float) (1000 * k + i);
    return tables;
}
} // namespace

//==============================================================================
TEST (PartialTableBuild, ZeroWaveformGivesSilence)
{
    // Every table sample and both amplitudes of every partial must be exactly zero, not merely
    // near it.
    const auto tables = built (Waveform {});

    for (const auto& table : tables.tables)
        for (const float value : table)
            EXPECT_EQ (value, 0.0f);
    for (const auto& partial : tables.partials)
    {
        EXPECT_EQ (partial[0], 0.0f);
        EXPECT_EQ (partial[1], 0.0f);
    }
}

TEST (PartialTableBuild, ConstantWaveformLeavesOutTheMean)
{
    // A constant cycle has nothing but a mean, which the builder drops, so both a positive and a
    // negative level must give empty tables and partials.
    for (const float value : { 0.5f, -1.0f })
    {
        SCOPED_TRACE (value);
        WaveformCycle samples {};
        samples.fill (value);
        const auto tables = built (freehandWaveform (samples));

        for (const auto& table : tables.tables)
            for (const float sample : table)
                EXPECT_NEAR (sample, 0.0f, 1.0e-5f);
        for (const auto& partial : tables.partials)
        {
            EXPECT_NEAR (partial[0], 0.0f, 1.0e-5f);
            EXPECT_NEAR (partial[1], 0.0f, 1.0e-5f);
        }
    }
}

TEST (PartialTableBuild, SineIsOneSinePartialAndEveryTableMatchesIt)
{
    Waveform sine;
    setWaveformShape (sine, static_cast<int> (WaveformShape::sine));
    const auto tables = built (sine);

    // A unit sine shows up as sine amplitude 1 on harmonic 1 with cosine 0. It has no higher
    // harmonics, so every table, however many harmonics it keeps, reproduces the stored samples.
    EXPECT_NEAR (tables.partials[0][0], 0.0f, 1.0e-5f);
    EXPECT_NEAR (tables.partials[0][1], 1.0f, 1.0e-5f);
    for (int h = 2; h <= partialCount; ++h)
    {
        EXPECT_NEAR (tables.partials[h - 1][0], 0.0f, 1.0e-5f) << "harmonic " << h;
        EXPECT_NEAR (tables.partials[h - 1][1], 0.0f, 1.0e-5f) << "harmonic " << h;
    }

    for (int k = 0; k < tableCount; ++k)
    {
        SCOPED_TRACE (k);
        expectTableNear (tables.tables[k], sine.samples, 1.0e-5f);
    }
}

TEST (PartialTableBuild, TableKHoldsHarmonicsUpToTwoToTheK)
{
    // Harmonics 1, 3, 6, 40 and 64 with mixed phases and a mean that must stay out.
    const std::initializer_list<Harmonic> harmonics {
        { 1, 0.0, 0.5 }, { 3, 0.25, 0.0 }, { 6, -0.1, 0.15 }, { 40, 0.0, -0.2 }, { 64, 0.05, 0.0 },
    };
    auto samples = harmonicCycle (harmonics);
    for (auto& sample : samples)
        sample += 0.125f;
    const auto tables = built (freehandWaveform (samples));

    for (int h = 1; h <= partialCount; ++h)
    {
        // Harmonics missing from the list expect zero amplitude, so the loop also catches energy
        // appearing where none was put.
        double cosine = 0.0, sine = 0.0;
        for (const auto& harmonic : harmonics)
            if (harmonic.number == h)
                cosine = harmonic.cosine, sine = harmonic.sine;

        EXPECT_NEAR (tables.partials[h - 1][0], cosine, 2.0e-5) << "harmonic " << h;
        EXPECT_NEAR (tables.partials[h - 1][1], sine, 2.0e-5) << "harmonic " << h;
    }

    for (int k = 0; k < tableCount; ++k)
    {
        SCOPED_TRACE (k);
        // Example: table 3 keeps harmonics up to 8, so its expected cycle holds harmonics 1, 3 and
        // 6 but not 40 or 64.
        expectTableNear (tables.tables[k], harmonicCycle (harmonics, 1 << k), 2.0e-5f);
    }
}

TEST (PartialTableBuild, SumsAndTablesAreFormedInSinglePrecisionInTheEngineOrder)
{
    Waveform saw;
    setWaveformShape (saw, static_cast<int> (WaveformShape::saw));
    saw.samples[37] = 0.3f; // break the symmetry so both sums matter
    const auto tables = built (saw);

    for (const int h : { 1, 2, 5, 33, 64 })
    {
        const auto sums = dftSums (saw.samples, h);
        // 0.0078125 is 2/256, the factor that turns a sum over 256 samples into an amplitude.
        // Exact equality requires the builder to scale the same float sums in the same way.
        EXPECT_EQ (tables.partials[h - 1][0], sums.a * 0.0078125f) << "harmonic " << h;
        EXPECT_EQ (tables.partials[h - 1][1], sums.b * 0.0078125f) << "harmonic " << h;
    }

    // Table 0 is the first term of the running sum, table 1 the second term added to it.
    const auto first = dftSums (saw.samples, 1);
    const auto second = dftSums (saw.samples, 2);
    const float step1 = (1.0f * 6.2831855f) * 0.00390625f;
    const float step2 = (2.0f * 6.2831855f) * 0.00390625f;
    for (int j = 0; j < tableSize; ++j)
    {
        const float x1 = (float) j * step1;
        const float x2 = (float) j * step2;
        // The trailing + 0.0f mirrors a running sum that starts from zero, so table 0 goes through
        // the same float additions as the builder.
        const float table0 = (std::cos (x1) * first.a + std::sin (x1) * first.b) * 0.0078125f + 0.0f;
        EXPECT_EQ (tables.tables[0][j], table0) << j;
        EXPECT_EQ (tables.tables[1][j], (std::cos (x2) * second.a + std::sin (x2) * second.b) * 0.0078125f + table0) << j;
    }
}

TEST (PartialTableBuild, PointsModeIsAnalysedAsItsRenderedPolyline)
{
    Waveform waveform;
    setWaveformShape (waveform, static_cast<int> (WaveformShape::sine));
    // Points mode makes the stored sine samples irrelevant; the builder must analyse the polyline
    // through the three points instead.
    waveform.mode = WaveformMode::points;
    waveform.pointCount = 3;
    waveform.points[0] = { 0.0f, -1.0f };
    waveform.points[1] = { 0.5f, 1.0f };
    waveform.points[2] = { 1.0f, -1.0f };

    WaveformCycle polyline {};
    renderWaveformPoints (waveform, polyline);

    const auto fromPoints = built (waveform);
    const auto fromPolyline = built (freehandWaveform (polyline));
    EXPECT_EQ (fromPoints.tables, fromPolyline.tables);
    EXPECT_EQ (fromPoints.partials, fromPolyline.partials);

    // The stored sine is not what sounds: its first partial would be a pure sine.
    EXPECT_NEAR (fromPoints.partials[0][1], 0.0f, 1.0e-5f);
    // The polyline falls from -1 to 1 and back like a negated cosine, so its first cosine
    // amplitude is strongly negative while its sine amplitude stays near zero.
    EXPECT_LT (fromPoints.partials[0][0], -0.5f);
}

TEST (PartialTableBuild, OverwritesEveryField)
{
    PartialTables tables;
    // NaN and 7 cannot come from a zero waveform, so any field the builder leaves untouched shows
    // up in the comparison with a default PartialTables.
    for (auto& table : tables.tables)
        table.fill (std::numeric_limits<float>::quiet_NaN());
    for (auto& partial : tables.partials)
        partial = { 7.0f, 7.0f };

    buildPartialTables (tables, Waveform {});

    EXPECT_EQ (tables.tables, PartialTables {}.tables);
    EXPECT_EQ (tables.partials, PartialTables {}.partials);
}

//==============================================================================
TEST (PartialTableLookup, InterpolatesAndWrapsAroundTheCycle)
{
    const auto tables = countingTables();

    struct Case
    {
        float phase;
        int table;
        float expected;
    };

    // Expected values follow from countingTables. Phase 10.25/256 in table 0 sits a quarter of the
    // way from sample 10 to 11, giving 10.25. The wrap case in table 1 gives (1000 - 1255) * 0.5 +
    // 1255 = 1127.5. Phase 1.0 is position 256, which wraps to sample 0 of table 4, giving 4000.
    const Case cases[] = {
        { 0.0f, 0, 0.0f },
        { 10.0f / 256.0f, 3, 3010.0f },
        { 10.25f / 256.0f, 0, 10.25f },
        { 128.75f / 256.0f, 6, 6128.75f },
        { 255.0f / 256.0f, 2, 2255.0f },
        // Halfway between sample 255 and sample 0 of the table.
        { 255.5f / 256.0f, 1, 1127.5f },
        { 255.5f / 256.0f, 6, 6127.5f },
        { 1.0f, 4, 4000.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookupPartialTable (tables, c.phase, c.table, 0.0f), c.expected)
            << "phase " << c.phase * 256.0f << "/256 in table " << c.table;
}

TEST (PartialTableLookup, EveryIntegerPositionReadsItsSample)
{
    const auto tables = countingTables();

    for (int k = 0; k < tableCount; ++k)
        for (int i = 0; i < tableSize; ++i)
            ASSERT_EQ (lookupPartialTable (tables, (float) i / 256.0f, k, 0.0f), tables.tables[k][i]) << k << ", " << i;
}

TEST (PartialTableLookup, FractionBlendsTowardTheNextTable)
{
    const auto tables = countingTables();

    struct Case
    {
        float phase;
        int table;
        float fraction;
        float expected;
    };

    // At 10.25/256, table 2 reads 2010.25 and table 3 reads 3010.25, so fraction 0.25 gives
    // 2010.25 + 0.25 * 1000 = 2260.25. In the wrap case, table 0 reads 127.5 and table 1 reads
    // 1127.5, so fraction 0.75 gives 877.5.
    const Case cases[] = {
        { 10.25f / 256.0f, 2, 0.25f, 2260.25f },
        { 10.25f / 256.0f, 2, 0.5f, 2510.25f },
        { 255.5f / 256.0f, 0, 0.75f, 877.5f },
        { 0.0f, 5, 0.125f, 5125.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookupPartialTable (tables, c.phase, c.table, c.fraction), c.expected)
            << "table " << c.table << " fraction " << c.fraction;
}

TEST (PartialTableLookup, MatchesTheSingleValueFormulaBitForBit)
{
    // A vectorised render loop must reproduce exactly these values.
    Waveform waveform;
    setWaveformShape (waveform, static_cast<int> (WaveformShape::saw));
    const auto tables = built (waveform);

    // Scales phase to a position among 256 samples and interpolates from the integer sample toward
    // the next one modulo 256. It is written as (next - this) * t + this so that rounding matches
    // exactly.
    const auto interpolate = [] (const std::array<float, tableSize>& table, float phase)
    {
        const float p = phase * 256.0f;
        const int i = (int) p;
        const float t = p - (float) i;
        return (table[(i + 1) % 256] - table[i % 256]) * t + table[i % 256];
    };

    // Phases run from 0 to about 0.999 (996 * 0.001003). Tables run from 0 to 5 so that k + 1
    // stays valid. Fractions run from 0 to about 0.82, and include the zero fraction that skips
    // the second table.
    for (int step = 0; step < 997; ++step)
    {
        const float phase = (float) step * 0.001003f;
        const int k = step % 6;
        const float fraction = (float) (step % 7) * 0.1371f;
        const float v = interpolate (tables.tables[k], phase);
        // With a zero fraction the expected value is v alone, matching the lookup's branch.
        const float expected = fraction == 0.0f ? v : (interpolate (tables.tables[k + 1], phase) - v) * fraction + v;

        ASSERT_EQ (lookupPartialTable (tables, phase, k, fraction), expected) << "phase " << phase << " table " << k;
    }
}

TEST (PartialTableLookup, ZeroFractionNeverReadsTheNextTable)
{
    for (int k = 0; k + 1 < tableCount; ++k)
    {
        auto tables = countingTables();
        // Filling table k + 1 with NaN exposes any read of it, since (NaN - v) * 0 + v is still
        // NaN. Only a lookup that skips the next table entirely returns the exact value.
        tables.tables[k + 1].fill (std::numeric_limits<float>::quiet_NaN());

        EXPECT_EQ (lookupPartialTable (tables, 37.5f / 256.0f, k, 0.0f), (float) (1000 * k) + 37.5f) << k;
        // The poisoned table is reached as soon as the fraction is not 0.
        EXPECT_TRUE (std::isnan (lookupPartialTable (tables, 37.5f / 256.0f, k, 0.5f))) << k;
    }
}

//==============================================================================
TEST (PartialTableOperations, AllocateNothing)
{
    if (! test::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is unavailable in this build";

    Waveform waveform;
    setWaveformShape (waveform, static_cast<int> (WaveformShape::triangle));
    PartialTables tables;
    float sum = 0.0f;

    test::AllocationCounter counter;
    buildPartialTables (tables, waveform);
    for (int i = 0; i < 512; ++i)
        sum += lookupPartialTable (tables, (float) i / 512.0f, i % 6, (float) (i % 4) * 0.25f);

    EXPECT_EQ (counter.allocations(), 0u);
    // Checking the sum keeps the lookup results in use and confirms that a built triangle gives
    // finite values.
    EXPECT_TRUE (std::isfinite (sum));
}

} // namespace partiva
