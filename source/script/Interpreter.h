#pragma once

#include "ScriptArithmetic.h"
#include "common/CompiledScript.h"

#include <cstddef>
#include <cstdint>

namespace partiva
{

// True when the script defines the function of this ParameterIndex (0 to 12).
bool scriptHasFunction (const CompiledScript& script, int parameterIndex) noexcept;

// Runs one function. Returns its finite result, or NaN when the evaluation failed.
// layerIndex is 1 to 40 for per-layer functions, 0 for global ones. The seed is used by
// rand unless the script sets its own. Allocates nothing and never throws.
double runBytecode (const CompiledScript& script, FunctionRange range, const ScriptInputs& inputs,
                    int layerIndex, std::uint32_t seed) noexcept;

// Evaluates the function of one ParameterIndex: the fallback when undefined, the fallback
// and a raised flag when not finite, otherwise the result clamped to the kind's range.
// The flag is only ever set, so one flag can collect many calls; it may be null.
float evaluateParameterFunction (const CompiledScript& script, int parameterIndex, const ScriptInputs& inputs,
                                 int layerIndex, std::uint32_t seed, float fallback, bool* invalid) noexcept;

// The last step of evaluateParameterFunction on its own, for a result obtained otherwise
// (parameterIndex 0 to 12).
inline float parameterValue (int parameterIndex, double result, float fallback, bool* invalid) noexcept
{
    if (! isFiniteValue (result))
    {
        if (invalid != nullptr)
            *invalid = true;

        return fallback;
    }

    const auto& info = parameterInfos[static_cast<std::size_t> (parameterIndex)];
    const double minimum = info.minimum;
    const double maximum = info.maximum;

    if (result > maximum)
        return static_cast<float> (maximum);

    if (result < minimum)
        return static_cast<float> (minimum);

    return static_cast<float> (result);
}

} // namespace partiva
