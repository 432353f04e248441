#include "HostedPartiva.h"
#include "HostedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace
{

// JUCE's VST3 wrapper ends the component's state with a trailer: the size of its private data
// as a little-endian 64-bit number, then this identifier.
constexpr const char* privateDataIdentifier = "JUCEPrivateData";
constexpr size_t identifierBytes = 15;
constexpr size_t sizeFieldBytes = 8;

using partiva::test::componentChunk;
using partiva::test::componentChunkTag;
using partiva::test::hostState;

// The instrument's own state element as text.
juce::String instrumentState (juce::AudioPluginInstance& instance)
{
    const auto xml = partiva::test::instrumentStateElement (instance);
    return xml != nullptr ? xml->toString() : juce::String();
}

void loadWithComponentChunk (juce::AudioPluginInstance& instance, juce::XmlElement state, const juce::MemoryBlock& chunk)
{
    auto* child = state.getChildByName (componentChunkTag);
    child->deleteAllTextElements();
    child->addTextElement (chunk.toBase64Encoding());

    juce::MemoryBlock packed;
    juce::AudioProcessor::copyXmlToBinary (state, packed);
    instance.setStateInformation (packed.getData(), (int) packed.getSize());
}

size_t sizeFieldOffset (const juce::MemoryBlock& chunk)
{
    return chunk.getSize() - identifierBytes - sizeFieldBytes;
}

std::uint64_t privateDataSize (const juce::MemoryBlock& chunk)
{
    std::uint64_t size = 0;

    for (size_t i = 0; i < sizeFieldBytes; ++i)
        size |= (std::uint64_t) (juce::uint8) chunk[sizeFieldOffset (chunk) + i] << (8 * i);

    return size;
}

juce::MemoryBlock withPrivateDataSize (juce::MemoryBlock chunk, std::uint64_t size)
{
    for (size_t i = 0; i < sizeFieldBytes; ++i)
        chunk[sizeFieldOffset (chunk) + i] = (char) (juce::uint8) (size >> (8 * i));

    return chunk;
}

// A project file damaged in the trailer's size field must neither crash the host nor leave the
// instrument with a mangled patch: it holds the saved patch afterwards, or the one it had.
TEST (HostStateTrailer, AnyPrivateDataSizeLeavesTheSavedPatchOrTheOldOne)
{
    const auto source = partiva::test::loadHostedPartiva (44100.0, 256);
    ASSERT_NE (source, nullptr);

    for (const auto& [name, value] : { std::pair { "Layers", 3.0f / 40.0f }, std::pair { "Layer 1 Pitch", 0.625f } })
    {
        auto* parameter = partiva::test::findParameter (*source, name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (value);
    }

    // The wrapper's bypass is what its private data holds.
    ASSERT_NE (source->getBypassParameter(), nullptr);
    source->getBypassParameter()->setValueNotifyingHost (1.0f);

    const auto savedPatch = instrumentState (*source);
    const auto saved = hostState (*source);
    ASSERT_NE (saved, nullptr);
    const auto chunk = componentChunk (*saved);
    ASSERT_GT (chunk.getSize(), identifierBytes + sizeFieldBytes);
    ASSERT_EQ (juce::String (static_cast<const char*> (chunk.getData()) + chunk.getSize() - identifierBytes, identifierBytes),
               privateDataIdentifier);

    const struct
    {
        const char* name;
        std::uint64_t size;
        bool restores;     // false: the old patch may stay
        bool keepsBypass;  // the wrapper read its private data
    } cases[] {
        { "its own size", privateDataSize (chunk), true, true },
        // Fits inside the data: the wrong bytes are taken for private data and the instrument's
        // state is cut short, so it is refused as a whole.
        { "0x7f", 0x7f, false, false },
        { "2^31", std::uint64_t { 1 } << 31, true, false },
        { "2^63", std::uint64_t { 1 } << 63, true, false },
        { "data length + 1", chunk.getSize() + 1, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto instance = partiva::test::loadHostedPartiva (44100.0, 256);
        ASSERT_NE (instance, nullptr);
        const auto oldPatch = instrumentState (*instance);
        ASSERT_NE (oldPatch, savedPatch);

        loadWithComponentChunk (*instance, *saved, withPrivateDataSize (chunk, c.size));

        const auto patch = instrumentState (*instance);
        const bool restored = patch == savedPatch, kept = patch == oldPatch;
        EXPECT_TRUE (restored || (kept && ! c.restores)) << "restored: " << restored << ", old patch kept: " << kept;
        EXPECT_EQ (instance->getBypassParameter()->getValue() > 0.5f, c.keepsBypass);
    }
}

} // namespace
