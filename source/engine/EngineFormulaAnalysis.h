#pragma once

#include "common/Program.h"

#include <array>
#include <cstdint>

namespace partiva
{

// What one compiled function reads besides the layer number and its own locals.
struct FormulaDependencies
{
    bool defined = false;
    bool cacheable = false;     // reads neither ltime nor gtime, and its code could be fully analysed
    bool readsPitch = false;
    bool readsLayers = false;
};

// Scans the code of function kind (0 to 12). Anything the scan cannot account for (a range
// outside the code, a jump leaving the function, an unknown opcode or slot) makes it uncacheable.
FormulaDependencies analyseFormula (const CompiledScript& script, int kind) noexcept;

// Keeps a copy of everything in a program that a function's value depends on: the function
// ranges, their code and the seeds. Comparing against it cannot miss a change that matters.
class ProgramWatch
{
public:
    // True when program differs from the one seen last (or none was seen); remembers it.
    bool changed (const Program& program) noexcept;

    void forget() noexcept { known = false; }

private:
    bool sameAsKnown (const Program& program) const noexcept;

    bool known = false;
    std::array<FunctionRange, parameterKindCount> functions {};
    std::array<Instruction, maxInstructions> instructions {};
    std::uint32_t scriptSeed = 0;
    bool hasSeed = false;
    std::uint32_t programSeed = 0;
};

} // namespace partiva
