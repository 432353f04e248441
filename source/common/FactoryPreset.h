#pragma once

#include "CompiledScript.h"

#include <cstdint>
#include <string>

namespace partiva
{

// A preset script as read from a resource or a script file, compiled once. The texts are UTF-8.
struct FactoryPreset
{
    std::string name;
    std::string scriptText;
    std::string error;           // empty when the preset can be applied
    std::int32_t shapeA = 0;     // WaveformShape of A; sine without a header
    std::int32_t shapeB = 1;     // WaveformShape of B; triangle without a header
    CompiledScript script {};
};

} // namespace partiva
