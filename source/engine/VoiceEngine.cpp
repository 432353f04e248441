// Placeholder until the voice engine lands.
#include "VoiceEngine.h"
namespace partiva
{
VoiceEngine::VoiceEngine() noexcept {}
void VoiceEngine::prepare (double) noexcept {}
void VoiceEngine::noteOn (int, int, float) noexcept {}
void VoiceEngine::noteOff (int, int) noexcept {}
void VoiceEngine::setSustainPedal (int, bool) noexcept {}
void VoiceEngine::setPitchWheel (int, int) noexcept {}
void VoiceEngine::allNotesOff (int, bool) noexcept {}
void VoiceEngine::render (const Program&, const ParameterSnapshot&, float* l, float* r, int n) noexcept
{
    for (int i = 0; i < n; ++i) { l[i] = 0.0f; if (r != nullptr) r[i] = 0.0f; }
}
bool VoiceEngine::takeInvalidValueFlag() noexcept { return false; }
void VoiceEngine::snapshotNewestVoice (SpectrumSnapshot& out, int, bool) const noexcept { out.note = -1; }
float layerMorphValue (const Program&, const ParameterSnapshot&, const ScriptInputs&, int, bool*) noexcept { return 0.0f; }
}
