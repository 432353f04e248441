// Notes, stealing, pedal, all-notes/all-sound-off, the life of a voice, glides and the layer
// count, observed through the engine's voices and its output.

#include "ReferenceVoiceEngine.h"

#include "engine/EngineOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace partiva::test
{
namespace
{
using Access = VoiceEngineTestAccess;

// Fills all 16 voices with notes 40 to 55 on channel 0, oldest first.
void fillVoices (EngineRig& rig)
{
    // Notes are started in ascending order, so note 40 is the oldest and 55 the newest. The
    // stealing cases rely on this when they expect 40 to be taken first.
    for (int n = 0; n < VoiceEngine::voiceCount; ++n)
        rig.engine->noteOn (0, 40 + n, 0.8f);

    // This first block gives every voice a rendered output before any key goes up or any voice is
    // stolen.
    rig.render (64);
}

// Each case builds a fresh two-layer rig, fills all 16 voices, lets some keys go up and then
// starts note 100, which must take the expected voice. Among released keys the older one loses its
// voice. In the second case 50 goes up first, but 45 was started earlier, so 45 is taken.
TEST (VoiceEngineStealing, PicksReleasedKeysFirstThenTheOldest)
{
    enum class Release { none, noteOff, pedalHeld };

    struct Case
    {
        const char* name;
        Release how;
        std::vector<int> released;   // notes whose key goes up before the steal
        int stolen;
    };

    const Case cases[] = {
        { "every key held: the oldest", Release::none, {}, 40 },
        { "released beats older held", Release::noteOff, { 50, 45 }, 45 },
        { "key up under the pedal counts as released", Release::pedalHeld, { 52, 47 }, 47 },
    };

    for (const auto& c : cases)
    {
        EngineRig rig (48000.0, 2);
        rig.snapshot->layerValue (0, release) = rig.snapshot->layerValue (1, release) = 5.0f;   // long releases keep them sounding
        fillVoices (rig);

        // The pedal goes down before the note-offs. Those keys then count as released even though
        // the pedal keeps their envelopes going.
        if (c.how == Release::pedalHeld)
            rig.engine->setSustainPedal (0, true);

        for (int note : c.released)
            rig.engine->noteOff (0, note);

        // This block lets the note-offs take effect and refreshes each voice's last output, which
        // the steal reads next.
        rig.render (32);
        const int victim = rig.voicePlaying (0, c.stolen);
        ASSERT_GE (victim, 0) << c.name;

        const float tailBefore = Access::tailLeft (*rig.engine);
        const float victimOutput = rig.voice (victim).lastLeft;
        // Stealing adds the victim's last left sample to the tail, so the exact sum below must
        // hold. The non-zero check keeps that sum from being trivially equal to the old tail.
        rig.engine->noteOn (0, 100, 0.8f);

        EXPECT_EQ (rig.voice (victim).note, 100) << c.name;
        EXPECT_EQ (rig.voicePlaying (0, c.stolen), -1) << c.name;
        EXPECT_EQ (Access::tailLeft (*rig.engine), tailBefore + victimOutput) << c.name;
        EXPECT_NE (victimOutput, 0.0f) << c.name;
    }
}

// Two note-ons of 60 on one channel take voices 0 and 1. Each note-off then releases just one of
// them, the older first, while the newer stays held in attack.
TEST (VoiceEngineNotes, SameNoteTwiceUsesTwoVoicesReleasedOldestFirst)
{
    EngineRig rig;
    rig.engine->noteOn (0, 60, 1.0f);
    rig.engine->noteOn (0, 60, 0.5f);
    rig.render (8);

    ASSERT_EQ (rig.voice (0).note, 60);
    ASSERT_EQ (rig.voice (1).note, 60);

    rig.engine->noteOff (0, 60);
    EXPECT_FALSE (rig.voice (0).keyHeld);
    EXPECT_TRUE (rig.voice (1).keyHeld);
    EXPECT_EQ (rig.voice (0).layers.stageOf (0), EnvelopeStage::release);
    EXPECT_EQ (rig.voice (1).layers.stageOf (0), EnvelopeStage::attack);

    rig.engine->noteOff (0, 60);
    EXPECT_FALSE (rig.voice (1).keyHeld);
    EXPECT_EQ (rig.voice (1).layers.stageOf (0), EnvelopeStage::release);
}

// Note-offs for another channel or another note must leave the held voice in attack. A second
// note-off of a note already released must leave it in release.
TEST (VoiceEngineNotes, NoteOffOfANoteNotHeldChangesNothing)
{
    EngineRig rig;
    rig.engine->noteOn (0, 60, 1.0f);
    rig.render (8);

    rig.engine->noteOff (1, 60);   // other channel
    rig.engine->noteOff (0, 61);   // other note
    EXPECT_TRUE (rig.voice (0).keyHeld);
    EXPECT_EQ (rig.voice (0).layers.stageOf (0), EnvelopeStage::attack);

    rig.engine->noteOff (0, 60);
    rig.engine->noteOff (0, 60);   // already released
    EXPECT_EQ (rig.voice (0).layers.stageOf (0), EnvelopeStage::release);
}

// Voice 0 plays 60, voice 1 plays 64 and voice 2 plays 67 on channel 1. The pedal keeps 60's
// envelope in attack although its key is up. Lifting the pedal releases 60, while 64, whose key is
// still down, stays in attack.
TEST (VoiceEngineNotes, PedalHoldsReleasedKeysUntilItGoesUp)
{
    EngineRig rig;
    rig.engine->noteOn (0, 60, 1.0f);
    rig.engine->noteOn (0, 64, 1.0f);
    rig.engine->noteOn (1, 67, 1.0f);
    rig.render (8);

    rig.engine->setSustainPedal (0, true);
    rig.engine->noteOff (0, 60);
    rig.engine->noteOff (1, 67);   // the pedal of channel 0 does not hold channel 1
    rig.render (8);

    EXPECT_FALSE (rig.voice (0).keyHeld);
    EXPECT_EQ (rig.voice (0).layers.stageOf (0), EnvelopeStage::attack);
    EXPECT_EQ (rig.voice (2).layers.stageOf (0), EnvelopeStage::release);

    // Pressing again changes nothing; letting go releases only the released keys.
    rig.engine->setSustainPedal (0, true);
    EXPECT_EQ (rig.voice (0).layers.stageOf (0), EnvelopeStage::attack);
    rig.engine->setSustainPedal (0, false);
    EXPECT_EQ (rig.voice (0).layers.stageOf (0), EnvelopeStage::release);
    EXPECT_EQ (rig.voice (1).layers.stageOf (0), EnvelopeStage::attack);
    EXPECT_TRUE (rig.voice (1).keyHeld);
}

// The pedal is down before the note starts. Even so, allNotesOff without sound-off moves channel
// 0's voice into release. The voice keeps its note so it can fade, and channel 1's voice stays
// held.
TEST (VoiceEngineNotes, AllNotesOffReleasesEvenUnderThePedal)
{
    EngineRig rig;
    rig.engine->setSustainPedal (0, true);
    rig.engine->noteOn (0, 60, 1.0f);
    rig.engine->noteOn (1, 62, 1.0f);
    rig.render (8);

    rig.engine->allNotesOff (0, false);
    EXPECT_FALSE (rig.voice (0).keyHeld);
    EXPECT_EQ (rig.voice (0).layers.stageOf (0), EnvelopeStage::release);
    EXPECT_EQ (rig.voice (0).note, 60);
    EXPECT_TRUE (rig.voice (1).keyHeld);
}

// A 1 ms attack and 256 samples make both voices loud. Sound-off must still free channel 0's voice
// at once and add nothing to the declick tail. Once channel 1 goes too, every sample must be
// exactly zero.
TEST (VoiceEngineNotes, AllSoundOffStopsAtOnceWithoutATail)
{
    EngineRig rig;
    rig.snapshot->layerValue (0, attack) = 0.001f;
    rig.engine->noteOn (0, 60, 1.0f);
    rig.engine->noteOn (1, 62, 1.0f);
    rig.render (256);

    rig.engine->allNotesOff (0, true);
    EXPECT_EQ (rig.voice (0).note, -1);
    EXPECT_EQ (rig.voice (1).note, 62);
    EXPECT_EQ (Access::tailLeft (*rig.engine), 0.0f);

    rig.engine->allNotesOff (1, true);
    for (float sample : rig.render (16))
        EXPECT_EQ (sample, 0.0f);
}

// At 1000 Hz the 1 ms attack and a sustain of 1 bring the envelope to exactly 1 within the first
// 10 samples. The voice keeps its note while the envelope reaches 0 and the stage turns off. Only
// the next rendered sample frees it.
TEST (VoiceEngineLifecycle, VoiceIsFreedOneSampleAfterItsLastReleaseEnded)
{
    // Release 0.003 s at 1000 Hz: three samples at 1, 2/3 and 1/3 of the level, the last
    // of which ends the release with an envelope of 0.
    EngineRig rig (1000.0, 1);
    rig.snapshot->layerValue (0, attack) = 0.001f;
    rig.snapshot->layerValue (0, sustain) = 1.0f;
    rig.snapshot->layerValue (0, release) = 0.003f;
    rig.engine->noteOn (0, 60, 1.0f);
    rig.render (10);

    const float level = rig.voice (0).layers.envelope[0];
    ASSERT_EQ (level, 1.0f);
    rig.engine->noteOff (0, 60);

    const float expected[] = { 1.0f, 2.0f / 3.0f, 0.0f };

    for (float e : expected)
    {
        rig.render (1);
        EXPECT_NEAR (rig.voice (0).layers.envelope[0], e, 1e-6f);
        EXPECT_EQ (rig.voice (0).note, 60);
    }

    EXPECT_EQ (rig.voice (0).layers.stageOf (0), EnvelopeStage::off);
    rig.render (1);
    EXPECT_EQ (rig.voice (0).note, -1);
}

// Blocks of 0 and of -3 samples must leave the sample counter at 5, and the voice's age and phase
// equal to the copy taken before them.
TEST (VoiceEngineLifecycle, RenderingNothingChangesNothing)
{
    EngineRig rig;
    rig.engine->noteOn (0, 60, 1.0f);
    rig.render (5);

    const auto before = std::make_unique<Voice> (rig.voice (0));
    rig.render (0);
    rig.render (-3);

    EXPECT_EQ (Access::renderedSamples (*rig.engine), 5u);
    EXPECT_EQ (rig.voice (0).age, before->age);
    EXPECT_EQ (rig.voice (0).layers.phase[0], before->layers.phase[0]);
}

// Seventeen note-ons on 16 voices make the last one steal. After 400 samples a further 16 note-ons
// steal every voice, so the tail holds the sum of their last outputs. Sound-off then silences the
// voices but not the tail. The output is therefore the soft-clipped tail, scaled by the
// coefficient once per sample. At 48000 Hz that coefficient is exp(-1/72), so out[99] is about
// exp(-99/72) ≈ 0.25 of the tail, under the 0.3 bound.
TEST (VoiceEngineLifecycle, SilentEngineAdvancesTimeAndPlaysTheDecayingTail)
{
    EngineRig rig (48000.0, 1);
    rig.snapshot->layerValue (0, attack) = 0.001f;

    // A steal moves the stolen voice's last output into the tail.
    for (int n = 0; n < 17; ++n)
        rig.engine->noteOn (0, 60, 1.0f);

    rig.render (400);
    for (int n = 0; n < 16; ++n)
        rig.engine->noteOn (0, 30 + n, 1.0f);

    const float tail = Access::tailLeft (*rig.engine);
    ASSERT_NE (tail, 0.0f);
    rig.engine->allNotesOff (0, true);

    const auto before = Access::renderedSamples (*rig.engine);
    const auto& out = rig.render (100);
    const float coefficient = Access::tailCoefficient (*rig.engine);

    // The sample counter advances by the full block even though no voice is sounding.
    EXPECT_EQ (Access::renderedSamples (*rig.engine), before + 100);
    EXPECT_EQ (out[0], softClip (tail));
    EXPECT_EQ (out[1], softClip (tail * coefficient));
    EXPECT_LT (std::fabs (out[99]), std::fabs (tail) * 0.3f);
}

// The first update sets current to the target with no step. A later change is read only at the
// next update and is then reached in 32 equal steps. Raising the gain from 0.2 to 0.6 triples the
// target.
TEST (VoiceEngineGlides, FirstUpdateJumpsLaterChangesGlideOver32Samples)
{
    EngineRig rig (48000.0, 1);
    rig.snapshot->layerValue (0, gain) = 0.2f;
    rig.engine->noteOn (0, 60, 1.0f);
    rig.render (1);

    const auto& gains = rig.voice (0).layers.gainLeft;
    const float start = gains.target[0];
    EXPECT_EQ (gains.current[0], start);
    EXPECT_EQ (gains.step[0], 0.0f);

    // A change waits for the next update (sample 32) and is reached 32 samples after it.
    rig.snapshot->layerValue (0, gain) = 0.6f;
    // Samples 1 to 31 come before the next update, so current stays at start.
    rig.render (31);
    EXPECT_EQ (gains.current[0], start);

    // Sample 32 is the update. The target becomes three times start, and the first of 32 steps of
    // (target − start) / 32 is taken.
    rig.render (1);
    const float target = gains.target[0];
    EXPECT_NEAR (target, start * 3.0f, 1e-6f);
    EXPECT_NEAR (gains.current[0], start + (target - start) / 32.0f, 1e-7f);

    // After 16 of the 32 steps the value is halfway.
    rig.render (15);
    EXPECT_NEAR (gains.current[0], (start + target) * 0.5f, 1e-6f);

    // After 32 steps the value has reached the target.
    rig.render (16);
    EXPECT_NEAR (gains.current[0], target, 1e-6f);
}

// The rig prepares 4 layers, but the snapshot plays only 2. After 96 samples layers 2 and 3 must
// still hold their untouched start values, while layer 1 has advanced its phase.
TEST (VoiceEngineLayerCount, LayersAboveTheCountAreNeitherRenderedNorUpdated)
{
    EngineRig rig (48000.0, 4);
    rig.snapshot->layerCount = 2;
    rig.engine->noteOn (0, 60, 1.0f);
    rig.render (96);

    const auto& layers = rig.voice (0).layers;

    for (int j = 2; j < 4; ++j)
    {
        EXPECT_EQ (layers.stageOf (j), EnvelopeStage::attack);
        EXPECT_EQ (layers.envelope[j], 0.0f);
        EXPECT_EQ (layers.phase[j], 0.0f);
        EXPECT_EQ (layers.phaseIncrement.current[j], 0.0f);
        EXPECT_EQ (layers.attackRate[j], 0.0f);
    }

    EXPECT_GT (layers.phase[1], 0.0f);

    // When the count grows they continue from there; their glides start from 0.
    rig.snapshot->layerCount = 4;
    // On this sample layers 2 and 3 are updated for the first time. 0.03125 is 1/32, one glide
    // step up from 0. The attack has made progress, yet the envelope read for this sample is still
    // 0.
    rig.render (1);
    EXPECT_GT (layers.phaseIncrement.target[2], 0.0f);
    EXPECT_EQ (layers.phaseIncrement.current[2], layers.phaseIncrement.target[2] * 0.03125f);
    EXPECT_EQ (layers.envelope[2], 0.0f);
    EXPECT_GT (layers.stageProgress[2], 0.0f);
}

// Only layer 0 plays. The note-off also puts layer 5 into release, with a level of 0. The 0.01 s
// release lasts 480 samples at 48000 Hz, so after 1000 samples the voice must be free. Layer 5 was
// never updated and still reads release.
TEST (VoiceEngineLayerCount, LayersAboveTheCountDoNotKeepTheVoiceAlive)
{
    EngineRig rig (48000.0, 1);
    rig.snapshot->layerValue (0, release) = 0.01f;
    rig.engine->noteOn (0, 60, 1.0f);
    rig.render (100);
    rig.engine->noteOff (0, 60);

    // Every layer releases, also those that never sounded.
    EXPECT_EQ (rig.voice (0).layers.stageOf (5), EnvelopeStage::release);
    EXPECT_EQ (rig.voice (0).layers.releaseLevel[5], 0.0f);

    rig.render (1000);
    EXPECT_EQ (rig.voice (0).note, -1);
    EXPECT_EQ (rig.voice (0).layers.stageOf (5), EnvelopeStage::release);
}

// Channels outside 0 to 15 and notes outside 0 to 127 must leave every voice free. A note counter
// of 0 shows that not even the counter moved.
TEST (VoiceEngineChannels, OutOfRangeChannelsAndNotesAreIgnored)
{
    EngineRig rig;
    const int badChannels[] = { -1, 16, 1000 };

    for (int c : badChannels)
    {
        rig.engine->noteOn (c, 60, 1.0f);
        rig.engine->noteOff (c, 60);
        rig.engine->setSustainPedal (c, true);
        rig.engine->setPitchWheel (c, 0);
        rig.engine->allNotesOff (c, true);
    }

    rig.engine->noteOn (0, -1, 1.0f);
    rig.engine->noteOn (0, 128, 1.0f);

    for (int v = 0; v < VoiceEngine::voiceCount; ++v)
        EXPECT_EQ (rig.voice (v).note, -1);

    EXPECT_EQ (Access::noteCounter (*rig.engine), 0u);

    // A wheel value outside 14 bits is no overflow, just a large bend.
    rig.engine->setPitchWheel (0, 2147483647);
    // INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit in an int, so its
    // negation would not be an int literal.
    rig.engine->setPitchWheel (1, -2147483647 - 1);
    // Bends beyond ±2 semitones show that the wheel value is scaled without being clamped to 14
    // bits.
    EXPECT_GT (Access::pitchBend (*rig.engine, 0), 2.0f);
    EXPECT_LT (Access::pitchBend (*rig.engine, 1), -2.0f);
}

} // namespace
} // namespace partiva::test
