#pragma once

#include "CompiledScript.h"
#include "WaveformShape.h"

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
    std::int32_t shapeA = static_cast<std::int32_t> (defaultShapeA);   // WaveformShape of A
    std::int32_t shapeB = static_cast<std::int32_t> (defaultShapeB);   // WaveformShape of B
    CompiledScript script {};
};

} // namespace partiva
