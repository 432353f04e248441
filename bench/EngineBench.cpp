// Real-time factor of the voice engine at 48 kHz on one core: seconds of audio rendered per
// second of CPU time, in 512-sample blocks, with all 16 voices held and 40 layers each. Every
// benchmark first checks that its engine and kernel render what the plain model of the engine
// renders, and stops with an error where a sample differs; the model's own speed is that of a
// literal reading of the engine's steps.

#include "common/Program.h"
#include "engine/kernel/Kernel.h"
#include "engine/PartialTableBuilder.h"
#include "engine/VoiceEngine.h"
#include "engine/Waveform.h"
#include "script/CompileScript.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/engine/ReferenceVoiceEngine.h"
#include "../tests/support/FactoryPresetFiles.h"

namespace partiva
{

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const char* const fallbackGlassBells = R"(seed(142)
layers = 40
def pitch(index):
    return 12 * log2(1 + 0.91 * (index - 1) ** 1.22)
def gain(index):
    return 0.95 / index ** 1.28
def attack(index):
    return 0.003 + index * 0.001
def decay(index):
    return 2.8 / index ** 0.8
def sustain(index):
    return 0
def release(index):
    return 1.3 + 1.2 / index
def pan(index):
    return rand(-0.65, 0.65) * (index - 1) / 6
def morph(ltime, index):
    return 0.48 * exp(-ltime * index * 0.8) * (index - 1) / 6
)";

std::string glassBellsWithFortyLayers()
{
    auto text = test::readFactoryPresetFile ("Glass Bells.partiva-py").value_or ("");
    const auto at = text.find ("layers = 7");
    return at == std::string::npos ? std::string (fallbackGlassBells) : text.replace (at, 10, "layers = 40");
}

// Every per-layer function and the output read ltime, so no value can be reused.
const char* const timeDependentScript = R"(
def ratio(time, index):
    return 1 + 0.001 * time
def pitch(ltime, index):
    return 12 * log2(1 + 0.91 * (index - 1) ** 1.22) + 0.01 * ltime
def detune(ltime, index):
    return 3 * sin(ltime + index)
def gain(ltime, index):
    return 0.95 / index ** 1.28 + 0 * ltime
def pan(ltime, index):
    return rand(-0.65, 0.65) * (index - 1) / 40 + 0 * ltime
def attack(ltime, index):
    return 0.003 + index * 0.001 + 0 * ltime
def decay(ltime, index):
    return 2.8 / index ** 0.8 + 0 * ltime
def sustain(ltime, index):
    return 0.2 + 0 * ltime
def release(ltime, index):
    return 1.3 + 1.2 / index + 0 * ltime
def morph(ltime, index):
    return 0.5 + 0.4 * exp(-ltime * index * 0.01)
def output(ltime):
    return 0.7 + 0 * ltime
)";

struct Setup
{
    std::unique_ptr<Program> program = std::make_unique<Program>();
    std::unique_ptr<ParameterSnapshot> snapshot = std::make_unique<ParameterSnapshot>();
    std::unique_ptr<VoiceEngine> engine = std::make_unique<VoiceEngine>();
    std::vector<float> left = std::vector<float> (blockSize);
    std::vector<float> right = std::vector<float> (blockSize);
};

std::unique_ptr<Setup> makeSetup (const std::string& script, const kernel::Kernel* pinned)
{
    auto setup = std::make_unique<Setup>();
    Waveform waveform;
    setWaveformShape (waveform, (int) WaveformShape::sine);
    buildPartialTables (setup->program->tablesA, waveform);
    setWaveformShape (waveform, (int) WaveformShape::saw);
    buildPartialTables (setup->program->tablesB, waveform);

    if (! script.empty())
    {
        std::string error;

        if (! compileScript (script, setup->program->script, error))
            return nullptr;
    }

    // 40 layers spread in pitch and pan; morph strictly between A and B, so both are read.
    auto& snapshot = *setup->snapshot;
    snapshot.layerCount = maxLayers;
    snapshot.morph = 0.4f;
    snapshot.output = 0.7f;

    for (int l = 0; l < maxLayers; ++l)
    {
        auto& v = snapshot.values[(size_t) l];
        v = { 1.0f, (float) (l % 12) * 0.5f, (float) l * 0.7f, 0.5f, (float) (l % 9) / 4.5f - 1.0f,
              0.01f, 0.2f, 0.8f, 0.3f, (float) (l % 5) * 0.1f };
    }

    if (pinned != nullptr)
        VoiceEngineTestAccess::useKernel (*setup->engine, *pinned);

    setup->engine->prepare (sampleRate);

    // Notes spread over the keyboard, so that table fractions are not 0.
    for (int v = 0; v < VoiceEngine::voiceCount; ++v)
        setup->engine->noteOn (0, 31 + v * 5, 0.8f);

    // Past the attacks, into the steady sound.
    for (int block = 0; block < 20; ++block)
        setup->engine->render (*setup->program, snapshot, setup->left.data(), setup->right.data(), blockSize);

    return setup;
}

