// What the engine sounds like: pitch, envelope shape, stealing without clicks, mono fold-down.

#include "ReferenceVoiceEngine.h"

#include "engine/EngineOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace partiva::test
{
namespace
{
using Access = VoiceEngineTestAccess;

// The power of one frequency in the signal: one bin of a Hann-windowed DFT, at any frequency.
double powerAt (const std::vector<float>& signal, double frequency, double sampleRate)
{
    constexpr double twoPi = 2.0 * 3.14159265358979323846;
    double re = 0.0;
    double im = 0.0;

    for (size_t i = 0; i < signal.size(); ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (twoPi * (double) i / (double) signal.size());
        const double angle = twoPi * frequency * (double) i / sampleRate;
        re += window * signal[i] * std::cos (angle);
        im -= window * signal[i] * std::sin (angle);
    }

    return (re * re + im * im) / ((double) signal.size() * (double) signal.size());
}

// The largest magnitude in each window of the signal.
std::vector<float> peaks (const std::vector<float>& signal, int window)
{
    std::vector<float> result;

    for (size_t start = 0; start + (size_t) window <= signal.size(); start += (size_t) window)
    {
        float peak = 0.0f;

        for (size_t i = start; i < start + (size_t) window; ++i)
            peak = std::max (peak, std::fabs (signal[i]));

        result.push_back (peak);
    }

    return result;
}

TEST (VoiceEngineSound, SineLayerSoundsAtItsFrequency)
{
    struct Case
    {
        const char* name;
        float pitch, detune, ratio;
        int wheel;
        double expected;
    };

    const Case cases[] = {
        { "A4", 0.0f, 0.0f, 1.0f, 8192, 440.0 },
        { "an octave up by pitch", 12.0f, 0.0f, 1.0f, 8192, 880.0 },
        { "a semitone up by detune", 0.0f, 100.0f, 1.0f, 8192, 440.0 * std::pow (2.0, 1.0 / 12.0) },
        { "a fifth down", -7.0f, 0.0f, 1.0f, 8192, 440.0 * std::pow (2.0, -7.0 / 12.0) },
        { "ratio 3", 0.0f, 0.0f, 3.0f, 8192, 1320.0 },
        { "wheel fully up", 0.0f, 0.0f, 1.0f, 16383, 440.0 * std::pow (2.0, 2.0 / 12.0) },
    };

    constexpr double rate = 48000.0;

    for (const auto& c : cases)
    {
        EngineRig rig (rate, 1);
        rig.snapshot->layerValue (0, ratio) = c.ratio;
        rig.snapshot->layerValue (0, pitch) = c.pitch;
        rig.snapshot->layerValue (0, detune) = c.detune;
        rig.snapshot->layerValue (0, attack) = 0.001f;
        rig.snapshot->layerValue (0, sustain) = 1.0f;
        rig.engine->setPitchWheel (0, c.wheel);
        rig.engine->noteOn (0, 69, 1.0f);
        rig.render (2400);

        const auto signal = rig.render (9600);
        const double wanted = powerAt (signal, c.expected, rate);
        EXPECT_GT (wanted, 1e-4) << c.name;

        // A semitone away already holds less than a thousandth of the power.
        for (double other : { c.expected * 0.5, c.expected * 0.94, c.expected * 1.06, c.expected * 2.0, c.expected * 3.0 })
            EXPECT_LT (powerAt (signal, other, rate), wanted * 1e-3) << c.name << " at " << other << " Hz";
    }
}

TEST (VoiceEngineSound, MorphMovesTheSpectrumFromSineToSaw)
{
    constexpr double rate = 48000.0;
    double secondHarmonic[2] {};

    for (int m = 0; m < 2; ++m)
    {
        EngineRig rig (rate, 1, WaveformShape::sine, WaveformShape::saw);
        rig.snapshot->morph = (float) m;
        rig.snapshot->layerValue (0, attack) = 0.001f;
        rig.snapshot->layerValue (0, sustain) = 1.0f;
        rig.engine->noteOn (0, 57, 1.0f);
        rig.render (2400);
        const auto signal = rig.render (4800);
        secondHarmonic[m] = powerAt (signal, 440.0, rate) / powerAt (signal, 220.0, rate);
    }

    EXPECT_LT (secondHarmonic[0], 1e-5);
    EXPECT_NEAR (secondHarmonic[1], 0.25, 0.05);   // a saw's second harmonic has half the amplitude
}

TEST (VoiceEngineSound, EnvelopeFollowsAttackDecaySustainRelease)
{
    // At 48 kHz: attack 50 ms, decay 100 ms to 0.4, release 100 ms from 300 ms on.
    constexpr int perMillisecond = 48;
    EngineRig rig (48000.0, 1);
    rig.snapshot->layerValue (0, attack) = 0.05f;
    rig.snapshot->layerValue (0, decay) = 0.1f;
    rig.snapshot->layerValue (0, sustain) = 0.4f;
    rig.snapshot->layerValue (0, release) = 0.1f;
    rig.engine->noteOn (0, 81, 1.0f);   // 880 Hz: a window of 2 ms holds a peak

    std::vector<float> signal = rig.render (300 * perMillisecond);
    rig.engine->noteOff (0, 81);
    const auto& tail = rig.render (150 * perMillisecond);
    signal.insert (signal.end(), tail.begin(), tail.end());

    const auto level = peaks (signal, 2 * perMillisecond);   // one value per 2 ms
    const float full = level[25];                             // the end of the attack

    auto at = [&] (int milliseconds) { return level[(size_t) milliseconds / 2] / full; };

    EXPECT_NEAR (at (10), 0.22f, 0.05f);   // linear rise
    EXPECT_NEAR (at (24), 0.5f, 0.05f);
    EXPECT_NEAR (at (100), 0.7f, 0.05f);   // halfway down the decay: 1 - 0.6 / 2
    EXPECT_NEAR (at (200), 0.4f, 0.03f);   // sustain
    EXPECT_NEAR (at (290), 0.4f, 0.03f);
    EXPECT_NEAR (at (350), 0.2f, 0.05f);   // halfway through the release
    EXPECT_EQ (at (420), 0.0f);            // over after 100 ms
    EXPECT_EQ (rig.voice (0).note, -1);
}

TEST (VoiceEngineSound, StolenVoiceFadesThroughTheTailInsteadOfClicking)
{
    // One loud voice, the oldest, among 15 silent ones; a 17th note steals it at a moment
    // when it is near its peak. Cutting it instead (all sound off) shows the click avoided.
    float largestStep[2] {};
    float peak = 0.0f;

    for (int variant = 0; variant < 2; ++variant)
    {
        EngineRig rig (48000.0, 1);
        rig.snapshot->layerValue (0, attack) = 0.001f;
        rig.snapshot->layerValue (0, sustain) = 1.0f;
        rig.snapshot->layerValue (0, gain) = 1.0f;
        rig.snapshot->output = 1.0f;
        rig.engine->noteOn (1, 36, 1.0f);   // 65 Hz

        for (int n = 0; n < 15; ++n)
            rig.engine->noteOn (0, 40 + n, 0.0f);

        peak = 0.0f;

        for (float x : rig.render (2400))
            peak = std::max (peak, std::fabs (x));

        float previous = rig.render (1)[0];

        while (std::fabs (previous) < 0.9f * peak)
            previous = rig.render (1)[0];

        if (variant == 0)
            rig.engine->noteOn (0, 90, 0.0f);
        else
            rig.engine->allNotesOff (1, true);

        for (float x : rig.render (480))
        {
            largestStep[variant] = std::max (largestStep[variant], std::fabs (x - previous));
            previous = x;
        }
    }

    ASSERT_GT (peak, 0.1f);
    EXPECT_GT (largestStep[1], 0.85f * peak);    // a cut jumps by the whole level
    EXPECT_LT (largestStep[0], 0.03f * peak);    // the tail falls by at most 1.4% per sample
}

TEST (VoiceEngineSound, MonoIsTheFoldedStereo)
{
    auto play = [] (EngineRig& rig)
    {
        rig.snapshot->layerCount = 3;

        for (int l = 0; l < 3; ++l)
        {
            rig.snapshot->values[(size_t) l] = defaultSnapshot (3).values[(size_t) l];
            rig.snapshot->layerValue (l, pan) = -0.8f + 0.8f * (float) l;   // spread left to right
            rig.snapshot->layerValue (l, pitch) = 7.0f * (float) l;
        }

        rig.engine->noteOn (0, 60, 0.7f);
        rig.engine->noteOn (0, 67, 0.7f);
    };

    EngineRig stereo (48000.0, 3);
    EngineRig mono (48000.0, 3);
    play (stereo);
    play (mono);

    for (int block = 0; block < 8; ++block)
    {
        stereo.render (300);
        mono.render (300, true);

        bool sidesDiffer = false;

        for (size_t i = 0; i < 300; ++i)
        {
            // Quiet enough that the stereo sides are unclipped mixes.
            ASSERT_LT (std::fabs (stereo.left[i]), 0.8f);
            ASSERT_LT (std::fabs (stereo.right[i]), 0.8f);
            EXPECT_EQ (mono.left[i], softClip ((stereo.right[i] + stereo.left[i]) * 0.70710677f)) << block << ":" << i;
            sidesDiffer = sidesDiffer || stereo.left[i] != stereo.right[i];
        }

        EXPECT_TRUE (sidesDiffer);
    }
}

TEST (VoiceEngineSound, LoudChordsAreSoftClipped)
{
    EngineRig rig (48000.0, 8);

    for (int l = 0; l < 8; ++l)
    {
        rig.snapshot->layerValue (l, gain) = 1.0f;
        rig.snapshot->layerValue (l, attack) = 0.001f;
        rig.snapshot->layerValue (l, sustain) = 1.0f;
    }

    rig.snapshot->output = 1.0f;

    for (int n = 0; n < 16; ++n)
        rig.engine->noteOn (0, 36, 1.0f);   // in phase: 16 times one voice

    float largest = 0.0f;

    for (float x : rig.render (4800))
        largest = std::max (largest, std::fabs (x));

    EXPECT_GT (largest, 0.95f);
    EXPECT_LE (largest, 1.0f);
}

} // namespace
} // namespace partiva::test
