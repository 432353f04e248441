#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

namespace partiva::test
{

// The description that JUCE's VST3 host reads from the built bundle, or null when the bundle does
// not hold exactly one plug-in.
inline std::unique_ptr<juce::PluginDescription> describeHostedPartiva()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, PARTIVA_VST3_BUNDLE);

    if (types.size() != 1)
        return nullptr;

    return std::make_unique<juce::PluginDescription> (*types[0]);
}

// A fresh instance of the built plug-in, as a host loads it.
inline std::unique_ptr<juce::AudioPluginInstance> loadHostedPartiva (double sampleRate, int blockSize)
{
    const auto description = describeHostedPartiva();

    if (description == nullptr)
        return nullptr;

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// The parameter a host shows under this name, or null.
inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

} // namespace partiva::test
