#pragma once

#include "EngineFormulaAnalysis.h"
#include "EngineFormulas.h"
#include "InterleavedTables.h"
#include "LayerMorph.h"
#include "VoiceState.h"
#include "common/ParameterSnapshot.h"
#include "common/Program.h"
#include "common/SpectrumSnapshot.h"
#include "engine/kernel/Kernel.h"
#include "script/Interpreter.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace partiva
{

// 16 voices of up to 40 wavetable layers. Audio thread only: nothing here allocates,
// locks or throws.
//
// Voices are independent between two calls, so render takes one voice at a time through a
// chunk of samples and adds the voices to the mix in index order afterwards; a voice renders
// its layers in groups of a vector's width between two parameter updates. Every sample comes
// out exactly as the one-sample-at-a-time description of the engine gives it.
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
    friend struct VoiceEngineTestAccess;

    // Samples mixed at a time; voices render their share of a chunk one after another.
    static constexpr int chunkSize = 64;

    ScriptInputs makeInputs (const Voice& voice, int layerCount, std::uint64_t sampleClock) const noexcept;
    void updateVoiceParameters (Voice& voice, const Program& program, const ParameterSnapshot& snapshot,
                                std::uint64_t sampleClock) noexcept;

    // The value of kind for a layer (1 to 40, 0 for the global kinds): the fallback where the
    // script has no function for it, else the function's value as evaluateParameterFunction
    // gives it, taken from the voice's cache where the function's inputs have not changed.
    float evaluate (Voice& voice, const Program& program, int kind, const ScriptInputs& inputs,
                    int layerNumber, float fallback) noexcept
    {
        const auto& reads = dependencies[static_cast<std::size_t> (kind)];

        if (! reads.defined)
            return fallback;

        if (reads.cacheable)
        {
            const int entry = layerNumber > 0 ? layerNumber - 1 : 0;

            if (voice.formulas.state[kind][entry] == FormulaCache::valid)
                return voice.formulas.value[kind][entry];
        }

        return evaluateFormula (voice, program, kind, inputs, layerNumber, fallback);
    }

    float evaluateFormula (Voice& voice, const Program& program, int kind, const ScriptInputs& inputs,
                           int layerNumber, float fallback) noexcept;

    // Evaluates the function of a per-layer kind for every layer below layerCount that is not
    // off, into formulaValues, as evaluate would one by one.
    void evaluateLayers (Voice& voice, const Program& program, int kind, const ScriptInputs& inputs,
                         const ParameterSnapshot& snapshot, int layerCount) noexcept;

    // The voice's remembered value of a function that reads no time, when it has one.
    bool takeCached (Voice& voice, int kind, int entry, float fallback, float& value) noexcept
    {
        const auto state = voice.formulas.state[kind][entry];

        if (! dependencies[static_cast<std::size_t> (kind)].cacheable || state == FormulaCache::unknown)
            return false;

        if (state == FormulaCache::valid)
        {
            value = voice.formulas.value[kind][entry];
        }
        else
        {
            invalidValue = true;
            value = fallback;
        }

        return true;
    }

    // A function's result as the engine uses it, remembered where the function reads no time.
    float takeResult (Voice& voice, int kind, int entry, double result, float fallback) noexcept
    {
        bool failed = false;
        const float value = parameterValue (kind, result, fallback, &failed);

        if (failed)
            invalidValue = true;

        if (dependencies[static_cast<std::size_t> (kind)].cacheable)
        {
            voice.formulas.state[kind][entry] = failed ? FormulaCache::failed : FormulaCache::valid;
            voice.formulas.value[kind][entry] = value;
        }

        return value;
    }

    // Renders count samples of one voice into outLeft/outRight and returns how many it
    // sounded: all of them, or up to and including the sample in which it fell silent.
    int renderVoice (Voice& voice, const Program& program, const ParameterSnapshot& snapshot,
                     int layerCount, std::uint64_t chunkClock, int count, float* outLeft, float* outRight) noexcept;

    // Drops the remembered formula values that a new program, layer count or bend outdates.
    void takeOverProgram (const Program& program, int layerCount) noexcept;
    void forgetFormulas (bool pitchReaders, bool layerReaders, int channel) noexcept;

    std::array<Voice, voiceCount> voices {};
    std::array<bool, channelCount> sustainPedal {};
    std::array<float, channelCount> pitchBend {};
    std::uint64_t noteCounter = 0;
    std::uint64_t renderedSamples = 0;
    double sampleRate = 44100.0;
    float tailLeft = 0.0f;
    float tailRight = 0.0f;
    float tailCoefficient = 0.0f;
    bool invalidValue = false;

    // What the formula caches rely on: the program they were filled from, what each
    // function reads and the layer count they were computed for.
    ProgramWatch programWatch;
    std::array<FormulaDependencies, parameterKindCount> dependencies {};
    int formulaLayerCount = 0;
    EngineFormulas formulaCodes;

    kernel::Kernel layerKernel;
    InterleavedTables interleavedTables;

    // Scratch of the render loop: per sample and layer the panned values, per sample their sums.
    float productsLeft[updatePeriod * maxLayers] {};
    float productsRight[updatePeriod * maxLayers] {};
    float formulaValues[maxLayers][layerKindCount] {};   // one update's formula values, laid out as the snapshot's
    float sumsLeft[updatePeriod] {};
    float sumsRight[updatePeriod] {};
    std::uint8_t activeSamples[updatePeriod] {};
    float voiceLeft[chunkSize] {};
    float voiceRight[chunkSize] {};
    float mixLeft[chunkSize] {};
    float mixRight[chunkSize] {};
};

} // namespace partiva
