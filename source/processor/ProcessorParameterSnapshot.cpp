#include "Processor.h"

#include <cmath>

namespace partiva
{

namespace
{
// Parameter values are plain floats, but a host may hand over anything; truncating a
// non-finite or huge value to int would be undefined, so those count as 0.
int truncateCount (float value) noexcept
{
    if (! (std::abs (value) < 1000.0f))
        return 0;

    return static_cast<int> (value);
}

// The ranges' snap already keeps a NaN out of the parameters; the engine would make every sample
// NaN from one, so the audio thread does not rely on that alone.
float playableValue (const std::atomic<float>& value, ParameterIndex index) noexcept
{
    const auto current = value.load();
    return std::isfinite (current) ? current : parameterInfos[(size_t) index].defaultValue;
}
} // namespace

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
