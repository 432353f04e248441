#pragma once

#include "common/CompiledScript.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace partiva
{

// Evaluates a compiled script at time 0 and pitch 60 with the seed: the layers assignment first
// (its clamped, rounded result goes to layerCount), then every defined function. The first
// non-finite value refuses the script with its text in error. Defined beside the processor's script
// operations (ProcessorScriptOperations.cpp), with which it shares the first note's inputs.
bool checkScript (const CompiledScript& script, std::uint32_t seed, int& layerCount, juce::String& error);

} // namespace partiva
