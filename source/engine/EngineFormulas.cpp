#include "EngineFormulas.h"

#include "../common/ScriptInputSlots.h"
#include "../script/Interpreter.h"
#include "../script/ScriptArithmetic.h"

#include <cstring>

namespace partiva
{

void EngineFormulas::takeOver (const Program& program) noexcept
{
    const auto& script = program.script;

    // The layers assignment is evaluated when a script is applied, never here.
    for (int kind = 0; kind < parameterKindCount; ++kind)
    {
        const auto range = script.functions[(size_t) kind];
        auto& code = codes[(size_t) kind];

        if (kind != ParameterIndex::layers && range.begin != range.end && code.build (script, range, true))
            code.prepareFrame (frames[kind]);
        else
            code.clear();
    }

    std::memset (state, unknown, sizeof (state));
}

void EngineFormulas::run (const Program& program, int kind, const ScriptInputs& inputs, const int* layerNumbers, int count,
                          double* results) noexcept
{
    const auto k = static_cast<std::size_t> (kind);
    const auto& code = codes[k];
    const auto& script = program.script;

    if (! code.usable() || ! FormulaCode::inputsAreFinite (inputs))
    {
        for (int i = 0; i < count; ++i)
            results[i] = runBytecode (script, script.functions[k], inputs, layerNumbers[i], program.seed);

        return;
    }

    if (code.invariantsReadLayerCount() && inputs.layers != invariantsLayerCount[k])
    {
        std::memset (state[k], unknown, sizeof (state[k]));
        invariantsLayerCount[k] = inputs.layers;
    }

    double inputSlots[inputSlotCount];
    loadInputSlots (inputSlots, inputs, 0);
    double* const frame = frames[k];

    for (int i = 0; i < count; ++i)
    {
        const int layer = layerNumbers[i];

        if (layer < 0 || layer > maxLayers)
        {
            results[i] = runBytecode (script, script.functions[k], inputs, layer, program.seed);
            continue;
        }

        auto& known = state[k][layer];
        double* const values = invariants[k][layer];

        if (known == unknown)
            known = code.computeInvariants (frame, layer, inputs.layers, program.seed, values) ? ready : failed;

        // Every evaluation computes the invariants, so one that is not finite fails them all.
        results[i] = known == ready ? code.run (frame, inputSlots, layer, program.seed, values) : failedEvaluation;
    }
}

} // namespace partiva
