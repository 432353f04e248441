#pragma once

#include "../common/Program.h"
#include "../script/FormulaCode.h"
#include "../script/Interpreter.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace partiva
{

// The applied script's functions as the engine runs them: each one re-encoded as a FormulaCode
// with its frame, and per function and layer the values of its layer invariants. Those are
// shared by all voices, since they depend on nothing but the program, the layer number and the
// layer count.
class EngineFormulas
{
public:
    // Re-encodes every function of a program that replaces the one seen before.
    void takeOver (const Program& program) noexcept;

    // What runBytecode gives for the function of kind, for a layer number (0 for the global
    // kinds), with the program's seed.
    double run (const Program& program, int kind, const ScriptInputs& inputs, int layerNumber) noexcept
    {
        const auto k = static_cast<std::size_t> (kind);
        const auto& code = codes[k];

        if (! code.usable() || ! FormulaCode::inputsAreFinite (inputs) || layerNumber < 0 || layerNumber > maxLayers)
            return runBytecode (program.script, program.script.functions[k], inputs, layerNumber, program.seed);

        if (code.invariantsReadLayerCount() && inputs.layers != invariantsLayerCount[k])
        {
            std::memset (state[k], unknown, sizeof (state[k]));
            invariantsLayerCount[k] = inputs.layers;
        }

        auto& known = state[k][layerNumber];
        double* const values = invariants[k][layerNumber];

        if (known == unknown)
            known = code.computeInvariants (frames[k], layerNumber, inputs.layers, program.seed, values) ? ready : failed;

        // Every evaluation computes the invariants, so one that is not finite fails them all.
        if (known == failed)
            return failedEvaluation;

        return code.run (frames[k], inputs, layerNumber, program.seed, values);
    }

private:
    enum : std::uint8_t { unknown = 0, ready = 1, failed = 2 };

    std::array<FormulaCode, parameterKindCount> codes {};
    double frames[parameterKindCount][FormulaCode::frameCapacity] {};

    // Indexed by the layer number, 0 to 40.
    std::uint8_t state[parameterKindCount][maxLayers + 1] {};
    double invariants[parameterKindCount][maxLayers + 1][FormulaCode::maxInvariants] {};
    std::array<std::int32_t, parameterKindCount> invariantsLayerCount {};   // for the kinds whose invariants read it
};

} // namespace partiva
