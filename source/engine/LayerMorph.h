#pragma once

#include "PassingClamp.h"
#include "common/ParameterSnapshot.h"
#include "common/Program.h"

namespace partiva
{

// Where a layer's morph comes from, the first that applies: the layer morph formula; else the
// global morph formula, which then drives every layer; else the two morph parameters combined.
enum class LayerMorphSource
{
    layerFormula,
    globalFormula,
    parameters
};

constexpr LayerMorphSource layerMorphSource (bool hasLayerMorphFormula, bool hasGlobalMorphFormula) noexcept
{
    return hasLayerMorphFormula ? LayerMorphSource::layerFormula
         : hasGlobalMorphFormula ? LayerMorphSource::globalFormula
                                 : LayerMorphSource::parameters;
}

LayerMorphSource layerMorphSource (const CompiledScript& script) noexcept;

// The global plus the layer's morph parameter less the legacy reference, limited to 0 to 1.
inline float combinedLayerMorph (float globalMorph, float layerMorph, float legacyMorphReference) noexcept
{
    return clampTo ((globalMorph + layerMorph) - legacyMorphReference, 0.0f, 1.0f);
}

// The morph of layer layerIndex (0 to 39) by that rule, its formulas evaluated for the inputs;
// invalid may be null.
float layerMorphValue (const Program& program, const ParameterSnapshot& snapshot, const ScriptInputs& inputs,
                       int layerIndex, bool* invalid) noexcept;

} // namespace partiva
