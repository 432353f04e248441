#pragma once

#include "CompiledScript.h"
#include "PartialTables.h"

#include <cstdint>

namespace partiva
{

// What the audio thread plays. A plain record without pointers, copied whole.
struct Program
{
    PartialTables tablesA {};
    PartialTables tablesB {};
    CompiledScript script {};
    std::uint32_t seed = 1;              // rand's seed when the script sets none
    float legacyMorphReference = 0.0f;   // subtracted when global and layer morph combine
};

} // namespace partiva
