#pragma once

#include "ScriptArithmetic.h"
#include "common/CompiledScript.h"
#include "common/ScriptInputSlots.h"

#include <array>
#include <cstdint>

namespace partiva
{

// One operation of a FormulaCode: target = code (a, b, c), each a position in the frame.
struct FormulaOperation
{
    std::uint8_t code = 0;
    std::uint8_t builtin = 0;   // the row of builtins that a call runs
    std::uint16_t target = 0;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint16_t c = 0;
    std::uint16_t extra = 0;    // a jump's destination, or the instruction index that seeds rand
};

// One function of a CompiledScript, re-encoded for the audio thread. The value stack becomes
// one frame of values (the slots, the constants, one place per stack depth), and the operations
// read their operands where they lie, so that pushes and loads cost nothing. Every double
// operation of the bytecode is kept, with the same operands in the same order, so a result
// has the same bits as runBytecode gives.
//
// Built with layer invariants, the operations that every evaluation runs and that depend on
// nothing but constants, the layer number, the layer count and rand are taken out into a
// prelude: computeInvariants runs it once for a layer, and runLayers then only does the rest.
//
// A plain value of fixed size: building allocates nothing, so the audio thread may build it.
class FormulaCode
{
public:
    // The most prelude results that run reads; a function that needs more runs whole.
    static constexpr int maxInvariants = 8;

    // Re-encodes the function of range. Fails (and usable() is false) for any range or code that
    // the compiler cannot write: evaluate such a function with runBytecode.
    bool build (const CompiledScript& script, FunctionRange range, bool withLayerInvariants) noexcept;

    bool usable() const noexcept { return ready; }
    void clear() noexcept { ready = false; }

    // How many values computeInvariants writes, and whether they depend on the layer count.
    int invariantCount() const noexcept { return invariants; }
    bool invariantsReadLayerCount() const noexcept { return preludeReadsLayerCount; }

    // The frame that computeInvariants and runLayers work in: frameCapacity doubles, given the
    // code's constants by prepareFrame once, where they stay from one evaluation to the next.
    static constexpr int frameCapacity = slotCount + 2 * maxFunctionInstructions + maxInvariants;
    void prepareFrame (double* frame) const noexcept;

    // Computes the invariants of one layer for a layer count. False when one of them is not
    // finite, so that every evaluation of that layer fails. Of the frame's slots only the index
    // slot is left changed, so inputs placed for runLayers stay in place.
    bool computeInvariants (double* frame, int layerIndex, int layerCount, std::uint32_t seed, double* values) const noexcept;

    // The evaluations of one update: the function as runBytecode runs it for each of count layer
    // numbers, with the same inputs. inputSlots are the input slots as loadInputSlots fills them
    // (the index slot aside); a layer's invariants are invariantTable[layer * invariantStride]
    // on. The inputs must be finite (see inputsAreFinite); other inputs need runBytecode.
    void runLayers (double* frame, const double* inputSlots, const int* layerNumbers, int count, std::uint32_t seed,
                    const double* invariantTable, int invariantStride, double* results) const noexcept;

    // One evaluation: runLayers for a single layer.
    double run (double* frame, const ScriptInputs& inputs, int layerIndex, std::uint32_t seed,
                const double* invariantValues) const noexcept
    {
        double inputSlots[inputSlotCount];
        loadInputSlots (inputSlots, inputs, layerIndex);
        double result;
        runLayers (frame, inputSlots, &layerIndex, 1, seed, invariantValues, 0, &result);
        return result;
    }

    // Whether ltime, gtime and pitch are finite; the layer number and count always are.
    static bool inputsAreFinite (const ScriptInputs& inputs) noexcept
    {
        return isFiniteValue (inputs.ltime) && isFiniteValue (inputs.gtime) && isFiniteValue (static_cast<double> (inputs.pitch));
    }

    // At most two operations per instruction (its own and one copy where its value has to be
    // moved), one per instruction in the prelude, and the two that end them.
    static constexpr int maxOperations = 3 * maxFunctionInstructions + 2;

private:
    friend class FormulaCodeBuilder;

    struct Batch;

    std::uint32_t effectiveSeed (std::uint32_t seed) const noexcept { return hasOwnSeed ? ownSeed : seed; }

    // Runs the prelude (batch null) until its end, or run's operations for every layer of a batch.
    double runOperations (double* frame, std::uint32_t seed, int layerIndex, const Batch* batch) const noexcept;

    // What every evaluation reads comes first, beside the first operations.
    std::uint32_t localsReadUnset = 0;   // bit per slot: may be read before it is set, so starts as NaN
    std::uint32_t ownSeed = 0;           // the script's seed, used while hasOwnSeed is set
    std::int16_t mainBegin = 0;          // the first of run's operations
    std::int16_t constantCount = 0;
    std::int16_t invariants = 0;
    bool writesInputSlots = false;       // run's operations store into an input slot
    bool preludeReadsLayerCount = false;
    bool hasOwnSeed = false;
    bool ready = false;
    std::array<std::uint16_t, maxInvariants> invariantPositions {};   // where the prelude leaves each
    std::array<FormulaOperation, maxOperations> operations {};           // the prelude, then run's
    std::array<double, maxFunctionInstructions> constants {};
};

} // namespace partiva
