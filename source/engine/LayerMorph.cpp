/*
 * Evaluates a layer's morph by the order of layerMorphSource. The per-layer formula runs with
 * layer number index + 1. The global formula runs with layer number 0 and gives every layer the
 * same value. Otherwise the two morph parameters are combined and clamped to 0 to 1.
 */
#include "LayerMorph.h"

#include "script/Interpreter.h"

namespace partiva
{

LayerMorphSource layerMorphSource (const CompiledScript& script) noexcept
{
    return layerMorphSource (scriptHasFunction (script, layerMorph), scriptHasFunction (script, morph));
}

float layerMorphValue (const Program& program, const ParameterSnapshot& snapshot, const ScriptInputs& inputs,
                       int layerIndex, bool* invalid) noexcept
{
    // An index outside 0 to 39 gives 0 without reading the snapshot or running any formula.
    if (layerIndex < 0 || layerIndex >= maxLayers)
        return 0.0f;

    const auto& script = program.script;
    const float layerValue = snapshot.layerValue (layerIndex, layerMorph);

    switch (layerMorphSource (script))
    {
        case LayerMorphSource::layerFormula:
            return evaluateParameterFunction (script, layerMorph, inputs, layerIndex + 1, program.seed, layerValue, invalid);

        case LayerMorphSource::globalFormula:
            return evaluateParameterFunction (script, morph, inputs, 0, program.seed, snapshot.morph, invalid);

        case LayerMorphSource::parameters:
            break;
    }

    return combinedLayerMorph (snapshot.morph, layerValue, program.legacyMorphReference);
}

} // namespace partiva
