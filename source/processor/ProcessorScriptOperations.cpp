#include "Processor.h"

#include "CompileScriptText.h"
#include "ParameterGesture.h"
#include "ParameterLayout.h"
#include "ScriptCheck.h"
#include "StateWaveCodec.h"
#include "StateXml.h"
#include "engine/PartialTableBuilder.h"
#include "script/Interpreter.h"

#include <cmath>
#include <cstring>

namespace partiva
{

namespace
{
    // The moment a script is first heard: note-on, pitch 60.
    ScriptInputs firstNoteInputs (int layerCount) noexcept
    {
        ScriptInputs inputs;
        inputs.ltime = 0.0;
        inputs.gtime = 0.0;
        inputs.pitch = 60.0f;
        inputs.layers = layerCount;
        return inputs;
    }

    // Nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
    int roundHalfToEven (double value) noexcept
    {
        auto whole = std::floor (value);
        const auto fraction = value - whole;

        if (fraction > 0.5 || (fraction == 0.5 && std::fmod (whole, 2.0) != 0.0))
            whole += 1.0;

        return (int) juce::jlimit (-1.0e6, 1.0e6, whole);
    }

    bool isGlobalKind (int index) noexcept
    {
        return index < firstLayerKind;
    }

    // The layers a function of this kind is tested and pushed for.
    int layersOfKind (int index, int layerCount) noexcept
    {
        if (isGlobalKind (index))
            return 1;

        if (index == ratio)
            return juce::jmin (layerCount, ratioLayerCount);

        return layerCount;
    }

    bool definesAnyFunction (const CompiledScript& script) noexcept
    {
        for (int i = 0; i < parameterKindCount; ++i)
            if (scriptHasFunction (script, i))
                return true;

        return false;
    }

