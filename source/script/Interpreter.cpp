// Placeholder until the interpreter lands.
#include "Interpreter.h"
#include <cmath>
namespace partiva
{
bool scriptHasFunction (const CompiledScript& script, int i) noexcept { return script.functions[(size_t) i].begin != script.functions[(size_t) i].end; }
double runBytecode (const CompiledScript&, FunctionRange, const ScriptInputs&, int, std::uint32_t) noexcept { return std::nan (""); }
float evaluateParameterFunction (const CompiledScript& s, int i, const ScriptInputs&, int, std::uint32_t, float fallback, bool* invalid) noexcept
{
    if (scriptHasFunction (s, i) && invalid != nullptr) *invalid = true;
    return fallback;
}
}
