#include "ParameterLayout.h"

#include "common/ParameterTable.h"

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

// JUCE's ranges clamp by comparing, which a NaN passes: a host's NaN would become the parameter's
// value, the value of a slider bound to it (which then never settles, NaN being unequal to
// itself, and posts change messages for ever) and a number the state writer cannot write. Every
// value takes the range's snap on its way into a parameter, and through an attachment into its
// slider; there a NaN becomes the default. So does the value that the default's own normalised
// position converts back to, which the skewed conversions round to a neighbour of the default:
// a NaN, like a reset, then plays exactly the default.
juce::NormalisableRange<float>::ValueRemapFunction snapToDefaultForNaN (const juce::NormalisableRange<float>& inner,
                                                                         float defaultValue)
{
    const auto defaultRoundTrip = inner.convertFrom0to1 (inner.convertTo0to1 (defaultValue));

    return [inner, defaultValue, defaultRoundTrip] (float, float, float value)
    {
        return std::isnan (value) || value == defaultRoundTrip ? defaultValue : inner.snapToLegalValue (value);
    };
}

juce::NormalisableRange<float> rangeOf (int index)
{
    const auto& info = parameterInfos[(size_t) index];
    juce::NormalisableRange<float> skewed (info.minimum, info.maximum, 0.0f, 1.0f, false);

    if (index == attack || index == decay || index == release)
        skewed.setSkewForCentre (envelopeSkewCentre);
    else if (index == ratio)
        skewed.setSkewForCentre (ratioSkewCentre);

    // Only the snap is the range's own; the conversions stay JUCE's, with the same skew.
    juce::NormalisableRange<float> range (info.minimum, info.maximum, {}, {}, snapToDefaultForNaN (skewed, info.defaultValue));
    range.skew = skewed.skew;
    return range;
}

// juce::AudioParameterInt with the snap above; the conversions and the rounding stay JUCE's.
class CountParameter final : public juce::AudioParameterInt
{
public:
    CountParameter (const juce::ParameterID& id, const juce::String& name, int minimum, int maximum, int defaultValue)
        : juce::AudioParameterInt (id, name, minimum, maximum, defaultValue),
          range (withSnapToDefault (juce::AudioParameterInt::getNormalisableRange(), (float) defaultValue))
    {
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    static juce::NormalisableRange<float> withSnapToDefault (const juce::NormalisableRange<float>& inner, float defaultValue)
    {
        juce::NormalisableRange<float> snapped (
            inner.start, inner.end,
            [inner] (float, float, float proportion) { return inner.convertFrom0to1 (proportion); },
            [inner] (float, float, float value) { return inner.convertTo0to1 (value); },
            snapToDefaultForNaN (inner, defaultValue));
        snapped.interval = inner.interval;
        return snapped;
    }

    const juce::NormalisableRange<float> range;
};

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

    layout.add (std::make_unique<CountParameter> (juce::ParameterID { "layers", 1 }, "Legacy Layers", 1, 10, 1));

    addFloatParameter (layout, morph, 0);
    addFloatParameter (layout, output, 0);

    for (int layer = 0; layer < maxLayers; ++layer)
        for (int index = firstLayerKind; index < parameterKindCount; ++index)
            if (index != ratio || layer < ratioLayerCount)
                addFloatParameter (layout, index, layer);

    // The layer count is last so that the host order of the older parameters stays put.
    layout.add (std::make_unique<CountParameter> (juce::ParameterID { "layer_count", 3 }, "Layers", 0, 40, 1));

    return layout;
}

} // namespace partiva
