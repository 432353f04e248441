/*
 * Evaluates the compiled formulas for batches of layers, caching each layer's invariants so that
 * later runs only redo the per-run work. takeOver marks every kind except layers for rebuilding,
 * and buildPending then builds a limited number of them per call. run falls back to the bytecode
 * interpreter whenever the compiled code is unusable, the inputs are not finite, or a layer number
 * has no cache slot.
 */
#include "EngineFormulas.h"

#include "common/ScriptInputSlots.h"
#include "script/Interpreter.h"
#include "script/ScriptArithmetic.h"

#include <cstring>

namespace partiva
{

void EngineFormulas::takeOver() noexcept
{
    // Resets every kind's state, so all invariants must be computed again.
    for (auto& code : codes)
        code.clear();

    // The layers assignment is evaluated when a script is applied, never here.
    pending = ((1u << parameterKindCount) - 1) & ~(1u << ParameterIndex::layers);
    std::memset (state, unknown, sizeof (state));
}

// Only defined functions use up the budget "most"; undefined ones are cleared from pending at no
// cost. A kind leaves pending even when its build fails, so that build is not tried again.
void EngineFormulas::buildPending (const Program& program, int most) noexcept
{
    const auto& script = program.script;

    for (int kind = 0; kind < parameterKindCount && pending != 0 && most > 0; ++kind)
    {
        if ((pending & (1u << kind)) == 0)
            continue;

        pending &= ~(1u << kind);
        const auto range = script.functions[(size_t) kind];

        if (range.begin != range.end)
        {
            --most;

            if (codes[(size_t) kind].build (script, range, true))
                codes[(size_t) kind].prepareFrame (frames[kind]);
        }
    }
}

// Batches larger than maxLayers + 1 are split into chunks of exactly that size. Each chunk fits
// the fixed local arrays, so the recursion goes only one level deep.
void EngineFormulas::run (const Program& program, int kind, const ScriptInputs& inputs, const int* layerNumbers, int count,
                          double* results) noexcept
{
    // A batch holds at most one entry per layer number.
    for (; count > maxLayers + 1; count -= maxLayers + 1, layerNumbers += maxLayers + 1, results += maxLayers + 1)
        run (program, kind, inputs, layerNumbers, maxLayers + 1, results);

    const auto k = static_cast<std::size_t> (kind);
    const auto& code = codes[k];
    const auto& script = program.script;

    if (! code.usable() || ! FormulaCode::inputsAreFinite (inputs))
    {
        for (int i = 0; i < count; ++i)
            results[i] = runBytecode (script, script.functions[k], inputs, layerNumbers[i], program.seed);

        return;
    }

    // Invariants that read the layer count become stale when that count changes, so every layer's
    // cached invariants for this kind are discarded.
    if (code.invariantsReadLayerCount() && inputs.layers != invariantsLayerCount[k])
    {
        std::memset (state[k], unknown, sizeof (state[k]));
        invariantsLayerCount[k] = inputs.layers;
    }

    // The invariants of every layer first, then one run through all layers that can succeed.
    double* const frame = frames[k];
    const int stride = code.invariantCount();
    int runnable[maxLayers + 1];
    int runnableCount = 0;

    for (int i = 0; i < count; ++i)
    {
        const int layer = layerNumbers[i];

        // Layer numbers outside 0 to maxLayers have no cache entry, so they are interpreted
        // instead.
        if (layer < 0 || layer > maxLayers)
        {
            results[i] = runBytecode (script, script.functions[k], inputs, layer, program.seed);
            continue;
        }

        auto& known = state[k][layer];

        // Each layer's invariants occupy stride doubles starting at layer * stride. They are
        // computed once and kept, as ready or failed, until the state is reset.
        if (known == unknown)
            known = code.computeInvariants (frame, layer, inputs.layers, program.seed, invariants[k] + layer * stride) ? ready : failed;

        // Every evaluation computes the invariants, so one that is not finite fails them all.
        if (known == ready)
            runnable[runnableCount++] = i;
        else
            results[i] = failedEvaluation;
    }

    double inputSlots[inputSlotCount];
    loadInputSlots (inputSlots, inputs, 0);

    // When no layer was diverted, results are written in place; otherwise the runnable layers are
    // packed into temporaries and their results scattered back to their original positions.
    if (runnableCount == count)
    {
        code.runLayers (frame, inputSlots, layerNumbers, count, program.seed, invariants[k], stride, results);
        return;
    }

    int runnableLayers[maxLayers + 1];
    double runnableResults[maxLayers + 1];

    for (int r = 0; r < runnableCount; ++r)
        runnableLayers[r] = layerNumbers[runnable[r]];

    code.runLayers (frame, inputSlots, runnableLayers, runnableCount, program.seed, invariants[k], stride, runnableResults);

    for (int r = 0; r < runnableCount; ++r)
        results[runnable[r]] = runnableResults[r];
}

} // namespace partiva
