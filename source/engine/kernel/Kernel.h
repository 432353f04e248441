#pragma once

#include "engine/VoiceState.h"

#include <cstdint>

namespace partiva::kernel
{

// The layers of one voice, rendered for a run of samples without a parameter update in between,
// and summed per sample.
struct LayerRun
{
    LayerState* layers = nullptr;
    const float* interleaved = nullptr;   // InterleavedTables of the waveforms A and B
    float* productsLeft = nullptr;     // scratch, [sample * maxLayers + layer]: gainLeft x value, -0 when not visited
    float* productsRight = nullptr;
    float* sumsLeft = nullptr;         // per sample: the products of layers 0, 1, ... added in that order to 0
    float* sumsRight = nullptr;
    std::uint8_t* active = nullptr;    // per sample: set to 1 when any layer was visited
    int layerCount = 0;                // layers 0 to layerCount - 1 are rendered
    int sampleCount = 0;
};

// Renders and sums the run's layers. A kernel takes the layers in groups of its vectors' width;
// every lane computes exactly what the one-layer-at-a-time description gives that layer.
using LayerRenderer = void (*) (const LayerRun&) noexcept;

struct Kernel
{
    LayerRenderer renderLayers = nullptr;
    int width = 1;                      // layers per group
    const char* name = "";
};

// Plain C++ for every processor, four layers side by side.
Kernel scalarKernel() noexcept;

// 8 layers per AVX2 vector; renderLayers is null when the processor or the build lacks AVX2.
Kernel avx2Kernel() noexcept;

// 16 layers per AVX-512 vector, 8 for a last group of at most 8 layers; null renderLayers where
// unavailable.
Kernel avx512Kernel() noexcept;

// The fastest kernel this processor runs.
Kernel bestKernel() noexcept;

} // namespace partiva::kernel