// Whether the engine with the pinned kernel (null: its own choice), set up as for the benchmark,
// renders what the plain model of the engine renders, bit for bit, also through the formulas'
// invariants and caches (checked once per script and kernel).
bool matchesReference (const std::string& script, const kernel::Kernel* pinned)
{
    static std::map<std::string, bool> checked;
    const auto key = script + '\n' + (pinned != nullptr ? pinned->name : "");

    if (const auto known = checked.find (key); known != checked.end())
        return known->second;

    auto setup = makeSetup (script, nullptr);
    auto reference = std::make_unique<test::ReferenceVoiceEngine>();
    reference->prepare (sampleRate);
    auto engine = std::make_unique<VoiceEngine>();

    if (pinned != nullptr)
        VoiceEngineTestAccess::useKernel (*engine, *pinned);

    engine->prepare (sampleRate);

    for (int v = 0; v < VoiceEngine::voiceCount; ++v)
    {
        reference->noteOn (0, 31 + v * 5, 0.8f);
        engine->noteOn (0, 31 + v * 5, 0.8f);
    }

    std::vector<float> left (blockSize), right (blockSize), referenceLeft (blockSize), referenceRight (blockSize);
    bool same = setup != nullptr;

    for (int block = 0; block < 30 && same; ++block)
    {
        engine->render (*setup->program, *setup->snapshot, left.data(), right.data(), blockSize);
        reference->render (*setup->program, *setup->snapshot, referenceLeft.data(), referenceRight.data(), blockSize);
        same = std::memcmp (left.data(), referenceLeft.data(), sizeof (float) * blockSize) == 0
            && std::memcmp (right.data(), referenceRight.data(), sizeof (float) * blockSize) == 0;
    }

    checked[key] = same;
    return same;
}

// Seconds of audio per second of CPU time.
void countRealTime (benchmark::State& state)
{
    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                            benchmark::Counter::kIsRate);
}

// pinned: the kernel to render with, or null for the engine's own choice.
void renderBlocks (benchmark::State& state, const std::string& script, const kernel::Kernel* pinned)
{
    if (pinned != nullptr && pinned->renderLayers == nullptr)
    {
        state.SkipWithError ("this processor lacks the kernel's instruction set");
        return;
    }

    if (! matchesReference (script, pinned))
    {
        state.SkipWithError ("the engine's output differs from the reference model's");
        return;
    }

    const auto setup = makeSetup (script, pinned);

    if (setup == nullptr)
    {
        state.SkipWithError ("the script does not compile");
        return;
    }

    for (auto _ : state)
    {
        setup->engine->render (*setup->program, *setup->snapshot, setup->left.data(), setup->right.data(), blockSize);
        benchmark::DoNotOptimize (setup->left.data());
        benchmark::ClobberMemory();
    }

    countRealTime (state);
}

// The same load on the plain model: every layer of every voice one sample at a time, as the
// engine's steps read literally. The engine's kernels are measured against it.
void renderReferenceBlocks (benchmark::State& state, const std::string& script)
{
    const auto setup = makeSetup (script, nullptr);

    if (setup == nullptr)
    {
        state.SkipWithError ("the script does not compile");
        return;
    }

    auto reference = std::make_unique<test::ReferenceVoiceEngine>();
    reference->prepare (sampleRate);

    for (int v = 0; v < VoiceEngine::voiceCount; ++v)
        reference->noteOn (0, 31 + v * 5, 0.8f);

    for (int block = 0; block < 20; ++block)
        reference->render (*setup->program, *setup->snapshot, setup->left.data(), setup->right.data(), blockSize);

    for (auto _ : state)
    {
        reference->render (*setup->program, *setup->snapshot, setup->left.data(), setup->right.data(), blockSize);
        benchmark::DoNotOptimize (setup->left.data());
        benchmark::ClobberMemory();
    }

    countRealTime (state);
}

void fullLoadWithoutScript (benchmark::State& state) { renderBlocks (state, "", nullptr); }
void fullLoadGlassBells (benchmark::State& state) { renderBlocks (state, glassBellsWithFortyLayers(), nullptr); }
void fullLoadTimeDependentScript (benchmark::State& state) { renderBlocks (state, timeDependentScript, nullptr); }

// The same load on each kernel, to compare them.
void fullLoadWithoutScriptScalarKernel (benchmark::State& state)
{
    const auto k = kernel::scalarKernel();
    renderBlocks (state, "", &k);
}

void fullLoadWithoutScriptAvx2Kernel (benchmark::State& state)
{
    const auto k = kernel::avx2Kernel();
    renderBlocks (state, "", &k);
}

void fullLoadWithoutScriptAvx512Kernel (benchmark::State& state)
{
    const auto k = kernel::avx512Kernel();
    renderBlocks (state, "", &k);
}

void fullLoadWithoutScriptReference (benchmark::State& state) { renderReferenceBlocks (state, ""); }

} // namespace
} // namespace partiva

BENCHMARK (partiva::fullLoadWithoutScript)->Unit (benchmark::kMillisecond);
BENCHMARK (partiva::fullLoadWithoutScriptScalarKernel)->Unit (benchmark::kMillisecond);
BENCHMARK (partiva::fullLoadWithoutScriptAvx2Kernel)->Unit (benchmark::kMillisecond);
BENCHMARK (partiva::fullLoadWithoutScriptAvx512Kernel)->Unit (benchmark::kMillisecond);
BENCHMARK (partiva::fullLoadWithoutScriptReference)->Unit (benchmark::kMillisecond);
BENCHMARK (partiva::fullLoadGlassBells)->Unit (benchmark::kMillisecond);
BENCHMARK (partiva::fullLoadTimeDependentScript)->Unit (benchmark::kMillisecond);
