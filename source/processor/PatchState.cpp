/*
 * Writes and reads the processor's patch as a "PartivaState" XML element. writeState gathers the
 * parameter tree, then, under programLock, the seed, the legacy morph reference, the applied
 * script, optionally the draft and wrap flag, and the two waves. readState checks the version,
 * compiles the applied script, decodes the waves and builds the tables into a new Program. It then
 * repairs the parameter tree for older versions and installs it. It swaps the new program in under
 * programLock last, so every failure returns before the patch has changed. readState accepts the
 * versions from 1 up to currentVersion, and writeState stamps currentVersion.
 */
#include "Processor.h"

#include "CompileScriptText.h"
#include "ParameterLayout.h"
#include "ScriptCheck.h"
#include "StateNumbers.h"
#include "StateWaveCodec.h"
#include "../engine/PartialTableBuilder.h"

#include <cmath>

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

    const juce::Identifier& idProperty()
    {
        static const juce::Identifier id ("id");
        return id;
    }

    const juce::Identifier& valueProperty()
    {
        static const juce::Identifier value ("value");
        return value;
    }

    // A non-finite value gives 0, and anything else is clamped to 0..1: 1.7 gives 1, -0.2 gives 0.
    // A double too large for a float, such as 1e300, narrows to infinity and so gives 0.
    float limitedReference (double reference) noexcept
    {
        const auto narrowed = (float) reference;
        return std::isfinite (narrowed) ? juce::jlimit (0.0f, 1.0f, narrowed) : 0.0f;
    }

    // The legacy morph reference: version 1 patches had only the global morph, which becomes it.
    float readLegacyMorphReference (const juce::XmlElement& element, const juce::ValueTree& tree, int version)
    {
        // A version 1 tree without a morph entry yields a reference of 0.
        if (version == 1)
        {
            const auto morphEntry = tree.getChildWithProperty (idProperty(), parameterId (morph, 0));
            return limitedReference ((double) morphEntry.getProperty (valueProperty(), 0.0));
        }

        return limitedReference (element.getDoubleAttribute ("legacyMorphReference", 0.0));
    }

    // What an entry missing from an older patch gets, so that the patch sounds as it did.
    float addedParameterValue (int index, int version, float reference) noexcept
    {
        // Versions 1 and 2 get 0 for layer_count, which layerCountOf reads as "use the legacy
        // layers entry"; version 3 gets the default.
        if (index == layers)
            return version < 3 ? 0.0f : parameterInfos[layers].defaultValue; // 0: follow the legacy count

        // In version 1 each layer's morph takes the old global morph, so every layer plays as
        // before.
        if (index == layerMorph)
            return version == 1 ? reference : parameterInfos[layerMorph].defaultValue;

        return parameterInfos[(size_t) index].defaultValue;
    }

    // ValueTree::fromXml decodes an attribute named "base64:..." as binary data and first
    // allocates whatever size its text announces; from a hostile state that could be any amount.
    // Such an attribute is dropped unless its characters can carry the size it announces.
    void dropImplausibleBinaryAttributes (juce::XmlElement& element)
    {
        // Walks backwards, because removing an attribute shifts the indices of the ones after it.
        for (int i = element.getNumAttributes(); --i >= 0;)
        {
            const auto name = element.getAttributeName (i);

            if (! name.startsWith ("base64:"))
                continue;

            const auto text = element.getAttributeValue (i);
            // A size that cannot be read counts as 0, which passes the check, and the attribute is
            // kept.
            const std::int64_t size = announcedBase64Size (text).value_or (0);

            if (size < 0 || size > base64Capacity (text))
                element.removeAttribute (name);
        }

        for (auto* child : element.getChildIterator())
            dropImplausibleBinaryAttributes (*child);
    }

    juce::ValueTree parameterTreeFrom (const juce::XmlElement& parametersElement)
    {
        // The caller's element is const, so the attributes are dropped from a copy.
        juce::XmlElement copy (parametersElement);
        dropImplausibleBinaryAttributes (copy);
        return juce::ValueTree::fromXml (copy);
    }

    void addParameterEntry (juce::ValueTree& tree, const juce::String& id, float value)
    {
        juce::ValueTree entry (parameterTag);
        entry.setProperty (idProperty(), id, nullptr);
        entry.setProperty (valueProperty(), value, nullptr);
        tree.appendChild (entry, nullptr);
    }

    // A stored value that is no finite number would turn the parameter into NaN; such an entry
    // is dropped and then filled in like a missing one.
    void dropNonFiniteEntries (juce::ValueTree& tree)
    {
        // Walks backwards for the same reason as above; a child without a value property is kept.
        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            const auto child = tree.getChild (i);

            if (child.hasProperty (valueProperty()) && ! std::isfinite ((double) child.getProperty (valueProperty())))
                tree.removeChild (i, nullptr);
        }
    }

    void addMissingParameters (juce::ValueTree& tree, int version, float reference)
    {
        for (int index = 0; index < parameterKindCount; ++index)
        {
            // One entry per global kind, ratioLayerCount for the ratio and maxLayers for every
            // other per-layer kind; the same counts createParameterLayout uses.
            const auto layerCount = index < firstLayerKind ? 1 : (index == ratio ? ratioLayerCount : maxLayers);

            for (int layer = 0; layer < layerCount; ++layer)
            {
                const auto id = parameterId (index, layer);

                if (! tree.getChildWithProperty (idProperty(), id).isValid())
                    addParameterEntry (tree, id, addedParameterValue (index, version, reference));
            }
        }

        // The legacy count defaults to 1 layer.
        if (! tree.getChildWithProperty (idProperty(), legacyLayersId).isValid())
            addParameterEntry (tree, legacyLayersId, 1.0f);
    }

    // The layer count the tree describes, by the rule of effectiveLayerCount.
    int layerCountOf (const juce::ValueTree& tree)
    {
        const auto valueOf = [&tree] (const juce::String& id)
        {
            // A missing entry or value reads as 0.
            return truncateStateValue ((double) tree.getChildWithProperty (idProperty(), id).getProperty (valueProperty(), 0.0));
        };

        // For example, layer_count 0 with legacy layers 4 gives 4, and a count of 0 in both gives
        // 1. A count above maxLayers is clamped down to it.
        auto count = valueOf (parameterId (layers, 0));

        if (count == 0)
            count = valueOf (legacyLayersId);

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

    // Taken after copyState: the fields read from here on are the ones readState swaps under the
    // same lock.
    const std::lock_guard<std::mutex> lock (programLock);

    element->setAttribute ("seed", juce::String ((juce::uint64) messageProgram->seed));
    element->setAttribute ("legacyMorphReference", (double) messageProgram->legacyMorphReference);
    element->createNewChildElement (appliedTag)->addTextElement (appliedText);

    // Only editor state, the draft text and the wrap flag, depends on the caller's choice; presets
    // written without it carry only the applied script.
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
    // A missing version reads as 0 and is rejected with the wrong tag.
    const auto version = readIntAttribute (element, "version", 0);

    if (! element.hasTagName (stateTag) || version < 1 || version > currentVersion)
    {
        error = "Unsupported Partiva state format.";
        return false;
    }

    // Everything is built aside; the patch changes only once the whole state has proved good.
    auto program = std::make_unique<Program>();
    auto loadedWaveforms = defaultWaveforms();

    // Parsed as a large integer and truncated to its low 32 bits; a patch without a seed gets 1.
    program->seed = (std::uint32_t) (juce::uint64) parseStateLargeInt (element.getStringAttribute ("seed", "1"));

    const auto* appliedElement = element.getChildByName (appliedTag);
    // A missing Applied element gives empty text, which is still compiled; only a preset demands
    // the element itself.
    const auto applied = element.getChildElementAllSubText (appliedTag, {});

    // On a compile error, error holds the compiler's message and nothing of the patch has changed.
    if (! compileScriptText (applied, program->script, error))
        return false;

    // A seed declared in the script wins over the stored one.
    if (program->script.hasSeed)
        program->seed = program->script.seed;

    std::array<bool, 2> loaded { false, false };

    // A later Wave with the same slot decodes over the earlier one, and loaded records the result
    // of the last decode.
    for (auto* child : element.getChildWithTagNameIterator (waveTag))
    {
        const auto slot = readIntAttribute (*child, "slot", -1);

        if (slot != 0 && slot != 1)
            continue;

        // Version 1 stored waves per layer, and only layer 0's are kept.
        if (version == 1 && readIntAttribute (*child, "layer", -1) != 0)
            continue;

        loaded[(size_t) slot] = decodeWave (*child, loadedWaveforms[(size_t) slot]);
    }

    const auto* parametersElement = element.getChildByName (parametersType);

    // A preset must carry parameters, both waves and the Applied element; an ordinary state may
    // lack any of them.
    if (asPreset && (parametersElement == nullptr || ! loaded[0] || ! loaded[1] || appliedElement == nullptr))
    {
        error = "The preset is missing its parameters, waveforms, or script.";
        return false;
    }

    buildProgramTables (*program, loadedWaveforms);

    if (parametersElement != nullptr)
    {
        // The reference is read before non-finite entries are dropped; a non-finite morph becomes
        // 0 through limitedReference anyway.
        auto tree = parameterTreeFrom (*parametersElement);
        program->legacyMorphReference = readLegacyMorphReference (element, tree, version);

        dropNonFiniteEntries (tree);
        addMissingParameters (tree, version, program->legacyMorphReference);
        auto layerCount = layerCountOf (tree);

        // The script is checked before replaceState, so a preset that fails the check leaves the
        // parameters untouched.
        if (asPreset && ! checkScript (program->script, program->seed, layerCount, error))
            return false;

        // Replaced outside programLock, so the parameters take their new values before the program
        // swap below.
        parameters.replaceState (tree);

        // Runs after replaceState, so the values it pushes are not overwritten by the loaded tree.
        if (asPreset)
            pushFormulaValues (program->script, program->seed, layerCount);
    }

    {
        const std::lock_guard<std::mutex> lock (programLock);
        appliedText = applied;
        // A preset's draft is its applied script; otherwise the stored draft is used, falling back
        // to the applied text.
        draftText = asPreset ? applied : element.getChildElementAllSubText (draftTag, applied);
        waveforms = loadedWaveforms;
        std::swap (messageProgram, program);

        // Loading a preset keeps the current wrap setting.
        if (! asPreset)
            wrapCode = element.getBoolAttribute ("wrapCode", false);

        invalidValue = false;
        bumpVersions();
    }

    error.clear();
    return true; // the replaced program is freed here, outside the lock
}

} // namespace partiva
