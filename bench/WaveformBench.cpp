/*
 * Measures three engine costs with Google Benchmark: building partial tables from a freehand saw,
 * fitting anchor points to a waveform whose samples alternate between +1 and -1, and looking up 32
 * samples from a square's tables. Each benchmark sets up its input before the timed loop, so only
 * the call under test is measured.
 */
#include "engine/PartialTableBuilder.h"
#include "engine/Waveform.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace partiva;

// Returns a fresh waveform with its mode set before its shape is applied.
Waveform shape (int shapeNumber, WaveformMode mode)
{
    Waveform waveform;
    waveform.mode = mode;
    setWaveformShape (waveform, shapeNumber);
    return waveform;
}

// Message-thread cost of storing an edited waveform.
void buildTables (benchmark::State& state)
{
    const auto waveform = shape (static_cast<int> (WaveformShape::saw), WaveformMode::freehand);
    PartialTables tables;

    for (auto _ : state)
    {
        buildPartialTables (tables, waveform);
        // Both barriers keep the optimiser from treating the table writes as unused and dropping
        // the build.
        benchmark::DoNotOptimize (tables);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (buildTables);

// The worst greedy fit: every sample is a corner, so all 62 passes run.
void fitToTheAnchorCap (benchmark::State& state)
{
    Waveform waveform;
    // Samples alternate +1, -1, +1, and so on.
    for (int j = 0; j < waveformSize; ++j)
        waveform.samples[j] = j % 2 == 0 ? 1.0f : -1.0f;

    for (auto _ : state)
    {
        fitWaveformPoints (waveform, false, 0.0125f);
        benchmark::DoNotOptimize (waveform);
    }
}
BENCHMARK (fitToTheAnchorCap);

// One layer's lookups for a 32-sample block, blending two tables.
void lookupBlock (benchmark::State& state)
{
    PartialTables tables;
    buildPartialTables (tables, shape (static_cast<int> (WaveformShape::square), WaveformMode::freehand));
    const float increment = 0.0123f;
    float phase = 0.0f;

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < 32; ++i)
        {
            sum += lookupPartialTable (tables, phase, 3, 0.4f);
            phase += increment;
            // The increment is below 1, so one subtraction brings the phase back into 0 to 1.
            phase -= phase >= 1.0f ? 1.0f : 0.0f;
        }
        benchmark::DoNotOptimize (sum);
    }
    // Counts single lookups rather than blocks, 32 per iteration.
    state.SetItemsProcessed (state.iterations() * 32);
}
BENCHMARK (lookupBlock);
} // namespace
