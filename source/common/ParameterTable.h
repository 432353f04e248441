#pragma once

#include <array>

namespace partiva
{

// The 13 parameter kinds. Kinds 0 to 2 are global; 3 to 12 exist once per layer.
// The same number indexes parameterInfos and a script's function ranges; the per-layer
// values of a ParameterSnapshot are reached by kind through layerValue.
enum ParameterIndex : int
{
    layers = 0,
    morph = 1,
    output = 2,
    ratio = 3,
    pitch = 4,
    detune = 5,
    gain = 6,
    pan = 7,
    attack = 8,
    decay = 9,
    sustain = 10,
    release = 11,
    layerMorph = 12
};

constexpr int parameterKindCount = 13;
constexpr int firstLayerKind = ratio;
constexpr int layerKindCount = 10; // ratio .. layerMorph
constexpr int ratioLayerCount = 10; // only layers 1 to 10 have a ratio

// A layer's row of per-layer values holds the kinds ratio .. layerMorph in this order.
constexpr ParameterIndex layerKindAt (int slot) noexcept
{
    return static_cast<ParameterIndex> (firstLayerKind + slot);
}

constexpr int layerSlotOf (ParameterIndex kind) noexcept
{
    return static_cast<int> (kind) - firstLayerKind;
}

struct ParameterInfo
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
};

extern const std::array<ParameterInfo, parameterKindCount> parameterInfos;

constexpr int maxLayers = 40;

// The per-layer kinds the editor shows, in display order.
constexpr std::array<ParameterIndex, 8> layerControlOrder {
    pitch, layerMorph, gain, pan, attack, decay, sustain, release
};

} // namespace partiva
