/*
 * Loads the built VST3 bundle through JUCE's host and checks what a host sees. It covers the
 * plug-in's description, its parameter list against a table written here, the sound of one note,
 * and the bus layouts it accepts. Expected parameters are compared by index, so expectedParameters
 * must list them in the plug-in's order. Values are read back through each parameter's text. The
 * audio helpers play silent blocks with MIDI at the start, keep channel 0, and measure a peak or
 * the strongest frequency of a stretch.
 */
#include "HostedPartiva.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr int ownParameterCount = 374;

// What a host must find, written out here independently of the instrument's code.
struct ExpectedParameter
{
    juce::String name;
    float minimum, maximum, defaultValue;
    float skewCentre;   // 0 for a linear range
    bool isInt;
};

std::vector<ExpectedParameter> expectedParameters()
{
    struct Kind { const char* name; float minimum, maximum, defaultValue, centre; };
    const Kind kinds[] {
        { "Legacy Ratio", 0.125f, 32.0f, 1.0f, 3.0f },
        { "Pitch", -48.0f, 48.0f, 0.0f, 0.0f },
        { "Detune", -100.0f, 100.0f, 0.0f, 0.0f },
        { "Gain", 0.0f, 1.0f, 0.7f, 0.0f },
        { "Pan", -1.0f, 1.0f, 0.0f, 0.0f },
        { "Attack", 0.001f, 10.0f, 0.025f, 0.35f },
        { "Decay", 0.001f, 10.0f, 0.22f, 0.35f },
        { "Sustain", 0.0f, 1.0f, 0.65f, 0.0f },
        { "Release", 0.001f, 20.0f, 0.32f, 0.35f },
        { "Morph", 0.0f, 1.0f, 0.0f, 0.0f },
    };

    // The list holds three global entries, then all ten kinds for layers 1 to 10 and nine kinds
    // (no Legacy Ratio) for layers 11 to 40, then Layers. That gives 3 + 100 + 270 + 1 = 374, the
    // count the test asserts.
    std::vector<ExpectedParameter> list {
        { "Legacy Layers", 1.0f, 10.0f, 1.0f, 0.0f, true },
        { "Morph", 0.0f, 1.0f, 0.0f, 0.0f, false },
        { "Output", 0.0f, 1.0f, 0.7f, 0.0f, false },
    };

    for (int layer = 1; layer <= 40; ++layer)
        for (int k = (layer <= 10 ? 0 : 1); k < 10; ++k)
            list.push_back ({ "Layer " + juce::String (layer) + " " + kinds[k].name,
                              kinds[k].minimum, kinds[k].maximum, kinds[k].defaultValue, kinds[k].centre, false });

    list.push_back ({ "Layers", 0.0f, 40.0f, 1.0f, 0.0f, true });
    return list;
}

// The plain value at a normalised position, as a skewed range defines it.
float expectedValueAt (const ExpectedParameter& p, float proportion)
{
    // Integer ranges round to the nearest step. For Layers, 0.8 gives round(32) = 32; for Legacy
    // Layers, 0.25 gives round(3.25) = 3.
    if (p.isInt)
        return std::round (p.minimum + (p.maximum - p.minimum) * proportion);

    if (p.skewCentre == 0.0f)
        return p.minimum + (p.maximum - p.minimum) * proportion;

    // This skew puts the centre at proportion 0.5, with plain = min + range · proportion^(1/skew).
    // For Attack, (0.35 − 0.001)/9.999 ≈ 0.0349 gives skew ≈ 0.207, and 0.5^(1/0.207) ≈ 0.0349
    // maps back to 0.35.
    const float skew = std::log (0.5f) / std::log ((p.skewCentre - p.minimum) / (p.maximum - p.minimum));
    return p.minimum + (p.maximum - p.minimum) * std::exp (std::log (proportion) / skew);
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    return partiva::test::loadHostedPartiva (sampleRate, blockSize);
}

