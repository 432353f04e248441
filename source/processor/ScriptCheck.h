#pragma once

#include "../common/CompiledScript.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace partiva
{

// Evaluates a compiled script at time 0 and pitch 60 with the seed: the layers assignment first
// (its clamped, rounded result goes to layerCount), then every defined function. The first
// non-finite value refuses the script with its text in error.
bool checkScript (const CompiledScript& script, std::uint32_t seed, int& layerCount, juce::String& error);

} // namespace partiva
