/*
 * Loads a factory preset into the patch. The preset's script is checked and its waveform tables
 * are built aside first, so a preset with a recorded error or a failing check changes nothing.
 * Only then is every parameter reset and each formula-driven parameter set, after which program,
 * waveforms and texts are swapped in together under programLock.
 */
#include "Processor.h"

#include "FactoryPresets.h"
#include "ParameterGesture.h"
#include "ScriptCheck.h"
#include "engine/PartialTableBuilder.h"

namespace partiva
{

namespace
{
    // Every parameter back to its default, each move as its own change gesture.
    void resetParametersToDefaults (juce::AudioProcessor& processor)
    {
        for (auto* base : processor.getParameters())
        {
            // Parameters that are not ranged keep their values.
            if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base))
            {
                // The default snapped to the parameter's steps, as the parameter holds it.
                const auto target = parameter->convertTo0to1 (parameter->convertFrom0to1 (parameter->getDefaultValue()));
                moveParameterWithGesture (*parameter, target);
            }
        }
    }
}

bool Processor::applyPreset (const FactoryPreset& preset, juce::String& error)
{
    if (! preset.error.empty())
    {
        error = juce::String (preset.name + " - " + preset.error);
        return false;
    }

    auto program = std::make_unique<Program>();
    program->script = preset.script;
    program->legacyMorphReference = 0.0f;
    // Without a seed in the script, the program uses seed 1.
    program->seed = preset.script.hasSeed ? preset.script.seed : 1u;

    int layerCount = 1;

    if (! checkScript (program->script, program->seed, layerCount, error))
        return false;

    const auto shapes = shapedWaveforms (preset.shapeA, preset.shapeB);
    buildProgramTables (*program, shapes);

    // The defaults come first so that the formula values pushed next are not overwritten.
    resetParametersToDefaults (*this);
    pushFormulaValues (program->script, program->seed, layerCount);

    const juce::String text (preset.scriptText);

    publishPatchChange ([&]
    {
        // Measured before the members change, since patchDiffers compares against them.
        const auto changed = patchDiffers (*program, shapes, text, text);
        *messageProgram = *program;
        waveforms = shapes;
        appliedText = text;
        draftText = text;
        // The editor then treats the draft as new even when the preset's text matches an older
        // one.
        ++draftLoads;
        invalidValue = false;
        return changed;
    });

    error.clear();
    return true;
}

bool Processor::loadFactoryPreset (int index, juce::String& error)
{
    const auto& presets = factoryPresets();

    // An index outside the list fails with a message and leaves the patch as it was.
    if (index < 0 || index >= (int) presets.size())
    {
        error = "Factory preset is unavailable.";
        return false;
    }

    return applyPreset (presets[(size_t) index], error);
}

} // namespace partiva
