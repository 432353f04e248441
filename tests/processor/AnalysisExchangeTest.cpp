/*
 * Tests the handoff of spectrum snapshots from audio blocks to a view, and the per-layer values a
 * view previews. SpectrumExchangeTest drives a Processor through a ProcessorRig and reads its
 * epoch, ready count and mode through ProcessorTestAccess. Snapshots come either from played
 * blocks or straight from produceSnapshot. Every test rests on one rule: mode changes, prepare and
 * reset advance the epoch, and a pull then gives the empty snapshot once for the new epoch, and
 * after that only the newest ready snapshot of the current epoch. LayerPreviewTest sets layer
 * parameters and scripts, then checks previewLayerValues column by column against the parameter
 * snapshot.
 */
#include "ProcessorTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace partiva
{
namespace
{

using test::ProcessorRig;

// Builds a traceable snapshot: the note shows in note and pitch, and layer 0's frequency is 100
// plus the note, so note 5 gives 105 and a pulled copy can be matched to the one pushed.
SpectrumSnapshot snapshotOfNote (int note, std::uint64_t epoch)
{
    SpectrumSnapshot snapshot;
    snapshot.note = note;
    snapshot.inputs.pitch = (float) note;
    snapshot.inputs.ltime = 0.5;
    snapshot.layers[0].frequency = 100.0f + (float) note;
    snapshot.epoch = epoch;
    return snapshot;
}

// Checks the values a pull hands out after an epoch change when there is nothing current to show:
// note -1, both times zero, pitch 60, one layer, and every layer and partial zero, stamped with
// the given epoch.
void expectEmptySnapshot (const SpectrumSnapshot& snapshot, std::uint64_t epoch)
{
    EXPECT_EQ (snapshot.note, -1);
    EXPECT_EQ (snapshot.inputs.ltime, 0.0);
    EXPECT_EQ (snapshot.inputs.gtime, 0.0);
    EXPECT_EQ (snapshot.inputs.pitch, 60.0f);
    EXPECT_EQ (snapshot.inputs.layers, 1);
    EXPECT_EQ (snapshot.epoch, epoch);

    for (const auto& layer : snapshot.layers)
        EXPECT_TRUE (layer.frequency == 0.0f && layer.amplitude == 0.0f && layer.morph == 0.0f
                     && layer.tableFraction == 0.0f && layer.tableIndex == 0);

    for (int h = 0; h < partialCount; ++h)
        EXPECT_TRUE (snapshot.partialsA[(size_t) h] == (std::array<float, 2> {}) && snapshot.partialsB[(size_t) h] == (std::array<float, 2> {}));
}

// The rig is declared before the processor reference, so it is built first; the reference binds to
// the processor the rig owns.
class SpectrumExchangeTest : public ::testing::Test
{
protected:
    ProcessorRig rig;
    Processor& processor = *rig.processor;

    std::uint64_t epoch() const { return ProcessorTestAccess::snapshotEpoch (processor); }
    int ready() const { return ProcessorTestAccess::readySnapshots (processor); }
};

TEST_F (SpectrumExchangeTest, ModeFollowsWhichViewsAreShownAndEachChangeStartsAnEpoch)
{
    // Mode 0 whenever no view is shown, whatever spectrum says; mode 1 for a view without the
    // spectrum; mode 2 for both. The third and fourth cases both give mode 0, yet each call must
    // still advance the epoch by one, and the last case returns to mode 2 from mode 0.
    const struct { bool any; bool spectrum; int mode; } cases[] {
        { true, false, 1 }, { true, true, 2 }, { false, true, 0 }, { false, false, 0 }, { true, true, 2 },
    };

    EXPECT_EQ (ProcessorTestAccess::spectrumMode (processor), 0);

    for (const auto& c : cases)
    {
        const auto before = epoch();
        processor.setSpectrumMode (c.any, c.spectrum);
        EXPECT_EQ (ProcessorTestAccess::spectrumMode (processor), c.mode) << c.any << c.spectrum;
        EXPECT_EQ (epoch(), before + 1);
    }
}

TEST_F (SpectrumExchangeTest, BlocksWriteOneSnapshotEachOnlyWhileAViewWantsThem)
{
    // Three blocks with a sounding note in the initial mode 0 must queue nothing.
    rig.play ({ { 0, { 0x90, 60, 100 } } }, 0, 3);
    EXPECT_EQ (ready(), 0) << "mode 0 writes nothing";

    // For mode 1 and then mode 2, each of three blocks queues one snapshot, and a single pull
    // takes one stamped with the current epoch and releases all three.
    for (const bool spectrum : { false, true })
    {
        processor.setSpectrumMode (true, spectrum);
        // Starts at block 3 so the rig's block numbering carries on from the first run.
        rig.play ({}, 3, 3);
        EXPECT_EQ (ready(), 3);

        SpectrumSnapshot target;
        EXPECT_TRUE (processor.pullSpectrumSnapshot (target));
        EXPECT_EQ (target.epoch, epoch());
        EXPECT_EQ (ready(), 0);
    }

    // Hiding every view turns writing off again, even with the note still held.
    processor.setSpectrumMode (false, false);
    rig.play ({}, 6, 3);
    EXPECT_EQ (ready(), 0);
}

TEST_F (SpectrumExchangeTest, AfterAnEpochChangeTheEmptySnapshotIsGivenOnceThenNothing)
{
    // The target is prefilled with note 64 of the current epoch; a pull that returns false must
    // leave it as it was.
    SpectrumSnapshot target = snapshotOfNote (64, epoch());
    EXPECT_FALSE (processor.pullSpectrumSnapshot (target)) << "same epoch and nothing ready";
    EXPECT_EQ (target.note, 64);

    // The mode change advances the epoch, and blocks in mode 0 write nothing, so the only thing
    // left to give is the empty snapshot.
    processor.setSpectrumMode (false, false);
    rig.play ({ { 0, { 0x90, 60, 100 } } }, 0, 2);

    EXPECT_TRUE (processor.pullSpectrumSnapshot (target));
    expectEmptySnapshot (target, epoch());
    // The empty snapshot is given once; the next pull returns false and the target keeps the empty
    // values.
    EXPECT_FALSE (processor.pullSpectrumSnapshot (target));
    expectEmptySnapshot (target, epoch());
}

TEST_F (SpectrumExchangeTest, OfSeveralReadySnapshotsOnlyTheNewestIsCopiedAndAllAreReleased)
{
    // Five ready snapshots, notes 1 to 5, all of the current epoch.
    for (int note = 1; note <= 5; ++note)
        ASSERT_TRUE (ProcessorTestAccess::produceSnapshot (processor, snapshotOfNote (note, epoch())));

    SpectrumSnapshot target;
    // Only note 5 (frequency 105) is copied, yet all five slots are freed.
    EXPECT_TRUE (processor.pullSpectrumSnapshot (target));
    EXPECT_EQ (target.note, 5);
    EXPECT_EQ (target.layers[0].frequency, 105.0f);
    EXPECT_EQ (ready(), 0);

    // With nothing ready, the target keeps note 5.
    EXPECT_FALSE (processor.pullSpectrumSnapshot (target));
    EXPECT_EQ (target.note, 5);
}

// The FIFO holds 32 snapshots. Round counts 1 + (7 * round) mod 32 run 1, 8, 15, 22, 29, 4, 11,
// 18, 25, 32, which is 165 writes in all, so the read and write positions wrap many times. Round 9
// fills all 32 slots at once.
TEST_F (SpectrumExchangeTest, TheFifoWrapsAroundItsSlots)
{
    SpectrumSnapshot target;

    for (int round = 0; round < 10; ++round)
    {
        const int count = 1 + (round * 7) % 32;
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (ProcessorTestAccess::produceSnapshot (processor, snapshotOfNote (round * 40 + i, epoch())));

        EXPECT_TRUE (processor.pullSpectrumSnapshot (target));
        // For example round 1 pushes 8 notes, 40 to 47, and expects 47. Notes step by 40 per
        // round, so no two rounds share a note.
        EXPECT_EQ (target.note, round * 40 + count - 1);
        EXPECT_EQ (ready(), 0);
    }
}

TEST_F (SpectrumExchangeTest, SnapshotsOfAnEarlierEpochAreNeverShown)
{
    // Three snapshots stamped with the epoch before the mode change below.
    for (int note = 60; note < 63; ++note)
        ProcessorTestAccess::produceSnapshot (processor, snapshotOfNote (note, epoch()));

    processor.setSpectrumMode (true, true);

    SpectrumSnapshot target;
    // The stale three are released, and the new epoch's empty snapshot is shown in their place.
    EXPECT_TRUE (processor.pullSpectrumSnapshot (target));
    expectEmptySnapshot (target, epoch());
    EXPECT_EQ (ready(), 0);

    // A current snapshot followed by a late one of the old epoch: the late one is newest, so
    // nothing is shown and the view keeps what it has.
    ProcessorTestAccess::produceSnapshot (processor, snapshotOfNote (70, epoch()));
    // A snapshot of the current epoch is shown once the empty one has been given.
    EXPECT_TRUE (processor.pullSpectrumSnapshot (target));
    EXPECT_EQ (target.note, 70);

    ProcessorTestAccess::produceSnapshot (processor, snapshotOfNote (71, epoch()));
    // Note 72 carries the previous epoch and is the newest, so the pull returns false: 71 is not
    // shown either, both are released, and the target still holds 70.
    ProcessorTestAccess::produceSnapshot (processor, snapshotOfNote (72, epoch() - 1));
    EXPECT_FALSE (processor.pullSpectrumSnapshot (target));
    EXPECT_EQ (target.note, 70);
    EXPECT_EQ (ready(), 0);
}

TEST_F (SpectrumExchangeTest, AFullFifoDropsTheBlocksSnapshot)
{
    // Thirty-two snapshots fill every slot; a 33rd is refused and the ready count stays at 32.
    for (int note = 1; note <= 32; ++note)
        ASSERT_TRUE (ProcessorTestAccess::produceSnapshot (processor, snapshotOfNote (note, epoch())));

    EXPECT_FALSE (ProcessorTestAccess::produceSnapshot (processor, snapshotOfNote (99, epoch())));
    EXPECT_EQ (ready(), 32);

    // The mode change must not void the queued snapshots for this check, so it is set first.
    SpectrumSnapshot target;
    processor.setSpectrumMode (true, true);
    // This pull drains the queue and gives the new epoch's empty snapshot, so the refill below is
    // current.
    processor.pullSpectrumSnapshot (target);

    for (int note = 1; note <= 32; ++note)
        ProcessorTestAccess::produceSnapshot (processor, snapshotOfNote (note, epoch()));

    // In mode 2 each of these two blocks would write a snapshot, but the FIFO is full, so both are
    // dropped: the count stays 32 and the newest is still note 32, not a block's.
    rig.play ({}, 0, 2);
    EXPECT_EQ (ready(), 32);
    EXPECT_TRUE (processor.pullSpectrumSnapshot (target));
    EXPECT_EQ (target.note, 32);
}

TEST_F (SpectrumExchangeTest, PrepareAndResetVoidEverySnapshotBefore)
{
    for (const bool useReset : { false, true })
    {
        SCOPED_TRACE (useReset ? "reset" : "prepareToPlay");
        SpectrumSnapshot target;
        ProcessorTestAccess::produceSnapshot (processor, snapshotOfNote (60, epoch()));
        EXPECT_TRUE (processor.pullSpectrumSnapshot (target));
        EXPECT_EQ (target.note, 60);

        // Note 61 is still queued when prepare or reset runs.
        ProcessorTestAccess::produceSnapshot (processor, snapshotOfNote (61, epoch()));

        if (useReset)
            processor.reset();
        else
            processor.prepareToPlay (test::rigSampleRate, rig.block);

        // Note 61 is voided: the pull gives the new epoch's empty snapshot, and then nothing.
        EXPECT_TRUE (processor.pullSpectrumSnapshot (target));
        expectEmptySnapshot (target, epoch());
        EXPECT_FALSE (processor.pullSpectrumSnapshot (target));
    }
}

TEST_F (SpectrumExchangeTest, BlocksStampTheCurrentEpochAndShowNoVoiceWhileNoneSounds)
{
    for (const bool spectrum : { false, true })
    {
        processor.setSpectrumMode (true, spectrum);
        // No note plays, so whichever snapshot the pull returns, the block's own or the epoch's
        // empty one, must read as no voice.
        rig.play ({}, 0, 1);

        SpectrumSnapshot target;
        EXPECT_TRUE (processor.pullSpectrumSnapshot (target));
        expectEmptySnapshot (target, epoch());
    }
}

// Needs the engine: the newest voice as each mode describes it.
TEST_F (SpectrumExchangeTest, LayerModeCarriesTheNewestVoiceWithoutItsLayers)
{
    processor.setSpectrumMode (true, false);
    // Note 57 starts at sample 0 and note 69 at 300, so 69 is the newest voice.
    rig.play ({ { 0, { 0x90, 57, 100 } }, { 300, { 0x90, 69, 100 } } }, 0, 4);

    SpectrumSnapshot target;
    ASSERT_TRUE (processor.pullSpectrumSnapshot (target));
    EXPECT_EQ (target.note, 69);
    EXPECT_EQ (target.inputs.pitch, 69.0f);
    EXPECT_EQ (target.inputs.layers, 1);
    // In 256-sample blocks, ltime runs from the newest note's start, 1024 − 300 = 724 samples, and
    // gtime from the first block, 1024 samples, each within two samples.
    const double twoSamples = 2.0 / test::rigSampleRate;
    EXPECT_NEAR (target.inputs.ltime, (4 * 256 - 300) / test::rigSampleRate, twoSamples);
    EXPECT_NEAR (target.inputs.gtime, 4 * 256 / test::rigSampleRate, twoSamples);

    // Layer mode leaves the layers empty even though a voice sounds.
    for (const auto& layer : target.layers)
        EXPECT_TRUE (layer.frequency == 0.0f && layer.amplitude == 0.0f);
}

TEST_F (SpectrumExchangeTest, SpectrumModeCarriesLayersAndThePartialsThatPlay)
{
    // Sets two layers by turning the plain value into the parameter's 0 to 1 range.
    rig.processor->parameters.getParameter ("layer_count")->setValueNotifyingHost (
        rig.processor->parameters.getParameter ("layer_count")->convertTo0to1 (2.0f));
    processor.setSpectrumMode (true, true);
    rig.play ({ { 0, { 0x90, 69, 100 } } }, 0, 4);

    SpectrumSnapshot target;
    ASSERT_TRUE (processor.pullSpectrumSnapshot (target));
    EXPECT_EQ (target.note, 69);
    EXPECT_EQ (target.inputs.layers, 2);
    // Note 69 is 440 Hz in both used layers; layer index 2 is beyond the count and stays at zero.
    EXPECT_NEAR (target.layers[0].frequency, 440.0f, 0.01f);
    EXPECT_GT (target.layers[0].amplitude, 0.0f);
    EXPECT_NEAR (target.layers[1].frequency, 440.0f, 0.01f);
    EXPECT_EQ (target.layers[2].frequency, 0.0f);

    // Spectrum mode copies the partial tables of both audio program tables.
    const auto& audio = ProcessorTestAccess::audioProgram (processor);
    EXPECT_TRUE (target.partialsA == audio.tablesA.partials);
    EXPECT_TRUE (target.partialsB == audio.tablesB.partials);
}

//==============================================================================
class LayerPreviewTest : public ::testing::Test
{
protected:
    // A bare processor, never prepared, since previews need no rendering.
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();

    // ASSERT_NE returns only from this helper, so an unknown id is reported and the test goes on.
    void set (const juce::String& id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Replaces only the script of the program, through changeProgram.
    void useScript (const CompiledScript& script)
    {
        ProcessorTestAccess::changeProgram (*processor, [&] (Program& program) { program.script = script; });
    }

    // Three layers with distinct values per layer, so a value shown in the wrong layer or column
    // fails. Layer 4's gain lies beyond the count and must keep its parameter value.
    void SetUp() override
    {
        set ("layer_count", 3.0f);
        set ("morph", 0.3f);
        set ("layer1_morph", 0.5f);
        set ("layer2_morph", 0.9f);
        set ("layer2_gain", 0.4f);
        set ("layer3_pitch", -7.0f);
        set ("layer1_detune", 12.0f);
        set ("layer4_gain", 0.1f);
    }

    // Every value except the listed columns must be the parameter snapshot's.
    void expectParameterValuesExcept (const ParameterSnapshot& preview, std::initializer_list<int> changedKinds)
    {
        // A listed column is excused only inside the layer count; layers beyond it must match in
        // every column, changed ones included.
        const auto parameters = ProcessorTestAccess::makeParameterSnapshot (*processor);
        EXPECT_EQ (preview.layerCount, parameters.layerCount);
        EXPECT_EQ (preview.morph, parameters.morph);
        EXPECT_EQ (preview.output, parameters.output);

        for (int layer = 0; layer < maxLayers; ++layer)
        {
            for (int kind = firstLayerKind; kind < parameterKindCount; ++kind)
            {
                if (layer < parameters.layerCount && std::find (changedKinds.begin(), changedKinds.end(), kind) != changedKinds.end())
                    continue;

                EXPECT_EQ (preview.layerValue (layer, (ParameterIndex) kind), parameters.layerValue (layer, (ParameterIndex) kind))
                    << "layer " << layer << " kind " << kind;
            }
        }
    }

    // A default snapshot, the case with no sounding voice.
    static SpectrumSnapshot noVoice() { return {}; }

    // A voice with ltime 1.5 and gtime 3.0, so formulas that read these inputs give known numbers.
    static SpectrumSnapshot voice (int note, float pitchWithBend)
    {
        SpectrumSnapshot snapshot;
        snapshot.note = note;
        snapshot.inputs.pitch = pitchWithBend;
        snapshot.inputs.ltime = 1.5;
        snapshot.inputs.gtime = 3.0;
        snapshot.inputs.layers = 1; // stale: the preview counts the layers itself
        return snapshot;
    }
};

TEST_F (LayerPreviewTest, WithoutAVoiceAGlobalMorphFormulaShowsTheGlobalMorphInEveryLayer)
{
    // Without a voice the global morph formula of 0.9 is not used: every layer's morph column
    // shows the morph parameter, 0.3, and the gain formula is ignored.
    useScript (test::ScriptBuilder().constant (morph, 0.9).constant (gain, 0.2).build());
    const auto preview = processor->previewLayerValues (noVoice());

    expectParameterValuesExcept (preview, { layerMorph });
    for (int layer = 0; layer < 3; ++layer)
        EXPECT_FLOAT_EQ (preview.layerValue (layer, layerMorph), 0.3f) << layer;
}

TEST_F (LayerPreviewTest, WithoutAVoiceALayerMorphFormulaLeavesTheParameterValues)
{
    useScript (test::ScriptBuilder().constant (layerMorph, 0.9).constant (morph, 0.1).build());
    // Without a voice neither formula changes anything, not even the morph column.
    expectParameterValuesExcept (processor->previewLayerValues (noVoice()), {});
}

TEST_F (LayerPreviewTest, FormulasForHiddenColumnsAreNotEvaluated)
{
    // Even with a voice, only the morph column may differ; the ratio and detune formulas must
    // leave their parameter values.
    useScript (test::ScriptBuilder().constant (ratio, 2.0).constant (detune, 50.0).constant (layerMorph, 0.1).build());
    expectParameterValuesExcept (processor->previewLayerValues (voice (64, 64.0f)), { layerMorph });
}

// Needs the engine's morph rule.
TEST_F (LayerPreviewTest, WithoutAVoiceOrFormulasTheMorphColumnCombinesGlobalAndLayerMorph)
{
    // With a morph reference of 0.1, each layer's morph is global plus layer morph minus 0.1: 0.3
    // + 0.5 − 0.1 = 0.7; 0.3 + 0.9 − 0.1 = 1.1, held to 1.0; and 0.3 − 0.1 = 0.2 for layer 3,
    // whose layer morph is not set.
    ProcessorTestAccess::changeProgram (*processor, [] (Program& program) { program.legacyMorphReference = 0.1f; });
    const auto preview = processor->previewLayerValues (noVoice());

    expectParameterValuesExcept (preview, { layerMorph });
    EXPECT_FLOAT_EQ (preview.layerValue (0, layerMorph), 0.3f + 0.5f - 0.1f);
    EXPECT_FLOAT_EQ (preview.layerValue (1, layerMorph), 1.0f);
    EXPECT_FLOAT_EQ (preview.layerValue (2, layerMorph), 0.3f - 0.1f);
}

// Needs the interpreter: formulas follow the sounding voice.
TEST_F (LayerPreviewTest, WithAVoiceFormulasFollowItsInputsAndTheCurrentLayerCount)
{
    // Each column reads one input: pitch gets the layer count (3, not the snapshot's stale 1),
    // attack gets ltime 1.5, decay gets gtime 3.0, release gets the layer's index from 1, and pan
    // gets the 64.5 pitch, held to 1.
    useScript (test::ScriptBuilder()
                   .input (pitch, layersSlot)
                   .input (attack, ltimeSlot)
                   .input (decay, gtimeSlot)
                   .input (release, indexSlot)
                   .input (pan, pitchSlot)    // clamped to 1
                   .constant (gain, 0.25)
                   .build());

    const auto preview = processor->previewLayerValues (voice (64, 64.5f));
    expectParameterValuesExcept (preview, { pitch, attack, decay, release, pan, gain, layerMorph });

    for (int layer = 0; layer < 3; ++layer)
    {
        SCOPED_TRACE (layer);
        EXPECT_FLOAT_EQ (preview.layerValue (layer, pitch), 3.0f);
        EXPECT_FLOAT_EQ (preview.layerValue (layer, attack), 1.5f);
        EXPECT_FLOAT_EQ (preview.layerValue (layer, decay), 3.0f);
        // The index slot counts from 1, so layers 0, 1 and 2 read 1, 2 and 3.
        EXPECT_FLOAT_EQ (preview.layerValue (layer, release), (float) (layer + 1));
        EXPECT_FLOAT_EQ (preview.layerValue (layer, pan), 1.0f);
        EXPECT_FLOAT_EQ (preview.layerValue (layer, gain), 0.25f);
    }
}

} // namespace
} // namespace partiva
