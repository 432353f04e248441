/*
 * Checks that a patch survives a host's save and load. One instance is set far from the defaults
 * and plays a fixed chord. A second, untouched instance plays the same chord to show that the
 * patch changes the sound. A third instance takes the first one's saved state, and must then
 * report the first one's parameter values and play the chord with every sample equal. Each
 * instance is loaded fresh from the built bundle, and playChord prepares and releases it around
 * its own blocks.
 */
#include "HostedPartiva.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

constexpr double stateSampleRate = 44100.0;
constexpr int stateBlockSize = 256;
// Indices below this are the instrument's own parameters; the wrapper's come after, so the
// comparison stops here.
constexpr int instrumentParameterCount = 374;

std::unique_ptr<juce::AudioPluginInstance> loadInstance()
{
    return partiva::test::loadHostedPartiva (stateSampleRate, stateBlockSize);
}

// The same chord for every instance: notes, a pitch bend and a release, in stereo.
std::vector<float> playChord (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (stateSampleRate, stateBlockSize);
    juce::AudioBuffer<float> buffer (2, stateBlockSize);
    std::vector<float> output;

    // Sixty blocks of 256 frames. Each block appends channel 0 and then channel 1, so the result
    // holds 60 × 2 × 256 = 30720 values. The note at 64 is never released.
    for (int block = 0; block < 60; ++block)
    {
        juce::MidiBuffer midi;

        if (block == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80), 37);
        }
        else if (block == 20)
        {
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 10000), 5);
        }
        else if (block == 40)
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, 57), 100);
        }

        buffer.clear();
        instance.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            output.insert (output.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + stateBlockSize);
    }

    instance.releaseResources();
    return output;
}

// A patch far from the default: more layers, other pitches, gains, pans and morphs.
void shapePatch (juce::AudioPluginInstance& instance)
{
    const std::vector<std::pair<juce::String, float>> settings {
        { "Layers", 3.0f / 40.0f },
        { "Morph", 0.6f },
        { "Output", 0.9f },
        { "Layer 1 Pitch", 0.625f },
        { "Layer 2 Pitch", 0.375f },
        { "Layer 2 Gain", 0.4f },
        { "Layer 2 Pan", 0.1f },
        { "Layer 3 Detune", 0.8f },
        { "Layer 3 Morph", 0.9f },
        { "Layer 1 Attack", 0.1f },
        { "Layer 1 Release", 0.2f },
    };

    for (auto& [name, value] : settings)
    {
        auto* parameter = partiva::test::findParameter (instance, name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (value);
    }
}

// Counts the positions that differ plus the difference in length, so vectors of unequal length
// never count as equal. For example, sizes 3 and 5 with one mismatch among the first three give 1
// + 2 = 3.
size_t differingSamples (const std::vector<float>& a, const std::vector<float>& b)
{
    size_t count = 0;

    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            ++count;

    return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

TEST (HostState, StateSavedFromOneInstanceMakesAnotherPlayTheSame)
{
    const auto source = loadInstance();
    ASSERT_NE (source, nullptr);
    shapePatch (*source);
    const auto sourceSound = playChord (*source);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    const auto untouched = loadInstance();
    ASSERT_NE (untouched, nullptr);
    const auto defaultSound = playChord (*untouched);
    ASSERT_GT (differingSamples (sourceSound, defaultSound), 0u); // the patch does matter

    const auto restored = loadInstance();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    // The instrument's own parameters; the wrapper's MIDI controller parameters follow them.
    for (int i = 0; i < instrumentParameterCount; ++i)
        EXPECT_NEAR (restored->getParameters()[i]->getValue(), source->getParameters()[i]->getValue(), 1e-6f)
            << source->getParameters()[i]->getName (1024);

    EXPECT_EQ (differingSamples (playChord (*restored), sourceSound), 0u);
}

} // namespace
