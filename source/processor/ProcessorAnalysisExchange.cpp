#include "Processor.h"

#include "script/Interpreter.h"

namespace partiva
{

void Processor::pushSpectrumSnapshot (int layerCount) noexcept
{
    const int mode = spectrumMode.load();

    if (mode == 0)
        return;

    // A full FIFO means the editor is not pulling; the block's snapshot is simply dropped.
    const auto scope = spectrumFifo.write (1);

    if (scope.blockSize1 > 0)
        writeSpectrumSnapshot (scope.startIndex1, layerCount, mode == 2);
    else if (scope.blockSize2 > 0)
        writeSpectrumSnapshot (scope.startIndex2, layerCount, mode == 2);
}

void Processor::writeSpectrumSnapshot (int slotIndex, int layerCount, bool spectrum) noexcept
{
    auto& slot = spectrumSnapshots[(size_t) slotIndex];
    slot.epoch = snapshotEpoch.load();
    engine.snapshotNewestVoice (slot, layerCount, spectrum);

    if (spectrum && slot.note >= 0)
    {
        slot.partialsA = audioProgram->tablesA.partials;
        slot.partialsB = audioProgram->tablesB.partials;
    }
}

void Processor::setSpectrumMode (bool anyViewShown, bool spectrumShown) noexcept
{
    // The new epoch comes first, so nothing written under the old mode can pass as current.
    ++snapshotEpoch;
    spectrumMode = ! anyViewShown ? 0 : (spectrumShown ? 2 : 1);
}

bool Processor::pullSpectrumSnapshot (SpectrumSnapshot& target) noexcept
{
    // Everything ready is taken and released at once; only the newest can be shown.
    const auto scope = spectrumFifo.read (spectrumSlotCount);
    const auto epoch = snapshotEpoch.load();

    const int newest = scope.blockSize2 > 0 ? scope.startIndex2 + scope.blockSize2 - 1
                     : scope.blockSize1 > 0 ? scope.startIndex1 + scope.blockSize1 - 1
                                            : -1;

    if (newest >= 0 && spectrumSnapshots[(size_t) newest].epoch == epoch)
    {
        target = spectrumSnapshots[(size_t) newest];
        return true;
    }

    if (target.epoch == epoch)
        return false;

    target = SpectrumSnapshot {};
    target.epoch = epoch;
    return true;
}

ParameterSnapshot Processor::previewLayerValues (const SpectrumSnapshot& newest)
{
    auto result = makeParameterSnapshot();

    auto inputs = newest.inputs;
    inputs.layers = result.layerCount;

    // A heap copy: the program is tens of kilobytes, and the lock is held only to copy it.
    auto program = std::make_unique<Program>();
    {
        const std::lock_guard<std::mutex> lock (programLock);
        *program = *messageProgram;
    }

    const bool noteSounds = newest.note >= 0;
    const auto morphSource = layerMorphSource (program->script);

    for (int layer = 0; layer < result.layerCount; ++layer)
    {
        for (const auto index : layerControlOrder)
        {
            auto& value = result.layerValue (layer, index);

            if (index == layerMorph)
            {
                // Without a voice a formula shows the value it gave when applied: in the layer's
                // own parameter, or for a global formula in the global morph.
                if (noteSounds || morphSource == LayerMorphSource::parameters)
                    value = layerMorphValue (*program, result, inputs, layer, nullptr);
                else if (morphSource == LayerMorphSource::globalFormula)
                    value = result.morph;
            }
            else if (noteSounds)
            {
                value = evaluateParameterFunction (program->script, index, inputs, layer + 1, program->seed, value, nullptr);
            }
        }
    }

    return result;
}

bool Processor::takeInvalidValueFlag() noexcept
{
    return invalidValue.exchange (false);
}

} // namespace partiva
