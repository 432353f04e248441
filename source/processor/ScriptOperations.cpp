// Placeholder: owned by the patch-state work.
#include "Processor.h"
namespace partiva
{
// Each call fails: error gets the fixed text and false is returned, so callers always take their
// failure path.
bool Processor::applyScript (const juce::String&, std::optional<std::uint32_t>, juce::String& e) { e = "not built yet"; return false; }
bool Processor::reseed (std::uint32_t, juce::String& e) { e = "not built yet"; return false; }
void Processor::detachScript() {}
void Processor::setDraftText (const juce::String&) {}
juce::String Processor::getDraftText() const { return {}; }
// The seed reported is always 1, whatever was applied or reseeded.
std::uint32_t Processor::getSeed() const { return 1; }
bool Processor::isScriptActive() const { return false; }
bool Processor::isFormulaDriven (int) const { return false; }
bool Processor::scriptSetsSeed() const { return false; }
// Returns a copy of the slot's waveform taken while programLock is held.
Waveform Processor::getWaveform (int slot) const { std::lock_guard<std::mutex> g (programLock); return waveforms[(size_t) slot]; }
void Processor::setWaveform (int, const Waveform&) {}
void Processor::pushFormulaValues (const CompiledScript&, std::uint32_t, int) {}
// Accepts every script without evaluating it, leaving layerCount and error as they were.
bool checkScript (const CompiledScript&, std::uint32_t, int&, juce::String&) { return true; }
}
