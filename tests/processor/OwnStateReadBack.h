#pragma once

#include "ProcessorTestAccess.h"

#include "processor/ParameterLayout.h"
#include "processor/ScriptCheck.h"
#include "script/Interpreter.h"

#include <cmath>
#include <map>
#include <memory>

namespace partiva::test
{

// Whatever a processor took in, what it saves itself must restore the same patch in a new
// processor. These give the first difference found, or an empty text when everything came back.
// Shared by the tests and the state fuzzer, so they use no test framework.

inline juce::String appliedTextOf (const Processor& processor)
{
    return ProcessorTestAccess::writeState (processor, false)->getChildElementAllSubText ("Applied", {});
}

inline Program messageProgramOf (Processor& processor)
{
    const std::lock_guard<std::mutex> lock (ProcessorTestAccess::programLock (processor));
    return ProcessorTestAccess::messageProgram (processor);
}

// Compares what a waveform means: the mode, the samples and the anchors in use.
inline bool sameWaveform (const Waveform& a, const Waveform& b)
{
    if (a.mode != b.mode || a.samples != b.samples || a.pointCount != b.pointCount)
        return false;

    for (int i = 0; i < a.pointCount; ++i)
        if (a.points[(size_t) i].x != b.points[(size_t) i].x || a.points[(size_t) i].y != b.points[(size_t) i].y)
            return false;

    return true;
}

// The ParameterIndex of a parameter identifier; -1 for the legacy layer count.
inline int parameterKindOf (const juce::String& id)
{
    static const auto kinds = []
    {
        std::map<juce::String, int> table;

        for (int index = 0; index < parameterKindCount; ++index)
            for (int layer = 0; layer < maxLayers; ++layer)
                table.emplace (parameterId (index, layer), index);

        return table;
    }();

    const auto found = kinds.find (id);
    return found == kinds.end() ? -1 : found->second;
}

inline juce::String patchDifference (Processor& original, Processor& restored, bool withEditorState)
{
    const auto& a = original.getParameters();
    const auto& b = restored.getParameters();
    const auto restoredScript = messageProgramOf (restored).script;

    for (int i = 0; i < a.size(); ++i)
    {
        // A preset moves the parameters that its formulas drive to the formulas' values.
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (a[i]);
        const auto kind = parameter != nullptr ? parameterKindOf (parameter->paramID) : -1;

        if (! withEditorState && kind >= 0 && scriptHasFunction (restoredScript, kind))
            continue;

        // The plain value travels; JUCE's conversion to and from the normalised value may round it.
        if (! (std::abs (a[i]->getValue() - b[i]->getValue()) <= 1.0e-6f))
            return "parameter " + juce::String (i) + ": " + juce::String (a[i]->getValue()) + " came back as "
                 + juce::String (b[i]->getValue());
    }

    for (int slot = 0; slot < 2; ++slot)
        if (! sameWaveform (original.getWaveform (slot), restored.getWaveform (slot)))
            return "waveform " + juce::String (slot);

    if (appliedTextOf (original) != appliedTextOf (restored))
        return "applied text";

    const auto expectedDraft = withEditorState ? original.getDraftText() : appliedTextOf (original);

    if (restored.getDraftText() != expectedDraft)
        return "draft text";

    if (original.getSeed() != restored.getSeed())
        return "seed";

    const auto programA = messageProgramOf (original);
    const auto programB = messageProgramOf (restored);

    if (programA.legacyMorphReference != programB.legacyMorphReference)
        return "legacy morph reference";

    if (withEditorState && original.wrapCode != restored.wrapCode)
        return "wrap setting";

    return {};
}

// restorer reads the state back; any processor will do, for every part it compares is replaced.
inline juce::String hostStateReadBackDifference (Processor& processor, Processor& restorer)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    restorer.wrapCode = ! processor.wrapCode;
    const auto version = restorer.stateVersion.load();
    restorer.setStateInformation (state.getData(), (int) state.getSize());

    if (restorer.stateVersion.load() == version)
        return "its own host state was refused";

    return patchDifference (processor, restorer, true);
}

inline juce::String hostStateReadBackDifference (Processor& processor)
{
    Processor restorer;
    return hostStateReadBackDifference (processor, restorer);
}

inline juce::String presetReadBackDifference (Processor& processor, const juce::File& file, Processor& restorer)
{
    juce::String error;

    if (! processor.savePresetFile (file, error))
    {
        // The one refusal allowed: formulas that the reader's test would refuse.
        const auto program = messageProgramOf (processor);
        auto layerCount = processor.effectiveLayerCount();
        juce::String checkError;
        return checkScript (program.script, program.seed, layerCount, checkError) || error != checkError
                   ? "saving failed: " + error
                   : juce::String();
    }

    const auto loaded = restorer.loadPresetFile (file, error);
    file.deleteFile();

    if (! loaded)
        return "its own preset was refused: " + error;

    return patchDifference (processor, restorer, false);
}

inline juce::String presetReadBackDifference (Processor& processor, const juce::File& file)
{
    Processor restorer;
    return presetReadBackDifference (processor, file, restorer);
}

} // namespace partiva::test
