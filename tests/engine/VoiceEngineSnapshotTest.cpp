// The newest-voice snapshot, the layer morph rule, and how formulas reach the voices.

#include "ReferenceVoiceEngine.h"

#include "script/Interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace partiva::test
{
namespace
{
using Access = VoiceEngineTestAccess;

// Each of the snapshot's layer records must be fully zeroed, whatever the count passed to the
// call.
void expectEmptyLayers (const SpectrumSnapshot& s)
{
    for (const auto& layer : s.layers)
    {
        EXPECT_EQ (layer.frequency, 0.0f);
        EXPECT_EQ (layer.amplitude, 0.0f);
        EXPECT_EQ (layer.morph, 0.0f);
        EXPECT_EQ (layer.tableFraction, 0.0f);
        EXPECT_EQ (layer.tableIndex, 0);
    }
}

TEST (VoiceEngineSnapshot, WithoutASoundingVoice)
{
    EngineRig rig;
    rig.render (100);
    // Filled with non-default values, so the test proves which fields the call overwrites and
    // which it leaves untouched.
    auto s = std::make_unique<SpectrumSnapshot>();
    s->note = 12;
    s->layers[3].amplitude = 1.0f;
    s->epoch = 77;
    s->partialsA[0][0] = 0.5f;

    rig.engine->snapshotNewestVoice (*s, 7, true);

    // -1 marks that no voice is sounding; the inputs fall back to pitch 60, one layer and zero
    // times.
    EXPECT_EQ (s->note, -1);
    EXPECT_EQ (s->inputs.ltime, 0.0);
    EXPECT_EQ (s->inputs.gtime, 0.0);
    EXPECT_EQ (s->inputs.pitch, 60.0f);
    EXPECT_EQ (s->inputs.layers, 1);
    expectEmptyLayers (*s);
    EXPECT_EQ (s->epoch, 77u);              // the processor's part is left alone
    EXPECT_EQ (s->partialsA[0][0], 0.5f);
}

TEST (VoiceEngineSnapshot, DescribesTheNewestSoundingVoice)
{
    EngineRig rig (48000.0, 3);
    rig.snapshot->layerValue (1, pan) = 1.0f;   // layer 2 panned right
    rig.snapshot->layerValue (2, pitch) = 12.0f;  // layer 3 an octave up
    rig.snapshot->morph = 0.25f;
    // Wheel value 0 is the bottom of its range and bends channel 1 down two semitones, so note 57
    // plays as 55.
    rig.engine->setPitchWheel (1, 0);
    rig.engine->noteOn (0, 60, 1.0f);
    rig.engine->noteOn (1, 57, 1.0f);
    rig.engine->noteOn (0, 64, 1.0f);
    rig.render (480);
    rig.engine->noteOff (0, 64);
    rig.engine->allNotesOff (0, true);   // the newest note is gone: 57 on channel 1 remains
    rig.render (48);

    auto s = std::make_unique<SpectrumSnapshot>();
    rig.engine->snapshotNewestVoice (*s, 3, true);

    const auto& voice = rig.voice (1);
    ASSERT_EQ (voice.note, 57);
    EXPECT_EQ (s->note, 57);
    // The voice started before the first render, so it has heard all 480 + 48 = 528 samples; gtime
    // counts the same span.
    EXPECT_EQ (s->inputs.ltime, 528.0 / 48000.0);
    EXPECT_EQ (s->inputs.gtime, 528.0 / 48000.0);
    EXPECT_EQ (s->inputs.pitch, 55.0f);
    EXPECT_EQ (s->inputs.layers, 3);

    for (int j = 0; j < 3; ++j)
    {
        const auto& layer = s->layers[(size_t) j];
        const auto& ls = voice.layers;
        // A phase increment is in cycles per sample, so multiplying by the sample rate gives Hz.
        EXPECT_EQ (layer.frequency, 48000.0f * ls.phaseIncrement.current[j]);
        // Amplitude is the louder channel gain, scaled by the envelope and by the voice's output
        // gain.
        EXPECT_EQ (layer.amplitude, std::max (ls.gainLeft.current[j], ls.gainRight.current[j]) * ls.envelope[j] * voice.outputGain.current);
        EXPECT_EQ (layer.morph, 0.25f);
        EXPECT_EQ (layer.tableIndex, ls.tableIndex[j]);
        EXPECT_EQ (layer.tableFraction, ls.tableFraction[j]);
        EXPECT_GT (layer.amplitude, 0.0f);
    }

    // Note 57 is 220 Hz, here lowered by the two-semitone bend.
    EXPECT_NEAR (s->layers[0].frequency, 220.0f * std::pow (2.0f, -2.0f / 12.0f), 0.01f);
    // Layer 3's +12 semitones doubles layer 1's frequency.
    EXPECT_NEAR (s->layers[2].frequency, 2.0f * s->layers[0].frequency, 0.01f);
    // Only layer records 0 to 2 are filled for a count of 3; the rest stay zero.
    EXPECT_EQ (s->layers[3].frequency, 0.0f);   // only the given count is filled

    // Without layers only the inputs and the note.
    rig.engine->snapshotNewestVoice (*s, 3, false);
    EXPECT_EQ (s->note, 57);
    // With layers off, the note and inputs are still written but every layer record is cleared.
    expectEmptyLayers (*s);
}

// One row per case: the script, the three morph inputs (reference goes to legacyMorphReference),
// the result expected, and whether the invalid-value flag must be raised.
struct MorphCase
{
    const char* name;
    const char* script;
    float globalMorph, layerMorph, reference;
    float expected;
    bool flagged;
};

TEST (VoiceEngineLayerMorph, RuleOfTheLayerMorph)
{
    // Without formulas the result is global + layer - reference, clamped to 0 to 1, e.g. 0.3 + 0.5
    // - 0.2 = 0.6 and 0.9 + 0.5 = 1.4, clamped to 1. A formula result replaces that sum, and a
    // failing formula falls back to the raw value of its own scope, e.g. 0.45 rather than 0.55.
    // Layer index 2 is index 3 in the script, so index / 10 gives 0.3.
    const MorphCase cases[] = {
        { "parameters combine", "", 0.3f, 0.5f, 0.2f, 0.6f, false },
        { "clamped above", "", 0.9f, 0.5f, 0.0f, 1.0f, false },
        { "clamped below", "", 0.1f, 0.0f, 0.5f, 0.0f, false },
        { "a global formula overrides every layer", "def morph(time):\n    return 0.8\n", 0.3f, 0.5f, 0.2f, 0.8f, false },
        { "a layer formula", "def morph(index):\n    return index / 10\n", 0.3f, 0.5f, 0.2f, 0.3f, false },
        { "the layer formula beats the global one", "def morph(time):\n    return 0.8\ndef morph(index):\n    return 0.1\n", 0.3f, 0.5f, 0.2f, 0.1f, false },
        { "a failing layer formula falls back to the layer value", "def morph(index):\n    return 1 / 0\n", 0.3f, 0.45f, 0.2f, 0.45f, true },
        { "a failing global formula falls back to the global value", "def morph(time):\n    return log(0)\n", 0.35f, 0.5f, 0.2f, 0.35f, true },
    };

    for (const auto& c : cases)
    {
        auto program = makeProgram (WaveformShape::sine, WaveformShape::saw);
        ASSERT_EQ (compileInto (*program, c.script), "") << c.name;
        program->legacyMorphReference = c.reference;
        auto snapshot = defaultSnapshot (40);
        snapshot.morph = c.globalMorph;
        snapshot.layerValue (2, layerMorph) = c.layerMorph;

        bool flag = false;
        // Asked once with a flag pointer and once without, so the pointer is optional and must not
        // change the result.
        EXPECT_FLOAT_EQ (layerMorphValue (*program, snapshot, ScriptInputs {}, 2, &flag), c.expected) << c.name;
        EXPECT_EQ (flag, c.flagged) << c.name;
        EXPECT_FLOAT_EQ (layerMorphValue (*program, snapshot, ScriptInputs {}, 2, nullptr), c.expected) << c.name;

        // The voices follow the same rule.
        EngineRig rig (48000.0, 3);
        *rig.program = *program;
        *rig.snapshot = snapshot;
        // Three layers are enough to include layer 2, the one under test.
        rig.snapshot->layerCount = 3;
        rig.engine->noteOn (0, 60, 1.0f);
        rig.render (1);
        // The smoother's target holds the new value right after one sample; its current value
        // would still be moving.
        EXPECT_FLOAT_EQ (rig.voice (0).layers.morph.target[2], c.expected) << c.name;
        EXPECT_EQ (rig.engine->takeInvalidValueFlag(), c.flagged) << c.name;
        // Taking the flag clears it, so a second call straight afterwards must return false.
        EXPECT_FALSE (rig.engine->takeInvalidValueFlag()) << c.name;
    }
}

TEST (VoiceEngineFormulas, WithoutAScriptLayersPlayTheirParameters)
{
    EngineRig rig (48000.0, 12);
    auto& s = *rig.snapshot;

    for (int l = 0; l < 12; ++l)
    {
        auto& v = s.values[(size_t) l];
        // In order: ratio, pitch in semitones, detune in cents, gain, pan, attack, decay, sustain,
        // release and morph.
        v = { 2.0f, 1.0f, 10.0f, 0.5f, 0.0f, 0.002f, 0.3f, 0.6f, 0.4f, 0.1f };
    }

    // Layer 10 is the eleventh layer, so its ratio stays 1 and f10 is half of f9.
    s.layerValue (10, ratio) = 4.0f;   // a ratio above layer 10 is never used
    rig.engine->noteOn (0, 60, 1.0f);
    rig.render (1);

    const auto& ls = rig.voice (0).layers;
    // The layer gain is scaled by 0.55 / sqrt(layer count).
    const float base = 0.55f / std::sqrt (12.0f);
    const float f9 = ls.phaseIncrement.target[9];
    const float f10 = ls.phaseIncrement.target[10];
    // Ratio 2 times middle C, raised by 1 semitone plus 10 cents, that is 110 cents.
    EXPECT_NEAR (f9 * 48000.0f, 2.0f * 261.6256f * std::pow (2.0f, 110.0f / 1200.0f), 0.01f);
    EXPECT_FLOAT_EQ (f9, 2.0f * f10);
    // Pan 0 lies at angle pi / 4 on the equal-power curve, so the left gain is cos(pi / 4) times
    // the gain.
    EXPECT_FLOAT_EQ (ls.gainLeft.target[0], 0.5f * base * 0.70710677f);
    EXPECT_FLOAT_EQ (ls.sustain.target[0], 0.6f);
    EXPECT_FLOAT_EQ (ls.morph.target[0], 0.1f);
    // Envelope rates are per-sample steps: 1 / (seconds * sample rate).
    EXPECT_FLOAT_EQ (ls.attackRate[0], 1.0f / (0.002f * 48000.0f));
    EXPECT_FLOAT_EQ (ls.decayRate[0], 1.0f / (0.3f * 48000.0f));
    EXPECT_FLOAT_EQ (ls.releaseRate[0], 1.0f / (0.4f * 48000.0f));
}

TEST (VoiceEngineFormulas, LayersAboveTenIgnoreTheRatioFormula)
{
    EngineRig rig (48000.0, 12);
    ASSERT_EQ (compileInto (*rig.program, "def ratio(time, index):\n    return 3\n"), "");
    rig.engine->noteOn (0, 69, 1.0f);
    rig.render (1);

    const auto& ls = rig.voice (0).layers;
    // Layer 9 is tripled from 440 to 1320 Hz, while layer 10 keeps ratio 1.
    EXPECT_NEAR (ls.phaseIncrement.target[9] * 48000.0f, 1320.0f, 0.01f);
    EXPECT_NEAR (ls.phaseIncrement.target[10] * 48000.0f, 440.0f, 0.01f);
}

TEST (VoiceEngineFormulas, FormulasFollowTimeAndRaiseTheFlagEveryTimeTheyFail)
{
    // At 1000 Hz one sample lasts one millisecond, which makes the times easy to check.
    EngineRig rig (1000.0, 3);
    ASSERT_EQ (compileInto (*rig.program,
                            "def gain(index):\n    return 1 / (index - 2)\n"
                            "def pan(ltime, index):\n    return ltime - 1\n"),
               "");
    // This is the value that stands in when layer 2's formula fails, because 1 / (2 - 2) divides
    // by zero.
    rig.snapshot->layerValue (1, gain) = 0.25f;
    rig.engine->noteOn (0, 60, 1.0f);

    for (int block = 0; block < 3; ++block)
    {
        rig.render (64);

        // Layer 2's gain fails at every update (also when the failure is remembered): the
        // parameter stands in, and every block raises the flag again.
        const auto& ls = rig.voice (0).layers;
        const float base = 0.55f / std::sqrt (3.0f);
        EXPECT_FLOAT_EQ (std::hypot (ls.gainLeft.target[1], ls.gainRight.target[1]), 0.25f * base) << block;
        // Layer 1 gets 1 / (1 - 2) = -1, which is clamped to zero gain.
        EXPECT_EQ (std::hypot (ls.gainLeft.target[0], ls.gainRight.target[0]), 0.0f) << block;   // -1, clamped
        EXPECT_FLOAT_EQ (std::hypot (ls.gainLeft.target[2], ls.gainRight.target[2]), 1.0f * base) << block;
        EXPECT_TRUE (rig.engine->takeInvalidValueFlag()) << block;
        EXPECT_FALSE (rig.engine->takeInvalidValueFlag()) << block;

        // The pan follows ltime at each update: (ltime - 1 + 1) * pi / 4.
        const double ltime = (double) (64 * block + 32) / 1000.0;
        EXPECT_NEAR (std::atan2 (ls.gainRight.target[2], ls.gainLeft.target[2]), ltime * 0.7853982, 1e-5) << block;
    }
}

TEST (VoiceEngineFormulas, PitchFormulasFollowTheWheelAndLayerFormulasTheCount)
{
    EngineRig rig (48000.0, 2);
    ASSERT_EQ (compileInto (*rig.program,
                            "def detune(pitch, index):\n    return (pitch - 69) * 10\n"
                            "def gain(index):\n    return 1 / layers\n"),
               "");
    rig.engine->noteOn (0, 69, 1.0f);
    rig.render (64);

    auto frequency = [&] { return rig.voice (0).layers.phaseIncrement.target[0] * 48000.0f; };
    auto gain = [&] { return std::hypot (rig.voice (0).layers.gainLeft.target[0], rig.voice (0).layers.gainRight.target[0]); };

    // With the wheel centred, pitch is 69, so the detune is 0 and the tone is 440 Hz.
    EXPECT_NEAR (frequency(), 440.0f, 0.01f);
    EXPECT_FLOAT_EQ (gain(), 0.5f * 0.55f / std::sqrt (2.0f));

    // +2 semitones of bend: pitch 71, detune 20 cents on top of the bend.
    rig.engine->setPitchWheel (0, 16383);
    rig.snapshot->layerCount = 4;
    // The two new layers copy layer 0's parameters, so only the changed count affects the gain.
    rig.snapshot->values[2] = rig.snapshot->values[0];
    rig.snapshot->values[3] = rig.snapshot->values[0];
    rig.render (64);

    EXPECT_NEAR (frequency(), 440.0f * std::pow (2.0f, 220.0f / 1200.0f), 0.01f);
    // The gain formula gives 1 / 4, and the scaling becomes 0.55 / sqrt(4).
    EXPECT_FLOAT_EQ (gain(), 0.25f * 0.55f / 2.0f);
}

} // namespace
} // namespace partiva::test
