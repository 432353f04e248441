#include "ParameterLayout.h"

#include "Processor.h"

#include <cmath>

namespace partiva
{

const juce::Identifier parametersType { "Parameters" };

namespace
{
// Midpoints of the skewed controls: envelope times of 0.35 s and a ratio of 3.
constexpr float envelopeSkewCentre = 0.35f;
constexpr float ratioSkewCentre = 3.0f;

juce::String displayName (int index, int layer)
{
    const juce::String kindName (parameterInfos[(size_t) index].name);

    if (index < firstLayerKind)
        return kindName;

    return "Layer " + juce::String (layer + 1) + (index == ratio ? " Legacy " : " ") + kindName;
}

juce::NormalisableRange<float> rangeOf (int index)
{
    const auto& info = parameterInfos[(size_t) index];
    juce::NormalisableRange<float> range (info.minimum, info.maximum, 0.0f, 1.0f, false);

    if (index == attack || index == decay || index == release)
        range.setSkewForCentre (envelopeSkewCentre);
    else if (index == ratio)
        range.setSkewForCentre (ratioSkewCentre);

    return range;
}

// Parameter values are plain floats, but a host may hand over anything; truncating a
// non-finite or huge value to int would be undefined, so those count as 0.
int truncateCount (float value) noexcept
{
    if (! (std::abs (value) < 1000.0f))
        return 0;

    return static_cast<int> (value);
}

// JUCE's range clamp lets a NaN from the host through (infinities it clamps); the engine would
// make every sample NaN, so such a value plays as the parameter's default.
float playableValue (const std::atomic<float>& value, ParameterIndex index) noexcept
{
    const auto current = value.load();
    return std::isfinite (current) ? current : parameterInfos[(size_t) index].defaultValue;
}
} // namespace

juce::String parameterId (int index, int layer)
{
    if (index == layers)
        return "layer_count";

    const juce::String kindId (parameterInfos[(size_t) index].id);

    if (index < firstLayerKind)
        return kindId;

    return "layer" + juce::String (layer + 1) + "_" + kindId;
}

void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int index, int layer)
{
    // The per-layer morph arrived after the first release, hence its own version hint.
    const int versionHint = index == layerMorph ? 2 : 1;

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { parameterId (index, layer), versionHint },
                                                             displayName (index, layer),
                                                             rangeOf (index),
                                                             parameterInfos[(size_t) index].defaultValue));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "layers", 1 }, "Legacy Layers", 1, 10, 1));

    addFloatParameter (layout, morph, 0);
    addFloatParameter (layout, output, 0);

    for (int layer = 0; layer < maxLayers; ++layer)
        for (int index = firstLayerKind; index < parameterKindCount; ++index)
            if (index != ratio || layer < ratioLayerCount)
                addFloatParameter (layout, index, layer);

    // The layer count is last so that the host order of the older parameters stays put.
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "layer_count", 3 }, "Layers", 0, 40, 1));

    return layout;
}

int Processor::effectiveLayerCount() const noexcept
{
    // A layer_count of 0 hands over to the legacy count of patches from before it existed.
    int count = truncateCount (layerCountValue->load());

    if (count == 0)
        count = truncateCount (legacyLayersValue->load());

    return juce::jlimit (1, maxLayers, count);
}

void Processor::makeParameterSnapshot (ParameterSnapshot& out) const noexcept
{
    out.layerCount = effectiveLayerCount();
    out.morph = playableValue (*morphValue, morph);
    out.output = playableValue (*outputValue, output);

    for (int layer = 0; layer < maxLayers; ++layer)
    {
        auto& row = out.values[(size_t) layer];

        if (layer >= out.layerCount)
        {
            row.fill (0.0f);
            continue;
        }

        for (int slot = 0; slot < layerKindCount; ++slot)
        {
            const auto* value = layerValues[(size_t) layer][(size_t) slot];
            const auto kind = layerKindAt (slot);
            row[(size_t) slot] = value != nullptr ? playableValue (*value, kind) : parameterInfos[(size_t) kind].defaultValue;
        }
    }
}

ParameterSnapshot Processor::makeParameterSnapshot() const noexcept
{
    ParameterSnapshot snapshot;
    makeParameterSnapshot (snapshot);
    return snapshot;
}

} // namespace partiva