// Plays blocks of silence (apart from the MIDI given for the first one) and keeps channel 0.
std::vector<float> play (juce::AudioPluginInstance& instance, int channels, int blocks, juce::MidiBuffer firstBlockMidi)
{
    juce::AudioBuffer<float> buffer (channels, blockSize);
    std::vector<float> output;

    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        // swapWith moves the caller's events into the first block and leaves the later blocks
        // empty.
        if (b == 0)
            midi.swapWith (firstBlockMidi);

        instance.processBlock (buffer, midi);
        // Only channel 0 is kept, so mono and stereo runs give the same length: blocks × 512
        // samples.
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    return output;
}

// The frequency of the strongest DFT bin between 20 Hz and 5 kHz of a Hann-windowed stretch.
double strongestFrequency (const std::vector<float>& samples, size_t start, int length)
{
    // With 8192 samples at 44100 Hz, each bin is about 5.38 Hz wide, so bins 3 to 928 are scanned.
    const double binWidth = sampleRate / length;
    double bestMagnitude = -1.0, bestFrequency = 0.0;

    for (int bin = (int) (20.0 / binWidth); bin <= (int) (5000.0 / binWidth); ++bin)
    {
        double re = 0.0, im = 0.0;

        for (int i = 0; i < length; ++i)
        {
            // The Hann window tapers the stretch's cut ends, which reduces leakage into distant
            // bins.
            const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (length - 1));
            const double phase = 2.0 * juce::MathConstants<double>::pi * bin * i / length;
            re += window * samples[start + (size_t) i] * std::cos (phase);
            im -= window * samples[start + (size_t) i] * std::sin (phase);
        }

        // The squared magnitude is enough to compare bins, so the square root is skipped.
        const double magnitude = re * re + im * im;
        if (magnitude > bestMagnitude)
        {
            bestMagnitude = magnitude;
            bestFrequency = bin * binWidth;
        }
    }

    return bestFrequency;
}

float peakOf (const std::vector<float>& samples, size_t begin, size_t end)
{
    float peak = 0.0f;
    // Takes the peak of absolute values over [begin, end), which is 0 for an empty range.
    for (size_t i = begin; i < end; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

juce::AudioProcessor::BusesLayout outputOnly (const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (set);
    return layout;
}

TEST (HostedPlugin, IsTheInstrumentPartiva)
{
    const auto description = partiva::test::describeHostedPartiva();
    ASSERT_NE (description, nullptr) << "no single plug-in in " << PARTIVA_VST3_BUNDLE;

    EXPECT_EQ (description->name, "Partiva");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_TRUE (description->isInstrument);
    EXPECT_EQ (description->version, "0.1.3");
    EXPECT_TRUE (description->category.contains ("Instrument"));
    EXPECT_TRUE (description->category.contains ("Synth"));
    EXPECT_EQ (description->numInputChannels, 0);
    EXPECT_EQ (description->numOutputChannels, 2);
}

TEST (HostedPlugin, ShowsItsParametersInOrderWithNamesRangesDefaultsAndSkews)
{
    const auto instance = loadPlugin();
    ASSERT_NE (instance, nullptr);

    const auto expected = expectedParameters();
    ASSERT_EQ ((int) expected.size(), ownParameterCount);

    const auto& parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), ownParameterCount);

    // Reads the plain value as a host would display it and parses it back to a number, so it
    // relies on each parameter's text being its value.
    const auto plainAt = [] (juce::AudioProcessorParameter& p, float proportion)
    {
        return p.getText (proportion, 1024).getFloatValue();
    };

    for (int i = 0; i < ownParameterCount; ++i)
    {
        auto& parameter = *parameters[i];
        const auto& want = expected[(size_t) i];
        SCOPED_TRACE (want.name);

        EXPECT_EQ (parameter.getName (1024), want.name);
        EXPECT_TRUE (parameter.isAutomatable());

        // The tolerance scales with the range: Release spans 19.999, which gives about 2e-4, while
        // a range under 1 keeps 1e-5.
        const float tolerance = 1e-5f * std::max (1.0f, want.maximum - want.minimum);
        EXPECT_NEAR (plainAt (parameter, 0.0f), want.minimum, tolerance);
        EXPECT_NEAR (plainAt (parameter, 1.0f), want.maximum, tolerance);
        EXPECT_NEAR (plainAt (parameter, parameter.getDefaultValue()), want.defaultValue, tolerance);
        EXPECT_NEAR (plainAt (parameter, parameter.getValue()), want.defaultValue, tolerance);

        for (const float proportion : { 0.25f, 0.5f, 0.8f })
            EXPECT_NEAR (plainAt (parameter, proportion), expectedValueAt (want, proportion), 1e-4f * std::max (1.0f, want.maximum - want.minimum))
                << "at " << proportion;

        if (want.skewCentre != 0.0f)
        {
            // A skewed parameter must show its centre value halfway along.
            EXPECT_NEAR (plainAt (parameter, 0.5f), want.skewCentre, 1e-4f);
        }
    }

    // Whatever follows is the wrapper's own (its bypass and MIDI controller parameters).
    const auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // The bypass must come after the instrument's own parameters, so indices below 374 stay the
    // instrument's.
    EXPECT_GE (bypass->getParameterIndex(), ownParameterCount);

    for (int i = ownParameterCount; i < parameters.size(); ++i)
    {
        const auto name = parameters[i]->getName (1024);
        EXPECT_TRUE (parameters[i] == bypass || name.startsWith ("MIDI CC ")) << name;
    }
}

