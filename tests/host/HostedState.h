#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace partiva::test
{

// JUCE's VST3 host keeps the component's bytes as text in this child of its own state element.
constexpr const char* componentChunkTag = "IComponent";

// The state a host saves for the instance: JUCE's VST3 host's own element.
inline std::unique_ptr<juce::XmlElement> hostState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}

inline juce::MemoryBlock componentChunk (const juce::XmlElement& state)
{
    juce::MemoryBlock chunk;

    if (const auto* child = state.getChildByName (componentChunkTag))
        chunk.fromBase64Encoding (child->getAllSubText());

    return chunk;
}

// The instrument's own state element, which stands at the front of the component's bytes; null
// when the host's state holds none.
inline std::unique_ptr<juce::XmlElement> instrumentStateElement (juce::AudioPluginInstance& instance)
{
    const auto state = hostState (instance);

    if (state == nullptr)
        return nullptr;

    const auto chunk = componentChunk (*state);
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

} // namespace partiva::test
