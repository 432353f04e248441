#include "Processor.h"

#include "CompileScriptText.h"
#include "ParameterLayout.h"
#include "ScriptCheck.h"
#include "StateNumbers.h"
#include "StateWaveCodec.h"
#include "StateXml.h"
#include "engine/PartialTableBuilder.h"

#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace partiva
{

namespace
{
    constexpr const char* stateTag = "PartivaState";
    constexpr const char* appliedTag = "Applied";
    constexpr const char* draftTag = "Draft";
    constexpr const char* waveTag = "Wave";
    constexpr const char* parameterTag = "PARAM";
    constexpr const char* legacyLayersId = "layers";
    constexpr int currentVersion = 3;

    constexpr const char* idAttribute = "id";
    constexpr const char* valueAttribute = "value";

    float limitedReference (double reference) noexcept
    {
        const auto narrowed = (float) reference;
        return std::isfinite (narrowed) ? juce::jlimit (0.0f, 1.0f, narrowed) : 0.0f;
    }

    // What an entry missing from an older patch gets, so that the patch sounds as it did.
    float addedParameterValue (int index, int version, float reference) noexcept
    {
        if (index == layers)
            return version < 3 ? 0.0f : parameterInfos[layers].defaultValue; // 0: follow the legacy count

        if (index == layerMorph)
            return version == 1 ? reference : parameterInfos[layerMorph].defaultValue;

        return parameterInfos[(size_t) index].defaultValue;
    }

    // The parameter values a state stores: one for each parameter the instrument has, nothing
    // else. Entries with other identifiers, other attributes and children are left behind, so
    // that junk in a state is never kept and written again.
    class StoredParameters
    {
    public:
        StoredParameters (const juce::XmlElement& parametersElement, const juce::AudioProcessorValueTreeState& parameters)
        {
            for (auto* entry : parametersElement.getChildWithTagNameIterator (parameterTag))
            {
                const auto id = entry->getStringAttribute (idAttribute);

                if (parameters.getParameter (id) == nullptr || ! entry->hasAttribute (valueAttribute))
                    continue;

                // A value that is no finite number would turn the parameter into NaN: such an
                // entry counts as missing. Of several entries for one parameter the last decides,
                // as it did in JUCE's parameter tree.
                const auto value = parseStateDouble (entry->getStringAttribute (valueAttribute));

                if (std::isfinite (value))
                    set (id, value);
            }
        }

        std::optional<double> valueOf (const juce::String& id) const
        {
            const auto found = positions.find (id);
            return found == positions.end() ? std::nullopt : std::optional<double> (entries[found->second].second);
        }

        void addIfMissing (const juce::String& id, double value)
        {
            if (positions.find (id) == positions.end())
                set (id, value);
        }

        // The tree the parameters take: one "PARAM" per value, in the order of the state.
        juce::ValueTree toTree() const
        {
            static const juce::Identifier id (idAttribute), value (valueAttribute);
            juce::ValueTree tree (parametersType);

            for (const auto& [entryId, entryValue] : entries)
            {
                juce::ValueTree entry (parameterTag);
                entry.setProperty (id, entryId, nullptr);
                entry.setProperty (value, entryValue, nullptr);
                tree.appendChild (entry, nullptr);
            }

            return tree;
        }

    private:
        void set (const juce::String& id, double value)
        {
            const auto [found, added] = positions.emplace (id, entries.size());

            if (added)
                entries.emplace_back (id, value);
            else
                entries[found->second].second = value;
        }

        std::vector<std::pair<juce::String, double>> entries;
        std::map<juce::String, size_t> positions;
    };

    // The legacy morph reference: version 1 patches had only the global morph, which becomes it.
    float readLegacyMorphReference (const juce::XmlElement& element, const StoredParameters& stored, int version)
    {
        if (version == 1)
            return limitedReference (stored.valueOf (parameterId (morph, 0)).value_or (0.0));

        return limitedReference (parseStateDouble (element.getStringAttribute ("legacyMorphReference")));
    }

    void addMissingParameters (StoredParameters& stored, int version, float reference)
    {
        for (int index = 0; index < parameterKindCount; ++index)
        {
            const auto layerCount = index < firstLayerKind ? 1 : (index == ratio ? ratioLayerCount : maxLayers);

            for (int layer = 0; layer < layerCount; ++layer)
                stored.addIfMissing (parameterId (index, layer), addedParameterValue (index, version, reference));
        }

        stored.addIfMissing (legacyLayersId, 1.0);
    }

    // The layer count the values describe, by the rule of effectiveLayerCount.
    int layerCountOf (const StoredParameters& stored)
    {
        auto count = truncateStateValue (stored.valueOf (parameterId (layers, 0)).value_or (0.0));

        if (count == 0)
            count = truncateStateValue (stored.valueOf (legacyLayersId).value_or (0.0));

        return juce::jlimit (1, maxLayers, count);
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> Processor::writeState (bool includeEditorState) const
{
    auto element = std::make_unique<juce::XmlElement> (stateTag);
    element->setAttribute ("version", currentVersion);

    // copyState only flushes pending parameter values into the tree; the processor is never
    // a const object, so the cast is sound.
    if (auto parameterXml = const_cast<juce::AudioProcessorValueTreeState&> (parameters).copyState().createXml())
        element->addChildElement (parameterXml.release());

    const std::lock_guard<std::mutex> lock (programLock);

    element->setAttribute ("seed", juce::String ((juce::uint64) messageProgram->seed));
    element->setAttribute ("legacyMorphReference", (double) messageProgram->legacyMorphReference);
    element->createNewChildElement (appliedTag)->addTextElement (appliedText);

    if (includeEditorState)
    {
        element->setAttribute ("wrapCode", wrapCode ? 1 : 0);
        element->createNewChildElement (draftTag)->addTextElement (draftText);
    }

    for (int slot = 0; slot < 2; ++slot)
    {
        const auto& waveform = waveforms[(size_t) slot];
        auto* wave = element->createNewChildElement (waveTag);
        wave->setAttribute ("slot", slot);
        wave->setAttribute ("points", waveform.mode == WaveformMode::points ? 1 : 0);
        wave->setAttribute ("data", encodeWaveData (waveform));
    }

    return element;
}

bool Processor::readState (const juce::XmlElement& element, bool asPreset, juce::String& error)
{
    const auto version = readIntAttribute (element, "version", 0);

    if (! element.hasTagName (stateTag) || version < 1 || version > currentVersion)
    {
        error = "Unsupported Partiva state format.";
        return false;
    }

    // Everything is built aside; the patch changes only once the whole state has proved good.
    auto program = std::make_unique<Program>();
    auto loadedWaveforms = defaultWaveforms();

    program->seed = (std::uint32_t) (juce::uint64) parseStateLargeInt (element.getStringAttribute ("seed", "1"));

    const auto* appliedElement = element.getChildByName (appliedTag);
    const auto applied = element.getChildElementAllSubText (appliedTag, {});

    if (! compileScriptText (applied, program->script, error))
        return false;

    if (program->script.hasSeed)
        program->seed = program->script.seed;

    std::array<bool, 2> loaded { false, false };

    for (auto* child : element.getChildWithTagNameIterator (waveTag))
    {
        const auto slot = readIntAttribute (*child, "slot", -1);

        if (slot != 0 && slot != 1)
            continue;

        if (version == 1 && readIntAttribute (*child, "layer", -1) != 0)
            continue;

        loaded[(size_t) slot] = decodeWave (*child, loadedWaveforms[(size_t) slot]);
    }

    const auto* parametersElement = element.getChildByName (parametersType);

    if (asPreset && (parametersElement == nullptr || ! loaded[0] || ! loaded[1] || appliedElement == nullptr))
    {
        error = "The preset is missing its parameters, waveforms, or script.";
        return false;
    }

    buildProgramTables (*program, loadedWaveforms);

    if (parametersElement != nullptr)
    {
        StoredParameters stored (*parametersElement, parameters);
        program->legacyMorphReference = readLegacyMorphReference (element, stored, version);

        addMissingParameters (stored, version, program->legacyMorphReference);
        auto layerCount = layerCountOf (stored);

        if (asPreset && ! checkScript (program->script, program->seed, layerCount, error))
            return false;

        parameters.replaceState (stored.toTree());

        if (asPreset)
            pushFormulaValues (program->script, program->seed, layerCount);
    }

    // A draft longer than a script file may be is not read, as such a file is not; the rest of
    // the session's patch is, and the draft is then the applied text, as without a draft.
    auto draft = asPreset ? applied : element.getChildElementAllSubText (draftTag, applied);

    if (! fitsScriptTextLimit (draft))
        draft = applied;

    publishPatchChange ([&]
    {
        // A host state comes from the host, which needs no word of it.
        const auto changed = asPreset && patchDiffers (*program, loadedWaveforms, applied, draft);
        appliedText = applied;
        draftText = draft;
        ++draftLoads;
        waveforms = loadedWaveforms;
        std::swap (messageProgram, program);

        if (! asPreset)
            wrapCode = element.getBoolAttribute ("wrapCode", false);

        invalidValue = false;
        return changed;
    });

    error.clear();
    return true; // the replaced program is freed here, outside the lock
}

} // namespace partiva
