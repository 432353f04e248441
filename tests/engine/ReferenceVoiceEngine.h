#pragma once

// A plain, one-layer-at-a-time model of the voice engine, written field by field and step by
// step from the engine's description with no caching or vectorisation. The optimised engine
// must produce exactly its output, bit for bit.

#include "common/ParameterSnapshot.h"
#include "common/Program.h"
#include "common/SpectrumSnapshot.h"
#include "engine/VoiceEngine.h"
#include "engine/Waveform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace partiva
{

// Reaches into the engine for tests: its voices, counters and the kernel it renders with.
struct VoiceEngineTestAccess
{
    static const Voice& voice (const VoiceEngine& e, int index) { return e.voices[(size_t) index]; }
    static Voice& voice (VoiceEngine& e, int index) { return e.voices[(size_t) index]; }
    static std::uint64_t renderedSamples (const VoiceEngine& e) { return e.renderedSamples; }
    static std::uint64_t noteCounter (const VoiceEngine& e) { return e.noteCounter; }
    static double sampleRate (const VoiceEngine& e) { return e.sampleRate; }
    static float tailLeft (const VoiceEngine& e) { return e.tailLeft; }
    static float tailRight (const VoiceEngine& e) { return e.tailRight; }
    static float tailCoefficient (const VoiceEngine& e) { return e.tailCoefficient; }
    static float pitchBend (const VoiceEngine& e, int channel) { return e.pitchBend[(size_t) channel]; }
    static bool sustainPedal (const VoiceEngine& e, int channel) { return e.sustainPedal[(size_t) channel]; }
    static const kernel::Kernel& kernelOf (const VoiceEngine& e) { return e.layerKernel; }
    static void useKernel (VoiceEngine& e, const kernel::Kernel& k) { e.layerKernel = k; }
    static ScriptInputs makeInputs (const VoiceEngine& e, int voiceIndex, int layerCount, std::uint64_t clock)
    {
        return e.makeInputs (e.voices[(size_t) voiceIndex], layerCount, clock);
    }
};

namespace test
{

struct ReferenceRamp
{
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;

    void setTarget (float value, bool jump);
    float next();
};

struct ReferenceLayer
{
    int stage = 4;
    float envelope = 0.0f;
    float stageProgress = 0.0f;
    float releaseLevel = 0.0f;
    float phase = 0.0f;
    ReferenceRamp phaseIncrement;
    ReferenceRamp gainLeft;
    ReferenceRamp gainRight;
    ReferenceRamp sustain;
    ReferenceRamp morph;
    float attackRate = 0.0f;
    float decayRate = 0.0f;
    float releaseRate = 0.0f;
    int tableIndex = 0;
    float tableFraction = 0.0f;

    void release();
};

struct ReferenceVoice
{
    std::array<ReferenceLayer, maxLayers> layers {};
    int channel = 0;
    int note = -1;
    int samplesToUpdate = 0;
    bool keyHeld = false;
    bool firstUpdate = true;
    float velocity = 0.0f;
    float frequency = 0.0f;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    std::uint64_t order = 0;
    std::uint64_t age = 0;
    ReferenceRamp outputGain;

    void releaseLayers();
};

class ReferenceVoiceEngine
{
public:
    void prepare (double sampleRate);
    void noteOn (int channel, int note, float velocity);
    void noteOff (int channel, int note);
    void setSustainPedal (int channel, bool down);
    void setPitchWheel (int channel, int value);
    void allNotesOff (int channel, bool allSoundOff);
    void render (const Program& program, const ParameterSnapshot& snapshot, float* left, float* right, int count);
    bool takeInvalidValueFlag();
    void snapshotNewestVoice (SpectrumSnapshot& out, int layerCount, bool withLayers) const;

    std::array<ReferenceVoice, 16> voices {};
    std::array<bool, 16> sustainPedal {};
    std::array<float, 16> pitchBend {};
    std::uint64_t noteCounter = 0;
    std::uint64_t renderedSamples = 0;
    double sampleRate = 44100.0;
    float tailLeft = 0.0f;
    float tailRight = 0.0f;
    float tailCoefficient = 0.0f;
    bool invalidValue = false;

private:
    ScriptInputs makeInputs (const ReferenceVoice& voice, int layerCount, std::uint64_t clock) const;
    void updateVoiceParameters (ReferenceVoice& voice, const Program& program, const ParameterSnapshot& snapshot,
                                std::uint64_t clock);
};

// Set-ups shared by the engine tests.
std::unique_ptr<Program> makeProgram (WaveformShape a, WaveformShape b);

// Every layer below layerCount at its parameter's default (the ratio of layers 11 to 40 is 1),
// the rows above it 0, as the processor fills a snapshot.
ParameterSnapshot defaultSnapshot (int layerCount);

// Compiles text into the program's script; an error text is returned (empty on success).
std::string compileInto (Program& program, const std::string& text);

// An engine with its program and parameters, rendering into its own buffers.
struct EngineRig
{
    explicit EngineRig (double sampleRate = 48000.0, int layerCount = 1,
                        WaveformShape a = WaveformShape::sine, WaveformShape b = WaveformShape::triangle);

    // Renders count samples, stereo unless mono, and returns the left (or mono) samples.
    const std::vector<float>& render (int count, bool mono = false);

    const Voice& voice (int index) const { return VoiceEngineTestAccess::voice (*engine, index); }

    // The index of the voice playing note on channel, or -1.
    int voicePlaying (int channel, int note) const;

    std::unique_ptr<VoiceEngine> engine = std::make_unique<VoiceEngine>();
    std::unique_ptr<Program> program;
    std::unique_ptr<ParameterSnapshot> snapshot;
    std::vector<float> left, right;
};

// Every field of the engine's voices equals the model's, compared bit for bit; the text names
// the first difference and is empty when there is none.
std::string compareEngines (const VoiceEngine& engine, const ReferenceVoiceEngine& reference);

} // namespace test
} // namespace partiva