    const CompiledScript& emptyScript()
    {
        static const CompiledScript empty {};
        return empty;
    }
}

//==============================================================================
bool checkScript (const CompiledScript& script, std::uint32_t seed, int& layerCount, juce::String& error)
{
    bool invalid = false;
    const auto layersValue = evaluateParameterFunction (script, layers, firstNoteInputs (1), 0, seed,
                                                        (float) layerCount, &invalid);
    layerCount = roundHalfToEven ((double) layersValue);

    if (invalid)
    {
        error = "layers gives an invalid count.";
        return false;
    }

    const auto inputs = firstNoteInputs (layerCount);

    for (int i = morph; i < parameterKindCount; ++i)
    {
        if (! scriptHasFunction (script, i))
            continue;

        const auto& info = parameterInfos[(size_t) i];
        const auto tested = layersOfKind (i, layerCount);

        for (int layer = 1; layer <= tested; ++layer)
        {
            const auto layerIndex = isGlobalKind (i) ? 0 : layer;
            evaluateParameterFunction (script, i, inputs, layerIndex, seed, info.defaultValue, &invalid);

            if (invalid)
            {
                error = juce::String (info.id) + " gives an invalid result at time 0 and pitch 60";

                if (! isGlobalKind (i))
                    error << " for layer " << layer;

                return false;
            }
        }
    }

    return true;
}

void Processor::pushFormulaValues (const CompiledScript& script, std::uint32_t seed, int layerCount)
{
    const auto inputs = firstNoteInputs (layerCount);

    for (int i = 0; i < parameterKindCount; ++i)
    {
        if (! scriptHasFunction (script, i))
            continue;

        const auto last = isGlobalKind (i) ? 1 : layerCount;

        for (int layer = 1; layer <= last; ++layer)
        {
            auto* parameter = parameters.getParameter (parameterId (i, layer - 1));

            if (parameter == nullptr) // the ratio of layers 11 to 40
                continue;

            const auto value = i == layers
                                 ? (float) layerCount
                                 : evaluateParameterFunction (script, i, inputs, isGlobalKind (i) ? 0 : layer, seed,
                                                              parameterInfos[(size_t) i].defaultValue, nullptr);

            moveParameterWithGesture (*parameter, parameter->convertTo0to1 (value));
        }
    }
}

//==============================================================================
bool Processor::applyScript (const juce::String& text, std::optional<std::uint32_t> seed, juce::String& error)
{
    // A CompiledScript is large; keep it off the stack.
    auto script = std::make_unique<CompiledScript>();

    if (! compileScriptText (text, *script, error))
        return false;

    std::uint32_t chosenSeed = 0;

    if (script->hasSeed)
    {
        chosenSeed = script->seed;
    }
    else if (seed.has_value())
    {
        chosenSeed = *seed;
    }
    else
    {
        chosenSeed = (std::uint32_t) juce::Random::getSystemRandom().nextInt();
        std::uint32_t currentSeed = 0;

        {
            const std::lock_guard<std::mutex> lock (programLock);
            currentSeed = messageProgram->seed;
        }

        // A fresh seed must sound different from the one it replaces.
        if (chosenSeed == currentSeed)
            ++chosenSeed;
    }

    auto layerCount = effectiveLayerCount();

    if (! checkScript (*script, chosenSeed, layerCount, error))
        return false;

    pushFormulaValues (*script, chosenSeed, layerCount);

    publishPatchChange ([&]
    {
        // The script follows from its text, so text and seed tell whether the state changes.
        const auto changed = text != appliedText || chosenSeed != messageProgram->seed;
        messageProgram->script = *script;
        messageProgram->seed = chosenSeed;
        appliedText = text;
        invalidValue = false;
        return changed;
    });

    error.clear();
    return true;
}

bool Processor::reseed (std::uint32_t seed, juce::String& error)
{
    juce::String text;

    {
        const std::lock_guard<std::mutex> lock (programLock);
        text = appliedText;
    }

    return applyScript (text, seed, error);
}

void Processor::detachScript()
{
    publishPatchChange ([this]
    {
        // The applied text is the script's source: without one there is no script to detach.
        const auto changed = appliedText.isNotEmpty();
        messageProgram->script = emptyScript();
        appliedText.clear();
        invalidValue = false;
        return changed;
    });
}

bool Processor::setDraftText (const juce::String& text)
{
    // What the host state's reader would not take back is not kept: the draft stays as it was,
    // and so does the state the host saves, which therefore needs no word.
    if (! fitsScriptTextLimit (text))
        return false;

    {
        const std::lock_guard<std::mutex> lock (programLock);

        // Compared as bytes: String's comparison decodes each character, and every key typed
        // into a long script brings the whole text here.
        if (std::strcmp (text.toRawUTF8(), draftText.toRawUTF8()) == 0)
            return true;

        draftText = text;
    }

    // Once until the host next takes or gives the state: it knows the session is modified, and a
    // message for every key would flood it.
    if (! draftChangeTold.exchange (true))
        tellHostOfStateChange();

    return true;
}

void Processor::setWrapCode (bool wrap)
{
    {
        // Under the lock, as readState writes it: the comparison and the store are one step for a
        // host thread that restores or writes a state meanwhile.
        const std::lock_guard<std::mutex> lock (programLock);

        if (wrap == wrapCode)
            return;

        wrapCode = wrap;
    }

    tellHostOfStateChange();
}

juce::String Processor::getDraftText() const
{
    std::uint64_t ignored = 0;
    return getDraftText (ignored);
}

juce::String Processor::getDraftText (std::uint64_t& draftsBrought) const
{
    const std::lock_guard<std::mutex> lock (programLock);
    draftsBrought = draftLoads;
    return draftText;
}

std::uint32_t Processor::getSeed() const
{
    const std::lock_guard<std::mutex> lock (programLock);
    return messageProgram->seed;
}

bool Processor::isScriptActive() const
{
    const std::lock_guard<std::mutex> lock (programLock);
    const auto& script = messageProgram->script;
    return script.hasSeed || definesAnyFunction (script);
}

bool Processor::isFormulaDriven (int parameterIndex) const
{
    if (parameterIndex < 0 || parameterIndex >= parameterKindCount)
        return false;

    const std::lock_guard<std::mutex> lock (programLock);
    const auto& script = messageProgram->script;

    // A global morph formula overrides every layer's morph, so those follow it too.
    if (parameterIndex == layerMorph)
        return layerMorphSource (script) != LayerMorphSource::parameters;

    return scriptHasFunction (script, parameterIndex);
}

bool Processor::scriptSetsSeed() const
{
    const std::lock_guard<std::mutex> lock (programLock);
    return messageProgram->script.hasSeed;
}

//==============================================================================
Waveform Processor::getWaveform (int slot) const
{
    if (slot != 0 && slot != 1)
        return {};

    const std::lock_guard<std::mutex> lock (programLock);
    return waveforms[(size_t) slot];
}

void Processor::setWaveform (int slot, const Waveform& waveform)
{
    if (slot != 0 && slot != 1)
        return;

    // The analysis runs before the lock, so the locked section is two copies.
    auto tables = std::make_unique<PartialTables>();
    buildPartialTables (*tables, waveform);

    publishPatchChange ([&]
    {
        const auto changed = ! writeSameWave (waveform, waveforms[(size_t) slot]);
        waveforms[(size_t) slot] = waveform;
        (slot == 0 ? messageProgram->tablesA : messageProgram->tablesB) = *tables;
        return changed;
    });
}

} // namespace partiva