TEST (HostedPlugin, ANoteSoundsAtItsFrequencyAndDecaysToSilenceAfterItsNoteOff)
{
    for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        SCOPED_TRACE (set.getDescription());
        const auto instance = loadPlugin();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->setBusesLayout (outputOnly (set)));
        instance->prepareToPlay (sampleRate, blockSize);

        juce::MidiBuffer noteOn;
        noteOn.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        // Forty blocks of 512 give 20480 samples. The stretch from 4096 to 12288 skips the attack
        // and stays inside the held note.
        const auto sounding = play (*instance, set.size(), 40, noteOn);

        const int length = 8192;
        const size_t start = 4096;
        EXPECT_GT (peakOf (sounding, start, start + length), 0.01f);
        // MIDI note 69 is A at 440 Hz; one bin width is allowed either way.
        EXPECT_NEAR (strongestFrequency (sounding, start, length), 440.0, sampleRate / length);

        juce::MidiBuffer noteOff;
        noteOff.addEvent (juce::MidiMessage::noteOff (1, 69), 0);
        const auto released = play (*instance, set.size(), 160, noteOff);
        // 160 blocks are 81920 samples, about 1.86 s. Only the last 22050 samples (half a second)
        // must fall below 1e-5.
        const size_t lastHalfSecond = released.size() - (size_t) (sampleRate / 2);
        EXPECT_LT (peakOf (released, lastHalfSecond, released.size()), 1e-5f);

        instance->releaseResources();
    }
}

TEST (HostedPlugin, OffersMonoAndStereoOutputsAndRefusesInputs)
{
    const auto instance = loadPlugin();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");

    EXPECT_TRUE (instance->checkBusesLayoutSupported (outputOnly (juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (outputOnly (juce::AudioChannelSet::mono())));
    // Only mono and stereo outputs are accepted, so 5.1 must be refused.
    EXPECT_FALSE (instance->checkBusesLayoutSupported (outputOnly (juce::AudioChannelSet::create5point1())));

    auto withInput = outputOnly (juce::AudioChannelSet::stereo());
    withInput.inputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (instance->checkBusesLayoutSupported (withInput));
    // Any input bus makes the layout unsupported, so setBusesLayout must return false for it too.
    EXPECT_FALSE (instance->setBusesLayout (withInput));

    EXPECT_TRUE (instance->setBusesLayout (outputOnly (juce::AudioChannelSet::mono())));
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 1);
    EXPECT_TRUE (instance->setBusesLayout (outputOnly (juce::AudioChannelSet::stereo())));
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

} // namespace
