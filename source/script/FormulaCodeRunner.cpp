/*
 * Evaluates a FormulaCode's operations over a frame of doubles. computeInvariants runs the prelude
 * alone, with no batch, from operation zero to endPrelude and then copies out the results that run
 * reads. runLayers loads the input slots and hands runOperations a Batch, whose layers then run
 * one after another from mainBegin. Each layer starts with its invariants copied from the table
 * into the frame. prepareFrame must have placed the constants first, because no evaluation writes
 * them.
 */
#include "FormulaCode.h"

#include "Builtins.h"
#include "FormulaOperationCode.h"
#include "ScriptArithmetic.h"
#include "ThreadedDispatch.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace partiva
{

// The layers that one call of runOperations evaluates, one after another.
struct FormulaCode::Batch
{
    // The input slots as given; they are copied back before each layer only when run's operations
    // write into input slots.
    const double* inputSlots;
    const int* layerNumbers;
    int count;
    const double* invariantTable;
    // Doubles from one layer's invariants to the next; zero makes every layer read the same row,
    // as run does.
    int invariantStride;
    double* results;
};

PARTIVA_BEGIN_LABEL_ADDRESSES

// Values are checked as runBytecode checks them: every result that could be non-finite is
// recorded, and the end of an evaluation fails when one was. A batch goes from the end of one
// layer's evaluation straight to the start of the next one's, without leaving this function.
PARTIVA_KEEP_DISPATCH_APART double FormulaCode::runOperations (double* v, std::uint32_t seed, int layerIndex,
                                                               const Batch* batch) const noexcept
{
    const FormulaOperation* const code = operations.data();
    const FormulaOperation* op = code;
    // Bits from every checked result; they are cleared per layer, so one layer's non-finite value
    // never fails the next.
    std::uint64_t nonFinite = 0;
    // Layers finished so far, which is also the index into layerNumbers and results.
    int done = 0;

    // Sets the frame up for the batch's next layer and points op at run's first operation.
    const auto startLayer = [&]() noexcept
    {
        layerIndex = batch->layerNumbers[done];

        // An earlier layer of the batch may have overwritten an input slot, so each layer starts
        // again from the given values.
        if (writesInputSlots)
            for (int slot = 0; slot < inputSlotCount; ++slot)
                v[slot] = batch->inputSlots[slot];

        v[indexSlot] = static_cast<double> (layerIndex);

        // Locals that may be read before they are set start each layer as failedEvaluation, so
        // copyChecked marks the layer failed when it reads one unset.
        if (localsReadUnset != 0)
            for (int slot = inputSlotCount; slot < slotCount; ++slot)
                if ((localsReadUnset & (1u << slot)) != 0)
                    v[slot] = failedEvaluation;

        // Indexed by layer number, not by position in the batch: with a stride of 3, layer 5 reads
        // from invariantTable + 15.
        const double* const given = batch->invariantTable + layerIndex * batch->invariantStride;
        // Invariants lie right behind the constants, at the positions assemble gave to invariant
        // places.
        double* const placed = v + slotCount + constantCount;

        for (int j = 0; j < invariants; ++j)
            placed[j] = given[j];

        nonFinite = 0;
        op = code + mainBegin;
    };

    // The result of the layer in hand; false when the batch is done.
    const auto finishLayer = [&] (double result) noexcept
    {
        batch->results[done++] = result;

        if (done == batch->count)
            return false;

        startLayer();
        return true;
    };

    if (batch != nullptr)
    {
        // An empty batch writes no results.
        if (batch->count <= 0)
            return 0.0;

        startLayer();
    }

    // One handler per operation, in the order of FormulaOperationCode.
#if PARTIVA_THREADED_DISPATCH
    #define PARTIVA_F8 &&fail, &&fail, &&fail, &&fail, &&fail, &&fail, &&fail, &&fail
    #define PARTIVA_F64 PARTIVA_F8, PARTIVA_F8, PARTIVA_F8, PARTIVA_F8, PARTIVA_F8, PARTIVA_F8, PARTIVA_F8, PARTIVA_F8

    // Indexed by every possible code byte, so that no code needs a range test.
    static const void* const handlers[256] = {
        &&copy, &&copyChecked, &&negate, &&logicalNot, &&add, &&subtract, &&multiply, &&divide,
        &&floorDivide, &&modulo, &&power, &&call1, &&call2, &&call3, &&randomRange, &&less,
        &&lessEqual, &&greater, &&greaterEqual, &&equal, &&notEqual, &&random, &&jump, &&jumpIfZero,
        &&jumpIfNotZero, &&returnValue, &&fail, &&endPrelude,
        &&fail, &&fail, &&fail, &&fail,                 // 28 to 31
        PARTIVA_F8, PARTIVA_F8, PARTIVA_F8, PARTIVA_F8, // 32 to 63
        PARTIVA_F64, PARTIVA_F64, PARTIVA_F64           // 64 to 255
    };
    static_assert (static_cast<int> (FormulaOperationCode::count) == 28, "a handler for every operation");

    #undef PARTIVA_F64
    #undef PARTIVA_F8

    #define PARTIVA_HANDLER(name) name:
    #define PARTIVA_DISPATCH goto *handlers[op->code]

    // Begins at op: operation zero for the prelude, or mainBegin for a batch's first layer.
    PARTIVA_DISPATCH;
#else
    #define PARTIVA_HANDLER(name) case FormulaOperationCode::name:
    #define PARTIVA_DISPATCH continue

    // The portable dispatch: each handler's continue returns here to switch on the next code.
    for (;;)
    switch (static_cast<FormulaOperationCode> (op->code))
    {
#endif

    #define PARTIVA_NEXT ++op; PARTIVA_DISPATCH

    // Both end in the dispatch of the next operation.
    #define PARTIVA_CHECKED(expression) \
        { const double x = (expression); v[op->target] = x; nonFinite |= nonFiniteBits (x); } PARTIVA_NEXT
    // Comparisons give exactly 0 or 1 and are not recorded; a NaN operand compares false for all
    // of them except !=.
    #define PARTIVA_COMPARED(comparison) \
        v[op->target] = v[op->a] comparison v[op->b] ? 1.0 : 0.0; PARTIVA_NEXT

// Copies and negations add no check: negating cannot make a value non-finite, and a local that may
// be read unset goes through copyChecked instead.
PARTIVA_HANDLER (copy)          v[op->target] = v[op->a]; PARTIVA_NEXT;
PARTIVA_HANDLER (copyChecked)   PARTIVA_CHECKED (v[op->a]);
PARTIVA_HANDLER (negate)        v[op->target] = -v[op->a]; PARTIVA_NEXT;
PARTIVA_HANDLER (logicalNot)    v[op->target] = v[op->a] == 0.0 ? 1.0 : 0.0; PARTIVA_NEXT;
PARTIVA_HANDLER (add)           PARTIVA_CHECKED (v[op->a] + v[op->b]);
PARTIVA_HANDLER (subtract)      PARTIVA_CHECKED (v[op->a] - v[op->b]);
PARTIVA_HANDLER (multiply)      PARTIVA_CHECKED (v[op->a] * v[op->b]);
PARTIVA_HANDLER (divide)        PARTIVA_CHECKED (v[op->a] / v[op->b]);
PARTIVA_HANDLER (floorDivide)   PARTIVA_CHECKED (std::floor (v[op->a] / v[op->b]));
PARTIVA_HANDLER (modulo)        PARTIVA_CHECKED (floorModulo (v[op->a], v[op->b]));
PARTIVA_HANDLER (power)         PARTIVA_CHECKED (std::pow (v[op->a], v[op->b]));
PARTIVA_HANDLER (call1)         PARTIVA_CHECKED (builtins[op->builtin].function (v[op->a], 0.0, 0.0));
PARTIVA_HANDLER (call2)         PARTIVA_CHECKED (builtins[op->builtin].function (v[op->a], v[op->b], 0.0));
PARTIVA_HANDLER (call3)         PARTIVA_CHECKED (builtins[op->builtin].function (v[op->a], v[op->b], v[op->c]));
PARTIVA_HANDLER (randomRange)
    {
        // The draw depends on the seed, the instruction index kept in extra and the layer number.
        const double r = randomUnit (seed, op->extra, static_cast<std::uint32_t> (layerIndex));
        const double low = v[op->a];
        PARTIVA_CHECKED (low + (v[op->b] - low) * r);
    }
PARTIVA_HANDLER (less)          PARTIVA_COMPARED (<);
PARTIVA_HANDLER (lessEqual)     PARTIVA_COMPARED (<=);
PARTIVA_HANDLER (greater)       PARTIVA_COMPARED (>);
PARTIVA_HANDLER (greaterEqual)  PARTIVA_COMPARED (>=);
PARTIVA_HANDLER (equal)         PARTIVA_COMPARED (==);
PARTIVA_HANDLER (notEqual)      PARTIVA_COMPARED (!=);
PARTIVA_HANDLER (random)        v[op->target] = randomUnit (seed, op->extra, static_cast<std::uint32_t> (layerIndex)); PARTIVA_NEXT;
// extra holds an absolute operation index, as assemble computed it.
PARTIVA_HANDLER (jump)          op = code + op->extra; PARTIVA_DISPATCH;
PARTIVA_HANDLER (jumpIfZero)
    if (v[op->a] == 0.0)
    {
        op = code + op->extra;
        PARTIVA_DISPATCH;
    }
    PARTIVA_NEXT;
PARTIVA_HANDLER (jumpIfNotZero)
    if (v[op->a] != 0.0)
    {
        op = code + op->extra;
        PARTIVA_DISPATCH;
    }
    PARTIVA_NEXT;
PARTIVA_HANDLER (returnValue)
    if (finishLayer (allFinite (nonFinite) ? v[op->a] : failedEvaluation))
        PARTIVA_DISPATCH;
    return 0.0;
PARTIVA_HANDLER (fail)
    if (batch == nullptr)
        return failedEvaluation;

    if (finishLayer (failedEvaluation))
        PARTIVA_DISPATCH;
    return 0.0;
// The prelude's end returns failedEvaluation, which computeInvariants reads as not finite, when
// any recorded result was not finite.
PARTIVA_HANDLER (endPrelude)    return allFinite (nonFinite) ? 0.0 : failedEvaluation;

#if ! PARTIVA_THREADED_DISPATCH
        // Any code byte outside the enumeration fails the evaluation.
        default:                return failedEvaluation;
    }
#endif

    #undef PARTIVA_COMPARED
    #undef PARTIVA_CHECKED
    #undef PARTIVA_NEXT
    #undef PARTIVA_DISPATCH
    #undef PARTIVA_HANDLER
}

PARTIVA_END_LABEL_ADDRESSES

void FormulaCode::prepareFrame (double* frame) const noexcept
{
    // Constants go right after the slots. No operation targets them, so placing them once is
    // enough.
    for (int c = 0; c < constantCount; ++c)
        frame[slotCount + c] = constants[static_cast<std::size_t> (c)];
}

bool FormulaCode::computeInvariants (double* frame, int layerIndex, int layerCount, std::uint32_t seed, double* values) const noexcept
{
    // The prelude reads no time and no pitch: only the layer number and the layer count.
    const double placedLayerCount = frame[layersSlot];
    frame[indexSlot] = static_cast<double> (layerIndex);
    frame[layersSlot] = static_cast<double> (layerCount);
    const bool finite = isFiniteValue (runOperations (frame, effectiveSeed (seed), layerIndex, nullptr));
    // The layer count is restored so that one placed for runLayers stays; only the index slot is
    // left changed.
    frame[layersSlot] = placedLayerCount;

    if (! finite)
        return false;

    // After assemble, invariantPositions hold frame positions, so they index the frame directly.
    for (int j = 0; j < invariants; ++j)
        values[j] = frame[invariantPositions[static_cast<std::size_t> (j)]];

    return true;
}

void FormulaCode::runLayers (double* frame, const double* inputSlots, const int* layerNumbers, int count, std::uint32_t seed,
                             const double* invariantTable, int invariantStride, double* results) const noexcept
{
    // Copied once here; startLayer copies them again only when run's operations write into input
    // slots.
    for (int slot = 0; slot < inputSlotCount; ++slot)
        frame[slot] = inputSlots[slot];

    const Batch batch { inputSlots, layerNumbers, count, invariantTable, invariantStride, results };
    // startLayer replaces the layer number 0 with the batch's first; a script's own seed replaces
    // the caller's.
    runOperations (frame, effectiveSeed (seed), 0, &batch);
}

} // namespace partiva
