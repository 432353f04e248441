// Placeholder: owned by the patch-state work.
#include "Processor.h"
namespace partiva
{
std::unique_ptr<juce::XmlElement> Processor::writeState (bool) const { return std::make_unique<juce::XmlElement> ("PartivaState"); }
bool Processor::readState (const juce::XmlElement&, bool, juce::String& e) { e = "not built yet"; return false; }
bool Processor::loadPresetFile (const juce::File&, juce::String& e) { e = "not built yet"; return false; }
bool Processor::savePresetFile (const juce::File&, juce::String& e) { e = "not built yet"; return false; }
bool decodeWave (const juce::XmlElement&, Waveform&) { return false; }
}
