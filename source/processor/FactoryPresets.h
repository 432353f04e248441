#pragma once

#include "common/FactoryPreset.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace partiva
{

// The embedded preset scripts, read and compiled once, on first use, in their fixed order.
const std::vector<FactoryPreset>& factoryPresets();
void buildFactoryPresets (std::vector<FactoryPreset>& list);

// The embedded resource table: bytes and file name of a resource, null when there is none.
const char* findFactoryResource (const char* resourceName, int& byteCount);
const char* factoryResourceFileName (const char* resourceName);

// A preset script read from its text, with the shapes of its "# waveforms:" header.
FactoryPreset readPresetScript (const juce::String& name, const juce::String& text);
void parseWaveformHeader (FactoryPreset& preset);

} // namespace partiva
