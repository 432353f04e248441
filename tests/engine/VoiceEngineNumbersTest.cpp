// The engine's defined numbers: table choice, pitch wheel, clipper, declick tail, sample rate
// guard, amplitudes, the Nyquist fade and the shortest attack.

#include "ReferenceVoiceEngine.h"

#include "engine/EngineOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace partiva::test
{
namespace
{
using Access = VoiceEngineTestAccess;

// 440 Hz at 44100 Hz advances the phase by 440/44100 ≈ 0.009977 of a cycle per sample. At that
// rate the test expects table 4, blended about 0.53 of the way toward table 5.
TEST (VoiceEngineTableChoice, A440At44100UsesTable4BlendedTowardTable5)
{
    EngineRig rig (44100.0, 1);
    rig.engine->noteOn (0, 69, 1.0f);
    rig.render (1);

    const auto& layers = rig.voice (0).layers;
    EXPECT_NEAR (layers.phaseIncrement.target[0], 440.0f / 44100.0f, 1e-6f);
    EXPECT_NEAR (layers.phaseIncrement.target[0], 0.00998f, 1e-5f);
    EXPECT_EQ (layers.tableIndex[0], 4);
    EXPECT_NEAR (layers.tableFraction[0], 0.53f, 0.01f);
}

// Note 0 is the lowest MIDI note. For it the test expects table 6 with no blend toward any other
// table.
TEST (VoiceEngineTableChoice, LowNotesUseTheFullTableAndNoBlend)
{
    EngineRig rig (48000.0, 1);
    rig.engine->noteOn (0, 0, 1.0f);
    rig.render (1);

    EXPECT_EQ (rig.voice (0).layers.tableIndex[0], 6);
    EXPECT_EQ (rig.voice (0).layers.tableFraction[0], 0.0f);
}

TEST (VoiceEngineTableChoice, HighFundamentalsFadeOutBeforeNyquist)
{
    struct Case
    {
        double sampleRate;
        int note;
        float expectedFade;   // of the layer's amplitude
    };

    // 440 Hz is f = 0.46 of 956.52 Hz (half faded) and f = 0.5 of 880 Hz (silent).
    const Case cases[] = {
        { 48000.0, 69, 1.0f },
        { 440.0 / 0.46, 69, 0.5f },
        { 880.0, 69, 0.0f },
        { 8000.0, 127, 0.0f },
    };

    for (const auto& c : cases)
    {
        EngineRig rig (c.sampleRate, 1);
        rig.snapshot->layerValue (0, gain) = 1.0f;
        rig.snapshot->layerValue (0, pan) = -1.0f;  // pan fully left: gainLeft is the whole amplitude
        rig.engine->noteOn (0, c.note, 1.0f);
        rig.render (1);

        // 0.55 is the amplitude of a lone layer at full gain and velocity, scaled by the expected
        // fade. At 8000 Hz, note 127 (about 12.5 kHz) lies above Nyquist, so it is fully faded.
        EXPECT_NEAR (rig.voice (0).layers.gainLeft.target[0], 0.55f * c.expectedFade, 1e-3f) << c.sampleRate;

        // Above f = 0.23 only the fundamental's table remains.
        if (c.expectedFade < 1.0f)
        {
            EXPECT_EQ (rig.voice (0).layers.tableIndex[0], 0) << c.sampleRate;
        }
    }
}

// With four layers the full-velocity amplitude is 0.275, half of one layer's 0.55. Each side then
// receives 0.275 × √½ ≈ 0.1945.
TEST (VoiceEngineAmplitude, FourLayersAtFullVelocityHaveBase0275)
{
    EngineRig rig (48000.0, 4);

    for (int l = 0; l < 4; ++l)
        rig.snapshot->layerValue (l, gain) = 1.0f;

    rig.engine->noteOn (0, 60, 1.0f);
    rig.render (1);

    for (int l = 0; l < 4; ++l)
    {
        // Pan 0 shares the amplitude equally at constant power.
        EXPECT_FLOAT_EQ (rig.voice (0).layers.gainLeft.target[l], 0.275f * 0.70710677f);
        EXPECT_FLOAT_EQ (rig.voice (0).layers.gainRight.target[l], 0.275f * 0.70710677f);
    }
}

// The cases show the two halves of the wheel scale differently. Below 8192 the factor is 2/8192 (0
// gives −2, 4096 gives −1). Above it the factor is 2/8191 (16383 gives +2, 12288 gives 8192/8191).
// Channel 2 must stay unbent throughout.
TEST (VoiceEnginePitchWheel, FourteenBitValuesToSemitones)
{
    const struct
    {
        int value;
        float semitones;
    } cases[] = {
        { 0, -2.0f }, { 8192, 0.0f }, { 16383, 2.0f }, { 12288, 4096.0f * 2.0f / 8191.0f }, { 4096, -1.0f },
    };

    VoiceEngine engine;
    engine.prepare (48000.0);

    for (const auto& c : cases)
    {
        engine.setPitchWheel (3, c.value);
        EXPECT_EQ (Access::pitchBend (engine, 3), c.semitones) << c.value;
        EXPECT_EQ (Access::pitchBend (engine, 2), 0.0f);
    }
}

// A full upward bend is +2 semitones, so the played frequency is 440 × 2^(2/12) ≈ 493.88 Hz and
// the script's pitch input is 69 + 2 = 71.
TEST (VoiceEnginePitchWheel, BendShiftsThePlayedFrequencyAndTheFormulaPitch)
{
    EngineRig rig (48000.0, 1);
    rig.engine->setPitchWheel (0, 16383);
    rig.engine->noteOn (0, 69, 1.0f);
    rig.render (1);

    EXPECT_NEAR (rig.voice (0).layers.phaseIncrement.target[0] * 48000.0f, 440.0f * std::pow (2.0f, 2.0f / 12.0f), 0.01f);
    EXPECT_EQ (Access::makeInputs (*rig.engine, 0, 1, 0).pitch, 71.0f);
}

// Values up to 0.8 in magnitude pass through unchanged. At ±1 the expected output is ±(0.8 +
// 0.2·tanh(1)). Inputs far beyond that must stay within ±1.
TEST (VoiceEngineClipper, Values)
{
    const struct
    {
        float in;
        float out;
    } exact[] = {
        { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 0.8f, 0.8f }, { -0.8f, -0.8f },
        { 1.0f, 0.8f + 0.2f * std::tanh (1.0f) }, { -1.0f, -(0.8f + 0.2f * std::tanh (1.0f)) },
    };

    for (const auto& c : exact)
        EXPECT_EQ (softClip (c.in), c.out) << c.in;

    EXPECT_GE (softClip (-3.0f), -1.0f);
    EXPECT_LT (softClip (-3.0f), -0.999f);
    EXPECT_LE (softClip (1000.0f), 1.0f);

    // Continuous with slope 1 at the threshold, rising beyond it until float rounding
    // reaches 1, never past it.
    EXPECT_NEAR (softClip (0.801f), 0.801f, 1e-5f);
    float previous = softClip (0.8f);

    // Above 1.5 the curve is so close to 1 that neighbouring inputs can round to the same float,
    // so from there on only non-decreasing output is required.
    for (float x = 0.81f; x < 3.0f; x += 0.01f)
    {
        if (x < 1.5f)
            EXPECT_GT (softClip (x), previous) << x;
        else
            EXPECT_GE (softClip (x), previous) << x;

        EXPECT_LE (softClip (x), 1.0f);
        previous = softClip (x);
    }
}

// A rate of 0, a rate below 1, a negative rate or NaN all become 1 Hz. The tail coefficient is
// exp(−1 / (rate × 0.0015)), computed in double and rounded to float. At 48000 Hz that is
// exp(−1/72), so 72 samples bring the tail to 1/e.
TEST (VoiceEnginePrepare, SampleRateGuardAndTailCoefficient)
{
    const struct
    {
        double requested;
        double used;
    } cases[] = {
        { 48000.0, 48000.0 }, { 44100.0, 44100.0 }, { 0.0, 1.0 }, { -5.0, 1.0 }, { 0.5, 1.0 },
        { std::numeric_limits<double>::quiet_NaN(), 1.0 },
    };

    for (const auto& c : cases)
    {
        VoiceEngine engine;
        engine.prepare (c.requested);
        EXPECT_EQ (Access::sampleRate (engine), c.used) << c.requested;
        EXPECT_EQ (Access::tailCoefficient (engine), (float) std::exp (-1.0 / (c.used * 0.0015))) << c.requested;
    }

    // The tail falls to 1/e in 1.5 ms.
    VoiceEngine engine;
    engine.prepare (48000.0);
    EXPECT_NEAR (std::pow (Access::tailCoefficient (engine), 72.0f), 0.36788f, 1e-4f);
}

// The attack rate is 1 / (0.001 × 1000) = 1. The first sample outputs the envelope before its
// step, which is 0, and the layer is already in decay. The second sample outputs the full 1.
TEST (VoiceEngineEnvelope, AttackOfOneSampleOrLessGivesZeroThenOne)
{
    // attack 0.001 s at 1000 Hz: a rate of exactly 1.
    EngineRig rig (1000.0, 1);
    rig.snapshot->layerValue (0, attack) = 0.001f;
    rig.snapshot->layerValue (0, decay) = 1.0f;
    rig.engine->noteOn (0, 60, 1.0f);

    rig.render (1);
    EXPECT_EQ (rig.voice (0).layers.attackRate[0], 1.0f);
    EXPECT_EQ (rig.voice (0).layers.envelope[0], 0.0f);
    EXPECT_EQ (rig.voice (0).layers.stageOf (0), EnvelopeStage::decay);

    rig.render (1);
    EXPECT_EQ (rig.voice (0).layers.envelope[0], 1.0f);
}

// At 1000 Hz a 4.5 ms attack lasts 4.5 samples, a rate of 1/4.5 = 2/9. A sixth step would
// overshoot to 10/9, yet the test expects exactly 1 there. The 0.1 s decay then moves the envelope
// only slightly toward 0.25.
TEST (VoiceEngineEnvelope, CompletedAttackPassesThroughExactlyOne)
{
    EngineRig rig (1000.0, 1);
    rig.snapshot->layerValue (0, attack) = 0.0045f;   // rate 0.2222...
    rig.snapshot->layerValue (0, decay) = 0.1f;
    rig.snapshot->layerValue (0, sustain) = 0.25f;
    rig.engine->noteOn (0, 60, 1.0f);

    std::vector<float> envelope;

    for (int i = 0; i < 8; ++i)
    {
        rig.render (1);
        envelope.push_back (rig.voice (0).layers.envelope[0]);
    }

    // 0, 2/9, 4/9, 6/9, 8/9, then the decay starts at exactly 1 and falls toward 0.25.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (envelope[(size_t) i], (float) i * 0.2222222f, 1e-5f) << i;

    EXPECT_EQ (envelope[5], 1.0f);
    EXPECT_LT (envelope[6], 1.0f);
    EXPECT_GT (envelope[6], 0.25f);
}

// The note lands in voice 0, the first free voice, even though it is on channel 2. ltime is 480 /
// 48000 = 0.01 s and gtime is the clock, 96000 / 48000 = 2 s. The pitch is 64 lowered by the full
// 2-semitone bend, giving 62.
TEST (VoiceEngineInputs, TimesInSecondsFromSampleCounts)
{
    EngineRig rig (48000.0, 3);
    rig.engine->noteOn (2, 64, 1.0f);
    rig.engine->setPitchWheel (2, 0);
    rig.render (480);

    const auto inputs = Access::makeInputs (*rig.engine, 0, 3, 96000);
    EXPECT_EQ (inputs.ltime, 480.0 / 48000.0);
    EXPECT_EQ (inputs.gtime, 2.0);
    EXPECT_EQ (inputs.pitch, 62.0f);
    EXPECT_EQ (inputs.layers, 3);
}

} // namespace
} // namespace partiva::test
