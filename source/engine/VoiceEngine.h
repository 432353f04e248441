#pragma once

#include "../common/ParameterSnapshot.h"
#include "../common/Program.h"
#include "../common/SpectrumSnapshot.h"

#include <cstdint>

namespace partiva
{

// 16 voices of up to 40 wavetable layers. Audio thread only: nothing here allocates,
// locks or throws.
class VoiceEngine
{
public:
    static constexpr int voiceCount = 16;
    static constexpr int channelCount = 16;

    VoiceEngine() noexcept;

    void prepare (double sampleRate) noexcept;

    // channel is the MIDI channel minus 1 (0 to 15).
    void noteOn (int channel, int note, float velocity) noexcept;
    void noteOff (int channel, int note) noexcept;
    void setSustainPedal (int channel, bool down) noexcept;
    void setPitchWheel (int channel, int value) noexcept;
    void allNotesOff (int channel, bool allSoundOff) noexcept;

    // Renders count samples over left and right; with right null, mono into left.
    void render (const Program& program, const ParameterSnapshot& snapshot,
                 float* left, float* right, int count) noexcept;

    bool takeInvalidValueFlag() noexcept;

    // Describes the newest sounding voice (inputs, note and, withLayers, its layers).
    void snapshotNewestVoice (SpectrumSnapshot& out, int layerCount, bool withLayers) const noexcept;

private:
    // Owned by the engine's implementation.
};

// The morph of layer layerIndex (0 to 39) by the engine's rule; invalid may be null.
float layerMorphValue (const Program& program, const ParameterSnapshot& snapshot, const ScriptInputs& inputs,
                       int layerIndex, bool* invalid) noexcept;

} // namespace partiva
