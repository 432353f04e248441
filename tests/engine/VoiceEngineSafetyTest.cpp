// Real-time safety (no allocation, no exceptions) and bad input that must not crash.

#include "ReferenceVoiceEngine.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace partiva::test
{
namespace
{
using Access = VoiceEngineTestAccess;

// These checks run at compile time inside std::declval's unevaluated context, so dropping noexcept
// from any of these audio-thread calls breaks the build instead of failing a test.
static_assert (noexcept (std::declval<VoiceEngine&>().prepare (48000.0)));
static_assert (noexcept (std::declval<VoiceEngine&>().noteOn (0, 60, 1.0f)));
static_assert (noexcept (std::declval<VoiceEngine&>().noteOff (0, 60)));
static_assert (noexcept (std::declval<VoiceEngine&>().setSustainPedal (0, true)));
static_assert (noexcept (std::declval<VoiceEngine&>().setPitchWheel (0, 0)));
static_assert (noexcept (std::declval<VoiceEngine&>().allNotesOff (0, true)));
static_assert (noexcept (std::declval<VoiceEngine&>().render (std::declval<const Program&>(), std::declval<const ParameterSnapshot&>(),
                                                             nullptr, nullptr, 0)));
static_assert (noexcept (std::declval<VoiceEngine&>().takeInvalidValueFlag()));
static_assert (noexcept (std::declval<const VoiceEngine&>().snapshotNewestVoice (std::declval<SpectrumSnapshot&>(), 1, true)));
static_assert (noexcept (layerMorphValue (std::declval<const Program&>(), std::declval<const ParameterSnapshot&>(),
                                          std::declval<const ScriptInputs&>(), 0, nullptr)));

// Covers every audio-thread entry point, including prepare, in one counted scope, so any heap use
// on any of them fails the test.
TEST (VoiceEngineRealTime, NothingOnTheAudioThreadAllocates)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    // Every function defined, some failing, some reading pitch and layers, at full load.
    EngineRig rig (48000.0, 40, WaveformShape::saw, WaveformShape::square);
    // An empty string from compileInto means the script compiled; index counts layers from 1, so
    // sustain's 1 / (index - 5) fails only at the fifth layer.
    ASSERT_EQ (compileInto (*rig.program,
                            "seed(3)\n"
                            "def ratio(time, index):\n    return 1 + time\n"
                            "def pitch(pitch, index):\n    return (pitch - 60) / index\n"
                            "def detune(gtime, index):\n    return sin(gtime) * 5\n"
                            "def gain(index):\n    return 0.9 / layers\n"
                            "def pan(index):\n    return rand(-1, 1)\n"
                            "def attack(index):\n    return 0.001 * index\n"
                            "def decay(ltime, index):\n    return 0.1 + ltime\n"
                            "def sustain(index):\n    return 1 / (index - 5)\n"
                            "def release(index):\n    return 0.05\n"
                            "def morph(ltime, index):\n    return 0.5 + 0.5 * sin(ltime * index)\n"
                            "def output(ltime):\n    return 0.7\n"),
               "");

    // Sized for the largest block rendered below, 512 samples.
    std::vector<float> left (512), right (512);
    // Built before the counter exists so that this allocation is not counted.
    auto snapshot = std::make_unique<SpectrumSnapshot>();
    std::size_t allocations = 0;

    {
        // Only allocations made while this counter lives are counted; the rig, the compiled
        // program and the buffers above were all made earlier.
        AllocationCounter counter;

        for (int block = 0; block < 8; ++block)
        {
            // Notes run from 30 up to 30 + 49 + 12 = 91 and rotate over channels 0 to 2.
            for (int n = 0; n < 5; ++n)
                rig.engine->noteOn (block % 3, 30 + block * 7 + n * 3, 0.9f);

            // Reaches at most 7 * 2000 = 14000, under the wheel's top value of 16383.
            rig.engine->setPitchWheel (block % 3, block * 2000);
            rig.engine->setSustainPedal (0, block % 2 == 0);
            // Note 37 on channel 1 is first started in block 1 (30 + 7), so from then on a release
            // is also in flight.
            rig.engine->noteOff (1, 30 + 7);
            // Switching between 40 and 33 layers changes the layer count on voices that are
            // already sounding.
            rig.snapshot->layerCount = block % 2 == 0 ? 40 : 33;
            rig.engine->render (*rig.program, *rig.snapshot, left.data(), right.data(), 512);
            // Only a left output and an odd block length, to exercise the mono path and partial
            // blocks.
            rig.engine->render (*rig.program, *rig.snapshot, left.data(), nullptr, 37);
            rig.engine->snapshotNewestVoice (*snapshot, 40, true);
            (void) rig.engine->takeInvalidValueFlag();
        }

        rig.engine->allNotesOff (0, false);
        rig.engine->allNotesOff (1, true);
        rig.engine->prepare (96000.0);
        // Read inside the scope, before the counter is destroyed.
        allocations = counter.allocations();
    }

    EXPECT_EQ (allocations, 0u);
}

TEST (VoiceEngineBadInput, RenderGuardsItsArguments)
{
    EngineRig rig (48000.0, 4);
    rig.engine->noteOn (0, 60, 1.0f);

    // No output array, or a negative count: nothing happens.
    rig.engine->render (*rig.program, *rig.snapshot, nullptr, nullptr, 64);
    // Filled with 5 so that any write by render would show.
    std::vector<float> left (8, 5.0f);
    rig.engine->render (*rig.program, *rig.snapshot, left.data(), nullptr, -8);
    EXPECT_EQ (left[0], 5.0f);
    // Zero rendered samples shows that neither guarded call advanced the engine.
    EXPECT_EQ (Access::renderedSamples (*rig.engine), 0u);

    // Layer counts outside 1 to 40 are held to that range.
    for (int count : { 0, -5, 41, 1000, std::numeric_limits<int>::max() })
    {
        // INT_MAX is included so that clamping must not overflow when it adjusts the count.
        rig.snapshot->layerCount = count;
        rig.render (64);

        for (float x : rig.left)
            ASSERT_TRUE (std::isfinite (x)) << count;
    }
}

TEST (VoiceEngineBadInput, NonFiniteParametersDoNotBreakTheEngine)
{
    // Also covers huge finite values and zero, not only NaN and the infinities.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 0.0f };

    // One pass for each kind of per-layer parameter, always on the second layer.
    for (int slot = 0; slot < layerKindCount; ++slot)
    {
        for (float value : bad)
        {
            // A fresh rig for each case, so no bad value carries over into the next one.
            EngineRig rig (48000.0, 3);
            rig.snapshot->values[1][(size_t) slot] = value;
            // Slot 9 is the layer morph slot, so the global morph gets the same bad value there;
            // other slots keep a valid 0.3.
            rig.snapshot->morph = slot == 9 ? value : 0.3f;
            rig.engine->noteOn (0, 60, 1.0f);
            rig.engine->noteOn (0, 72, 1.0f);
            rig.render (200);
            rig.engine->noteOff (0, 60);
            rig.render (200, true);

            // The table choice always names one of the 7 tables.
            const auto& layers = rig.voice (0).layers;
            EXPECT_GE (layers.tableIndex[1], 0) << slot << " " << value;
            EXPECT_LE (layers.tableIndex[1], 6) << slot << " " << value;
        }
    }
}

TEST (VoiceEngineBadInput, LayerMorphValueOfALayerOutsideTheRangeIsZero)
{
    const auto program = makeProgram (WaveformShape::sine, WaveformShape::saw);
    auto snapshot = defaultSnapshot (40);
    snapshot.morph = 0.5f;
    const ScriptInputs inputs;

    // Valid layer indices are 0 to 39, so -1 and 40 fall just outside the range on each side.
    EXPECT_EQ (layerMorphValue (*program, snapshot, inputs, -1, nullptr), 0.0f);
    EXPECT_EQ (layerMorphValue (*program, snapshot, inputs, 40, nullptr), 0.0f);
    // The last valid layer still answers; with the default program and snapshot, the result equals
    // the global morph.
    EXPECT_EQ (layerMorphValue (*program, snapshot, inputs, 39, nullptr), 0.5f);
}

} // namespace
} // namespace partiva::test
