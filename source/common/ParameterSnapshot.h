#pragma once

#include "ParameterTable.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace partiva
{

// The parameter values of one block. Row l holds layer l's kinds ratio .. layerMorph;
// rows at or above layerCount are 0.
struct ParameterSnapshot
{
    std::int32_t layerCount = 1;
    float morph = 0.0f;
    float output = 0.7f;
    std::array<std::array<float, layerKindCount>, maxLayers> values {};

    // The value of per-layer kind `kind` (ratio .. layerMorph) of the 0-based layer.
    float& layerValue (int layer, ParameterIndex kind) noexcept
    {
        return values[(size_t) layer][(size_t) layerSlotOf (kind)];
    }

    float layerValue (int layer, ParameterIndex kind) const noexcept
    {
        return values[(size_t) layer][(size_t) layerSlotOf (kind)];
    }
};

} // namespace partiva
