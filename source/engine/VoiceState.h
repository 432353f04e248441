#pragma once

#include "common/ParameterTable.h"

#include <cstdint>

namespace partiva
{

enum class EnvelopeStage : std::int32_t
{
    attack = 0,
    decay = 1,
    sustain = 2,
    release = 3,
    off = 4
};

// The number of samples between two parameter updates of a voice; values glide over it.
constexpr int updatePeriod = 32;
constexpr float rampStepFactor = 0.03125f; // 1 / updatePeriod

// A value that glides linearly over one update period.
struct Ramp
{
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;

    // The step is taken from the present value, so 32 calls of next reach the target.
    void setTarget (float value, bool jump) noexcept
    {
        if (jump)
            current = value;

        target = value;
        step = (value - current) * rampStepFactor;
    }

    float next() noexcept
    {
        current = current + step;
        return current;
    }
};

// One Ramp per layer, stored field by field so that the render loop steps 8 layers per vector.
// Nothing here is over-aligned: the vector code loads unaligned, so the engine may live
// anywhere (64-bit Windows does not keep the stack 32-byte aligned).
struct RampLanes
{
    float current[maxLayers] {};
    float target[maxLayers] {};
    float step[maxLayers] {};

    void setTarget (int layer, float value, bool jump) noexcept
    {
        if (jump)
            current[layer] = value;

        target[layer] = value;
        step[layer] = (value - current[layer]) * rampStepFactor;
    }
};

// The state of all 40 layers of a voice as a structure of arrays: entry j of every field
// belongs to layer j. A fresh one has every layer off and every other value 0.
struct LayerState
{
    std::int32_t stage[maxLayers];
    float envelope[maxLayers] {};
    float stageProgress[maxLayers] {};
    float releaseLevel[maxLayers] {};
    float phase[maxLayers] {};
    RampLanes phaseIncrement;
    RampLanes gainLeft;
    RampLanes gainRight;
    RampLanes sustain;
    RampLanes morph;
    float attackRate[maxLayers] {};
    float decayRate[maxLayers] {};
    float releaseRate[maxLayers] {};
    std::int32_t tableIndex[maxLayers] {};
    float tableFraction[maxLayers] {};

    LayerState() noexcept
    {
        for (auto& s : stage)
            s = static_cast<std::int32_t> (EnvelopeStage::off);
    }

    EnvelopeStage stageOf (int layer) const noexcept { return static_cast<EnvelopeStage> (stage[layer]); }

    // Starts the release of one layer from its present level; a releasing or silent layer is left alone.
    void release (int layer) noexcept
    {
        const auto s = stageOf (layer);

        if (s == EnvelopeStage::release || s == EnvelopeStage::off)
            return;

        releaseLevel[layer] = envelope[layer];
        stageProgress[layer] = 0.0f;
        stage[layer] = static_cast<std::int32_t> (EnvelopeStage::release);
    }
};

// What a voice remembers of its formulas between updates. A function that reads neither time
// gives the same value (or the same failure) until its other inputs change, so it is evaluated
// once and reused until the engine drops the entry.
struct FormulaCache
{
    enum : std::uint8_t { unknown = 0, valid = 1, failed = 2 };

    std::uint8_t state[parameterKindCount][maxLayers] {};
    float value[parameterKindCount][maxLayers] {};

    void forgetKind (int kind) noexcept
    {
        for (auto& s : state[kind])
            s = unknown;
    }
};

// The last argument and result of each transcendental call of a layer's update. The same
// argument always gives the same result, so steady parameters skip the call.
struct TranscendentalMemo
{
    bool exp2Known[maxLayers] {};
    bool angleKnown[maxLayers] {};
    bool log2Known[maxLayers] {};
    std::uint32_t exp2Argument[maxLayers] {};
    std::uint32_t angleArgument[maxLayers] {};
    std::uint32_t log2Argument[maxLayers] {};
    float exp2Value[maxLayers] {};
    float cosValue[maxLayers] {};
    float sinValue[maxLayers] {};
    float log2Value[maxLayers] {};
};

struct Voice
{
    LayerState layers;
    std::int32_t channel = 0;
    std::int32_t note = -1;             // -1 while the voice is free
    std::int32_t samplesToUpdate = 0;
    bool keyHeld = false;
    bool firstUpdate = true;            // the first update jumps every glide to its target
    float velocity = 0.0f;
    float frequency = 0.0f;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    std::uint64_t order = 0;            // note-on number, higher is newer
    std::uint64_t age = 0;              // samples rendered since the note-on
    Ramp outputGain;

    FormulaCache formulas;
    TranscendentalMemo memo;

    // Releases every layer, also those at or above the layer count.
    void releaseLayers() noexcept
    {
        for (int j = 0; j < maxLayers; ++j)
            layers.release (j);
    }
};

} // namespace partiva
