#pragma once

#include "CompiledScript.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace partiva
{

// A preset script as read from a resource or a script file, compiled once.
struct FactoryPreset
{
    juce::String name;
    juce::String scriptText;
    juce::String error;          // empty when the preset can be applied
    std::int32_t shapeA = 0;     // WaveformShape of A; sine without a header
    std::int32_t shapeB = 1;     // WaveformShape of B; triangle without a header
    CompiledScript script {};
};

} // namespace partiva
