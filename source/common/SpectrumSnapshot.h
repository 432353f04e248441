#pragma once

#include "CompiledScript.h"
#include "PartialTables.h"

#include <array>
#include <cstdint>

namespace partiva
{

// The newest sounding voice as the views draw it: each layer, and the partials of both waveforms.
struct LayerSnapshot
{
    float frequency = 0.0f;
    float amplitude = 0.0f;
    float morph = 0.0f;
    float tableFraction = 0.0f;
    std::int32_t tableIndex = 0;
};

// The newest sounding voice as the views need it.
struct SpectrumSnapshot
{
    ScriptInputs inputs {};
    std::int32_t note = -1;
    std::array<LayerSnapshot, maxLayers> layers {};
    std::array<std::array<float, 2>, partialCount> partialsA {};
    std::array<std::array<float, 2>, partialCount> partialsB {};
    std::uint64_t epoch = 0;
};

} // namespace partiva
