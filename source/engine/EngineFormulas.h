#pragma once

#include "common/Program.h"
#include "script/FormulaCode.h"

#include <array>
#include <cstdint>

namespace partiva
{

// The applied script's functions as the engine runs them: each one re-encoded as a FormulaCode
// with its frame, and per function and layer the values of its layer invariants. Those are
// shared by all voices, since they depend on nothing but the program, the layer number and the
// layer count.
class EngineFormulas
{
public:
    // Forgets the functions of the program seen before; until buildPending has re-encoded a
    // function of the new one, run evaluates it with runBytecode.
    void takeOver() noexcept;

    // Re-encodes up to most of the program's functions that takeOver left for later. A function
    // takes some microseconds, so a new program is spread over the next blocks.
    void buildPending (const Program& program, int most) noexcept;

    // What runBytecode gives for the function of kind with the program's seed, for each of count
    // layer numbers (0 for the global kinds, else 1 to 40), all with the same inputs.
    void run (const Program& program, int kind, const ScriptInputs& inputs, const int* layerNumbers, int count,
              double* results) noexcept;

private:
    enum : std::uint8_t { unknown = 0, ready = 1, failed = 2 };

    std::array<FormulaCode, parameterKindCount> codes {};
    std::uint32_t pending = 0;   // bit per kind: still to be re-encoded
    double frames[parameterKindCount][FormulaCode::frameCapacity] {};

    // Indexed by the layer number, 0 to 40. A kind's invariants lie layer after layer, as many
    // per layer as its code has, so that an update reads them from few cache lines.
    std::uint8_t state[parameterKindCount][maxLayers + 1] {};
    double invariants[parameterKindCount][(maxLayers + 1) * FormulaCode::maxInvariants] {};
    std::array<std::int32_t, parameterKindCount> invariantsLayerCount {};   // for the kinds whose invariants read it
};

} // namespace partiva
