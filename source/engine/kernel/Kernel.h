#pragma once

#include "../VoiceState.h"

#include <cstdint>

namespace partiva::kernel
{

// One group of adjacent layers of a voice, rendered for a run of samples without a parameter
// update in between.
struct LayerRun
{
    LayerState* layers = nullptr;
    const float* tablesA = nullptr;    // the 7 x 256 samples of waveform A's tables
    const float* tablesB = nullptr;
    const float* interleaved = nullptr;   // InterleavedTables of A and B
    float* productsLeft = nullptr;     // [sample * maxLayers + layer]: gainLeft x value, -0 when not visited
    float* productsRight = nullptr;
    std::uint8_t* active = nullptr;    // per sample: set to 1 when any layer of the group was visited
    int firstLayer = 0;                // a multiple of the kernel's width
    int visibleLayers = 0;             // layers from firstLayer that lie below the layer count
    int sampleCount = 0;
};

using GroupRenderer = void (*) (const LayerRun&) noexcept;

// Adds the products of layers 0 to layerCount - 1 per sample in layer order, starting from 0,
// for the left and the right products.
using ProductSummer = void (*) (const float* productsLeft, const float* productsRight, int layerCount,
                                int sampleCount, float* sumsLeft, float* sumsRight) noexcept;

struct Kernel
{
    GroupRenderer renderGroup = nullptr;
    ProductSummer sumProducts = nullptr;
    int width = 1;                      // layers per group
    const char* name = "";
};

// Portable, one layer at a time.
Kernel scalarKernel() noexcept;

// 8 layers per AVX2 vector; renderGroup is null when the processor or the build lacks AVX2.
Kernel avx2Kernel() noexcept;

// The AVX2 kernel built with AVX-512VL's 32 registers; null renderGroup where unavailable.
Kernel avx512Kernel() noexcept;

// The fastest kernel this processor runs.
Kernel bestKernel() noexcept;

} // namespace partiva::kernel
