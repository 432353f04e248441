/*
 * Works out, for one compiled function, which inputs it reads and whether its value may be cached,
 * and keeps a copy of a program's function code so that a change to it can be detected.
 * analyseFormula scans the function's instructions one by one and stops at the first thing that
 * rules out caching. ProgramWatch compares byte for byte against its stored copy and refreshes
 * that copy whenever the comparison differs.
 */
#include "EngineFormulaAnalysis.h"

#include "common/ScriptInputSlots.h"
#include "script/InstructionCheck.h"

#include <cstring>

namespace partiva
{

namespace
{
// A valid range is non-empty and lies within the instruction array, so an empty function counts as
// outside the code.
bool rangeInsideCode (FunctionRange range) noexcept
{
    return range.begin >= 0 && range.begin < range.end && range.end <= maxInstructions;
}
} // namespace

FormulaDependencies analyseFormula (const CompiledScript& script, int kind) noexcept
{
    FormulaDependencies result;

    if (kind < 0 || kind >= parameterKindCount)
        return result;

    const auto range = script.functions[(size_t) kind];
    // A function counts as defined whenever its range is non-empty, even when the scan below gives
    // up on it.
    result.defined = range.begin != range.end;

    // An empty or out-of-bounds range returns here, so it is never cacheable.
    if (! rangeInsideCode (range))
        return result;

    for (int i = range.begin; i < range.end; ++i)
    {
        if (! isWellFormedInstruction (script, range, i))
            return result;

        const auto& instruction = script.instructions[(size_t) i];
        const auto operand = instruction.operand;

        // Only input-slot reads decide the dependencies; a layer read changes nothing because each
        // layer is cached separately.
        if (instruction.opcode == OpCode::loadSlot && operand < inputSlotCount)
        {
            switch (inputVariations[(size_t) operand])
            {
                case InputVariation::time:       return result;   // no cached value could follow it
                case InputVariation::layer:      break;           // each layer has its own entry
                case InputVariation::pitch:      result.readsPitch = true; break;
                case InputVariation::layerCount: result.readsLayers = true; break;
            }
        }
    }

    result.cacheable = true;
    return result;
}

bool ProgramWatch::sameAsKnown (const Program& program) const noexcept
{
    const auto& script = program.script;

    // The function ranges are compared first, so the per-range loop below compares the same spans
    // on both sides.
    if (std::memcmp (functions.data(), script.functions.data(), sizeof (functions)) != 0
        || hasSeed != script.hasSeed || scriptSeed != script.seed || programSeed != program.seed)
        return false;

    // Instructions outside every function's range are neither compared nor copied, so changes
    // there never count.
    for (const auto& range : functions)
        if (rangeInsideCode (range)
            && std::memcmp (instructions.data() + range.begin, script.instructions.data() + range.begin,
                            sizeof (Instruction) * (size_t) (range.end - range.begin)) != 0)
            return false;

    return true;
}

bool ProgramWatch::changed (const Program& program) noexcept
{
    if (known && sameAsKnown (program))
        return false;

    const auto& script = program.script;
    functions = script.functions;

    for (const auto& range : functions)
        if (rangeInsideCode (range))
            std::memcpy (instructions.data() + range.begin, script.instructions.data() + range.begin,
                         sizeof (Instruction) * (size_t) (range.end - range.begin));

    scriptSeed = script.seed;
    hasSeed = script.hasSeed;
    programSeed = program.seed;
    known = true;
    return true;
}

} // namespace partiva
