// Placeholder: owned by the patch-state work.
#include "Processor.h"
namespace partiva
{
const std::vector<FactoryPreset>& factoryPresets() { static const std::vector<FactoryPreset> none; return none; }
void buildFactoryPresets (std::vector<FactoryPreset>&) {}
const char* findFactoryResource (const char*, int& n) { n = 0; return nullptr; }
const char* factoryResourceFileName (const char*) { return nullptr; }
FactoryPreset readPresetScript (const juce::String& name, const juce::String& text) { FactoryPreset p; p.name = name; p.scriptText = text; p.error = "not built yet"; return p; }
void parseWaveformHeader (FactoryPreset&) {}
bool Processor::applyPreset (const FactoryPreset&, juce::String& e) { e = "not built yet"; return false; }
bool Processor::loadFactoryPreset (int, juce::String& e) { e = "Factory preset is unavailable."; return false; }
}
