#pragma once

#include <array>

namespace partiva
{

// The 13 parameter kinds. Kinds 0 to 2 are global; 3 to 12 exist once per layer.
// The same number indexes parameterInfos, a script's function ranges and
// (minus 3) the per-layer values of a ParameterSnapshot.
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
