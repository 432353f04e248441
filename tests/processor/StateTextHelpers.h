#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace partiva::test
{

// Bytes and trees of patch states made by hand. Shared by the tests and the state fuzzer, so
// they use no test framework.

// The magic number that opens the envelope of AudioProcessor::copyXmlToBinary.
constexpr juce::uint32 stateEnvelopeMagic = 0x21324356;

// A text in the envelope that copyStateXmlToBinary writes: the magic number, the text's length
// in bytes, the text and a zero byte. The text may be anything, malformed UTF-8 included, which
// copyStateXmlToBinary (taking an element) cannot give.
inline juce::MemoryBlock hostEnvelope (const void* text, size_t size)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) stateEnvelopeMagic);
    out.writeInt ((int) size);
    out.write (text, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock hostEnvelope (const juce::String& text)
{
    return hostEnvelope (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// An element of the tree, root included, with the most attributes. Walks the tree
// without recursion, so that a deep one cannot exhaust the stack.
inline const juce::XmlElement& elementWithMostAttributes (const juce::XmlElement& root)
{
    const auto* most = &root;
    std::vector<const juce::XmlElement*> pending { &root };

    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();

        if (element->getNumAttributes() > most->getNumAttributes())
            most = element;

        for (auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return *most;
}

} // namespace partiva::test
