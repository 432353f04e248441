#include "EngineFormulas.h"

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

} // namespace partiva
