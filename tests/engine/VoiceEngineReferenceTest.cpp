// The optimised engine against the plain model of ReferenceVoiceEngine: random performances
// (notes on several channels, pedal, pitch wheel, all-notes/all-sound-off, stealing, parameter
// and layer count changes, program switches, odd block sizes, mono and stereo) must give the
// same samples, the same voice state, the same invalid-value flags and the same snapshots,
// bit for bit, with every kernel the engine can use: each kernel is a test of its own, skipped
// (and reported so) where the processor lacks its instruction set.

#include "ReferenceVoiceEngine.h"

#include "engine/kernel/Kernel.h"
#include "support/FactoryPresetFiles.h"

#include <gtest/gtest.h>

#if defined (__SSE__)
 #include <xmmintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace partiva::test
{
namespace
{

// A script case gives either literal text or a factory preset name. With neither, programFor
// compiles nothing and the program runs without a script.
struct ScriptCase
{
    const char* name;
    std::string text;          // compiled when not empty
    const char* preset;        // or a factory preset, by name
};

// This overload lets gtest print a case by its name instead of its bytes.
void PrintTo (const ScriptCase& c, std::ostream* out) { *out << c.name; }

// The first "layers = 7" (10 characters) is replaced by "layers = 40". The result is an empty text
// when the file or that line is missing.
std::string glassBellsWithFortyLayers()
{
    auto text = readFactoryPresetFile ("Glass Bells.partiva-py").value_or ("");
    const auto at = text.find ("layers = 7");
    return at == std::string::npos ? std::string() : text.replace (at, 10, "layers = 40");
}

// The last three scripts are written inline. The first makes every function follow time. The
// second reads pitch, the layer count and a seeded random. The third fails for some inputs:
// 1/(index − 3) at index 3, the log once ltime passes 0.2, sqrt(index − 2) below index 2, and the
// output root once ltime passes 0.3.
std::vector<ScriptCase> scriptCases()
{
    return {
        { "NoScript", "", nullptr },
        { "Default", "", "Default" },
        { "Droop", "", "Droop" },
        { "GlassBells", "", "Glass Bells" },
        { "SlowBloom", "", "Slow Bloom" },
        { "GlassBellsFortyLayers", glassBellsWithFortyLayers(), nullptr },
        { "EveryKindFollowsTime",
          "def ratio(time, index):\n    return 1 + 0.01 * index + 0.1 * time\n"
          "def pitch(ltime, index):\n    return 0.5 * sin(ltime * 7 + index)\n"
          "def detune(gtime, index):\n    return 20 * cos(gtime * 3 + index)\n"
          "def gain(ltime, index):\n    return 0.8 / index + 0.1 * sin(ltime)\n"
          "def pan(ltime, index):\n    return sin(ltime * 2 + index)\n"
          "def attack(ltime, index):\n    return 0.002 + 0.001 * index + ltime * 0\n"
          "def decay(ltime, index):\n    return 0.05 + 0.01 * index + ltime * 0\n"
          "def sustain(ltime, index):\n    return 0.5 + 0.4 * sin(ltime * 5)\n"
          "def release(ltime, index):\n    return 0.02 + 0.005 * index + ltime * 0\n"
          "def morph(ltime, index):\n    return 0.5 + 0.5 * sin(ltime * 9 + index)\n"
          "def output(ltime):\n    return 0.6 + 0.2 * sin(ltime * 4)\n",
          nullptr },
        { "PitchAndLayerReaders",
          "seed(7)\n"
          "def detune(pitch, index):\n    return (pitch - 60) * 3 + index\n"
          "def gain(index):\n    return 0.9 / layers\n"
          "def pan(pitch, index):\n    return sin(pitch + index + rand())\n"
          "def sustain(index):\n    return 0.3 + 0.02 * index\n"
          "def release(index):\n    return 0.01 + 0.004 * index\n"
          "def morph(time):\n    return 0.5 + 0.45 * sin(time * 3)\n"
          "def output(pitch):\n    return 0.3 + pitch / 400\n",
          nullptr },
        { "FailingFormulas",
          "def gain(index):\n    return 1 / (index - 3)\n"
          "def pitch(ltime, index):\n    return 12 * log(0.2 - ltime) / index\n"
          "def sustain(index):\n    return sqrt(index - 2) / 3\n"
          "def release(index):\n    return 0.02\n"
          "def output(ltime):\n    return sqrt(0.3 - ltime)\n",
          nullptr },
    };
}

// The engine and the model, driven together.
struct Pair
{
    std::unique_ptr<VoiceEngine> engine = std::make_unique<VoiceEngine>();
    std::unique_ptr<ReferenceVoiceEngine> reference = std::make_unique<ReferenceVoiceEngine>();

    // Every event goes to both in the same order, so their states can be compared after any block.
    void prepare (double rate) { engine->prepare (rate); reference->prepare (rate); }
    void noteOn (int c, int n, float v) { engine->noteOn (c, n, v); reference->noteOn (c, n, v); }
    void noteOff (int c, int n) { engine->noteOff (c, n); reference->noteOff (c, n); }
    void pedal (int c, bool d) { engine->setSustainPedal (c, d); reference->setSustainPedal (c, d); }
    void wheel (int c, int v) { engine->setPitchWheel (c, v); reference->setPitchWheel (c, v); }
    void allOff (int c, bool s) { engine->allNotesOff (c, s); reference->allNotesOff (c, s); }
};

// The check compares bit patterns, so −0 and 0 differ and two NaNs match only when identical. A
// count of zero or less always matches.
bool sameBits (const float* a, const float* b, int count)
{
    return count <= 0 || std::memcmp (a, b, sizeof (float) * (size_t) count) == 0;
}

bool sameSnapshot (const SpectrumSnapshot& a, const SpectrumSnapshot& b)
{
    // Doubles and floats are compared by bytes for the same reason as the samples. The layers
    // walked are those of a.layers, paired index by index with b.
    if (std::memcmp (&a.inputs.ltime, &b.inputs.ltime, sizeof (double)) != 0
        || std::memcmp (&a.inputs.gtime, &b.inputs.gtime, sizeof (double)) != 0
        || std::memcmp (&a.inputs.pitch, &b.inputs.pitch, sizeof (float)) != 0
        || a.inputs.layers != b.inputs.layers || a.note != b.note)
        return false;

    for (size_t j = 0; j < a.layers.size(); ++j)
    {
        const auto& x = a.layers[j];
        const auto& y = b.layers[j];

        if (std::memcmp (&x.frequency, &y.frequency, sizeof (float)) != 0
            || std::memcmp (&x.amplitude, &y.amplitude, sizeof (float)) != 0
            || std::memcmp (&x.morph, &y.morph, sizeof (float)) != 0
            || std::memcmp (&x.tableFraction, &y.tableFraction, sizeof (float)) != 0
            || x.tableIndex != y.tableIndex)
            return false;
    }

    return true;
}

// Parameter values a player could set, biased toward short envelopes so voices come and go.
void randomiseLayer (ParameterSnapshot& snapshot, int layer, std::mt19937& random)
{
    // One attack or release in five is the 1 ms minimum, one sustain in six is 0 and one morph in
    // three is 0, so edge values come up often. Layers from ratioLayerCount on keep a ratio of 1.
    auto uniform = [&random] (float low, float high) { return std::uniform_real_distribution<float> (low, high) (random); };
    snapshot.layerValue (layer, ratio) = layer < ratioLayerCount ? uniform (0.125f, 4.0f) : 1.0f;
    // Pitch offsets reach ±48 semitones one time in four and stay within ±12 otherwise.
    snapshot.layerValue (layer, pitch) = random() % 4 == 0 ? uniform (-48.0f, 48.0f) : uniform (-12.0f, 12.0f);
    snapshot.layerValue (layer, detune) = uniform (-100.0f, 100.0f);
    snapshot.layerValue (layer, gain) = uniform (0.0f, 1.0f);
    snapshot.layerValue (layer, pan) = uniform (-1.0f, 1.0f);
    snapshot.layerValue (layer, attack) = random() % 5 == 0 ? 0.001f : uniform (0.001f, 0.2f);
    snapshot.layerValue (layer, decay) = uniform (0.001f, 0.3f);
    snapshot.layerValue (layer, sustain) = random() % 6 == 0 ? 0.0f : uniform (0.0f, 1.0f);
    snapshot.layerValue (layer, release) = random() % 5 == 0 ? 0.001f : uniform (0.001f, 0.25f);
    snapshot.layerValue (layer, layerMorph) = random() % 3 == 0 ? 0.0f : uniform (0.0f, 1.0f);
}

void randomiseSnapshot (ParameterSnapshot& snapshot, int layerCount, std::mt19937& random)
{
    // The snapshot starts from a value-initialised one, so rows of an earlier, larger layer count
    // do not carry over.
    snapshot = ParameterSnapshot {};
    snapshot.layerCount = layerCount;
    snapshot.morph = std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
    snapshot.output = std::uniform_real_distribution<float> (0.2f, 1.0f) (random);

    for (int l = 0; l < layerCount; ++l)
        randomiseLayer (snapshot, l, random);
}

int randomLayerCount (std::mt19937& random)
{
    // The counts sit just below, on and above the kernel widths 4, 8 and 16 and their multiples,
    // up to 40.
    const int choices[] = { 1, 2, 3, 7, 8, 9, 16, 17, 24, 33, 39, 40 };
    return choices[random() % std::size (choices)];
}

int randomBlockSize (std::mt19937& random)
{
    // Fixed sizes cover 0, 1 and the neighbours of 32 and 64, the update interval and its double.
    // One time in four a random size from 0 to 599 is drawn instead; it still fits the 700-sample
    // buffers.
    const int choices[] = { 0, 1, 2, 3, 7, 31, 32, 33, 63, 64, 65, 100, 129, 257 };
    return random() % 4 == 0 ? (int) (random() % 600) : choices[random() % std::size (choices)];
}

// Plays one random performance on both, comparing after every block. Returns the first
// difference found, or an empty text.
std::string playRandomPerformance (Pair& pair, const std::vector<const Program*>& programs, unsigned seed, int steps,
                                   bool switchPrograms)
{
    std::mt19937 random (seed);
    auto snapshot = std::make_unique<ParameterSnapshot>();
    randomiseSnapshot (*snapshot, randomLayerCount (random), random);

    const Program* program = programs.front();
    std::vector<float> engineLeft (700), engineRight (700), referenceLeft (700), referenceRight (700);
    // These are the notes started and not yet stopped, so most note-offs meet a sounding note.
    std::vector<std::pair<int, int>> sounding;

    pair.prepare (random() % 2 == 0 ? 44100.0 : 48000.0);

    for (int step = 0; step < steps; ++step)
    {
        const auto where = "step " + std::to_string (step) + ": ";
        // Out of 100: 0–29 note on, 30–49 note off, 50–54 pedal, 55–61 wheel, 62–63 all off and
        // 64–71 parameters. 72–73 switch programs when switching is allowed and otherwise fall
        // through to a re-prepare. 74 re-prepares, and 75–99 send no event.
        const int action = (int) (random() % 100);
        const int channel = (int) (random() % 3);

        if (action < 30)
        {
            // One note in ten may be anything from 0 to 127; the rest fall between 36 and 95.
            const int note = random() % 10 == 0 ? (int) (random() % 128) : 36 + (int) (random() % 60);
            const float velocity = random() % 8 == 0 ? 1.0f : std::uniform_real_distribution<float> (0.05f, 1.0f) (random);
            pair.noteOn (channel, note, velocity);
            sounding.emplace_back (channel, note);
        }
        else if (action < 50)
        {
            if (! sounding.empty())
            {
                const auto index = random() % sounding.size();
                pair.noteOff (sounding[index].first, sounding[index].second);
                sounding.erase (sounding.begin() + (long) index);
            }
            else
            {
                // With nothing tracked, a note-off of 60 is still sent, and it may find no voice.
                pair.noteOff (channel, 60);
            }
        }
        else if (action < 55)
        {
            pair.pedal (channel, random() % 2 == 0);
        }
        else if (action < 62)
        {
            // The values are the wheel's ends, its centre, the centre's neighbours and 12288,
            // halfway up.
            const int values[] = { 0, 8192, 16383, 12288, 1, 8191, 8193 };
            pair.wheel (channel, random() % 2 == 0 ? values[random() % std::size (values)] : (int) (random() % 16384));
        }
        else if (action < 64)
        {
            pair.allOff (channel, random() % 2 == 0);
        }
        else if (action < 72)
        {
            // Layer count and values change between blocks, as when the host automates them.
            if (random() % 3 == 0)
            {
                randomiseSnapshot (*snapshot, randomLayerCount (random), random);
            }
            else
            {
                const int layer = (int) (random() % (unsigned) snapshot->layerCount);
                randomiseLayer (*snapshot, layer, random);
                snapshot->morph = std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
            }
        }
        else if (action < 74 && switchPrograms)
        {
            program = programs[random() % programs.size()];
        }
        else if (action < 75)
        {
            // A rate of 0.0 also drives the sample-rate guard.
            const double rates[] = { 44100.0, 48000.0, 96000.0, 8000.0, 0.0 };
            pair.prepare (rates[random() % std::size (rates)]);
            // The tracked notes are dropped here, so later note-offs come only from notes started
            // after the re-prepare.
            sounding.clear();
        }

        // Several events often arrive between two blocks.
        if (random() % 5 < 2)
            continue;

        const int count = randomBlockSize (random);
        const bool mono = random() % 4 == 0;
        // Filling all four buffers with 7.0 lets the whole 700 samples be compared. A sample that
        // only one side writes past count then shows up as a difference.
        std::fill (engineLeft.begin(), engineLeft.end(), 7.0f);
        std::fill (engineRight.begin(), engineRight.end(), 7.0f);
        std::fill (referenceLeft.begin(), referenceLeft.end(), 7.0f);
        std::fill (referenceRight.begin(), referenceRight.end(), 7.0f);

        pair.engine->render (*program, *snapshot, engineLeft.data(), mono ? nullptr : engineRight.data(), count);
        pair.reference->render (*program, *snapshot, referenceLeft.data(), mono ? nullptr : referenceRight.data(), count);

        // The whole buffers are compared first. Only when they differ is the first differing
        // sample inside the block looked for. If none is found, the difference lies past count.
        if (! sameBits (engineLeft.data(), referenceLeft.data(), (int) engineLeft.size())
            || ! sameBits (engineRight.data(), referenceRight.data(), (int) engineRight.size()))
        {
            for (int i = 0; i < count; ++i)
                if (! sameBits (&engineLeft[(size_t) i], &referenceLeft[(size_t) i], 1)
                    || ! sameBits (&engineRight[(size_t) i], &referenceRight[(size_t) i], 1))
                    return where + "sample " + std::to_string (i) + " of " + std::to_string (count)
                         + (mono ? " (mono)" : " (stereo)") + ": " + std::to_string (engineLeft[(size_t) i]) + " vs "
                         + std::to_string (referenceLeft[(size_t) i]);

            return where + "samples beyond the block were written";
        }

        if (const auto difference = compareEngines (*pair.engine, *pair.reference); ! difference.empty())
            return where + difference;

        // The flags are taken only one block in three, so they are compared both after a single
        // block and after several blocks have had a chance to set them. The final check below
        // takes whatever is left.
        if (random() % 3 == 0 && pair.engine->takeInvalidValueFlag() != pair.reference->takeInvalidValueFlag())
            return where + "invalid-value flag";

        if (random() % 3 == 0)
        {
            // The snapshot's layer count is drawn apart from the playing count, so it can ask for
            // more or fewer layers than are sounding.
            const int layers = randomLayerCount (random);
            const bool withLayers = random() % 2 == 0;
            auto fromEngine = std::make_unique<SpectrumSnapshot>();
            auto fromReference = std::make_unique<SpectrumSnapshot>();
            pair.engine->snapshotNewestVoice (*fromEngine, layers, withLayers);
            pair.reference->snapshotNewestVoice (*fromReference, layers, withLayers);

            if (! sameSnapshot (*fromEngine, *fromReference))
                return where + "snapshot";
        }
    }

    if (pair.engine->takeInvalidValueFlag() != pair.reference->takeInvalidValueFlag())
        return "final invalid-value flag";

    return {};
}

// Every kernel there is, with the layers it renders per vector.
struct KernelCase
{
    const char* name;
    // A kernel whose renderLayers is null is one this processor or build cannot run.
    kernel::Kernel (*make)() noexcept;
    // This width is checked against the kernel's own width in SetUp.
    int width;
};

void PrintTo (const KernelCase& c, std::ostream* out) { *out << c.name; }

const KernelCase kernelCases[] = {
    { "Scalar", kernel::scalarKernel, 4 },
    { "Avx2", kernel::avx2Kernel, 8 },
    { "Avx512", kernel::avx512Kernel, 16 },
};

// Together with the tuple overload below, this lets the fixture find its kernel whether the
// parameter is a KernelCase alone or a tuple ending in one.
const KernelCase& kernelCaseOf (const KernelCase& c) { return c; }

template <typename First>
const KernelCase& kernelCaseOf (const std::tuple<First, KernelCase>& c) { return std::get<1> (c); }

// Runs each test with the kernel of its parameter, or skips it where the kernel is missing.
template <typename Param>
class KernelTest : public ::testing::TestWithParam<Param>
{
protected:
    void SetUp() override
    {
        const auto& c = kernelCaseOf (this->GetParam());
        k = c.make();

        // GTEST_SKIP in SetUp skips the test body and reports the reason.
        if (k.renderLayers == nullptr)
            GTEST_SKIP() << "this processor or build lacks the " << c.name << " kernel";

        ASSERT_EQ (k.width, c.width) << c.name;
    }

    // An engine and the model, the engine rendering with this test's kernel.
    std::unique_ptr<Pair> makePair() const
    {
        auto pair = std::make_unique<Pair>();
        // Only the engine's kernel is replaced. The model renders without one.
        VoiceEngineTestAccess::useKernel (*pair->engine, k);
        return pair;
    }

    kernel::Kernel k;
};

template <typename Param>
std::string nameWithKernel (const ::testing::TestParamInfo<std::tuple<Param, KernelCase>>& info)
{
    // Test names join the case's name and the kernel's, for example GlassBells_Avx2.
    return std::string (std::get<0> (info.param).name) + "_" + std::get<1> (info.param).name;
}

std::string kernelName (const ::testing::TestParamInfo<KernelCase>& info) { return info.param.name; }

// Builds the program of a case; a missing preset file gives null.
std::unique_ptr<Program> programFor (const ScriptCase& c, std::string& error)
{
    // Every script case plays sine and saw tables with the same legacy morph reference.
    auto program = makeProgram (WaveformShape::sine, WaveformShape::saw);
    program->legacyMorphReference = 0.25f;
    std::string text = c.text;

    if (c.preset != nullptr)
    {
        text = readFactoryPresetFile (std::string (c.preset) + ".partiva-py").value_or ("");

        // A preset that cannot be read yields null, which the test turns into a skip rather than a
        // failure.
        if (text.empty())
            return nullptr;
    }

    if (! text.empty())
        error = compileInto (*program, text);

    return program;
}

class EngineMatchesReference : public KernelTest<std::tuple<ScriptCase, KernelCase>>
{
};

TEST_P (EngineMatchesReference, RandomPerformances)
{
    std::string error;
    const auto program = programFor (std::get<0> (GetParam()), error);

    if (program == nullptr)
        GTEST_SKIP() << "preset file missing";

    ASSERT_EQ (error, "");

    // Each of three seeds gets a fresh pair and 160 steps with a single program, so no program
    // switches occur.
    for (unsigned seed = 1; seed <= 3; ++seed)
    {
        const auto pair = makePair();
        EXPECT_EQ (playRandomPerformance (*pair, { program.get() }, seed * 7919u, 160, false), "")
            << "kernel " << k.name << ", seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P (Scripts, EngineMatchesReference,
                          ::testing::Combine (::testing::ValuesIn (scriptCases()), ::testing::ValuesIn (kernelCases)),
                          nameWithKernel<ScriptCase>);

// The audio thread runs with denormals flushed to zero and read as zero. Layers from very quiet
// to merely quiet make products, sums and tails on both sides of the smallest normal number,
// and both engines must flush them alike.
class EngineMatchesReferenceWithFlushToZero : public KernelTest<KernelCase>
{
};

#if defined (__SSE__)
// Flush-to-zero and denormals-are-zero, as JUCE's ScopedNoDenormals sets them.
struct ScopedFlushToZero
{
    // saved is a member initialised before the constructor body runs, so it holds the control word
    // from before the flags are set. The destructor writes that word back.
    ScopedFlushToZero() { _mm_setcsr (saved | 0x8040); }
    ~ScopedFlushToZero() { _mm_setcsr (saved); }

    const unsigned saved = _mm_getcsr();
};

// Only the model plays here: note 60 for 4096 mono samples, with 40 layers at their defaults, with
// or without flushing.
std::vector<float> referenceNote (const Program& program, bool flushToZero)
{
    // The guard lives until the return, so the whole render runs under it.
    const auto scoped = flushToZero ? std::make_unique<ScopedFlushToZero>() : nullptr;
    auto reference = std::make_unique<ReferenceVoiceEngine>();
    const auto snapshot = defaultSnapshot (40);
    std::vector<float> samples (4096);
    reference->prepare (48000.0);
    reference->noteOn (0, 60, 1.0f);
    reference->render (program, snapshot, samples.data(), nullptr, (int) samples.size());
    return samples;
}
#endif

TEST_P (EngineMatchesReferenceWithFlushToZero, RandomPerformancesOfQuietLayers)
{
#if defined (__SSE__)
    auto quiet = makeProgram (WaveformShape::sine, WaveformShape::saw);
    // 1e-38 lies just under the smallest normal float, about 1.18e-38. Scaling by index squared
    // puts low indices below that limit and higher ones above it.
    ASSERT_EQ (compileInto (*quiet, "def gain(index):\n    return 1e-38 * index ** 2\n"), "");
    auto plain = makeProgram (WaveformShape::triangle, WaveformShape::saw);

    // The case does reach below the normal numbers: flushing changes its sound.
    ASSERT_NE (referenceNote (*quiet, false), referenceNote (*quiet, true));

    // Both engines run under the same flushing for the whole performance, which switches at random
    // between the quiet program and a plain one.
    const ScopedFlushToZero flushToZero;

    for (unsigned seed = 1; seed <= 3; ++seed)
    {
        const auto pair = makePair();
        EXPECT_EQ (playRandomPerformance (*pair, { quiet.get(), plain.get() }, seed * 6101u, 160, true), "")
            << "kernel " << k.name << ", seed " << seed;
    }
#else
    GTEST_SKIP() << "no flush-to-zero control on this processor";
#endif
}

INSTANTIATE_TEST_SUITE_P (Kernels, EngineMatchesReferenceWithFlushToZero, ::testing::ValuesIn (kernelCases), kernelName);

// Switching programs mid-note must reach every voice's next update, also when the two
// programs differ only in a constant, a seed or where a function lies.
struct ProgramPair
{
    const char* name;
    const char* first;
    const char* second;
    // This seed is written into the second program after it is compiled.
    std::uint32_t secondProgramSeed;
    bool otherWaveforms = false;   // the second program plays other tables
};

void PrintTo (const ProgramPair& c, std::ostream* out) { *out << c.name; }

class EngineFollowsProgramSwitches : public KernelTest<std::tuple<ProgramPair, KernelCase>>
{
};

// The two programs alternate at random during each performance. Each pair differs in a single
// respect. With otherWaveforms set, the second program also plays saw and sine tables instead of
// triangle and square.
TEST_P (EngineFollowsProgramSwitches, AlternatingPrograms)
{
    const auto& c = std::get<0> (GetParam());
    auto first = makeProgram (WaveformShape::triangle, WaveformShape::square);
    auto second = c.otherWaveforms ? makeProgram (WaveformShape::saw, WaveformShape::sine)
                                   : makeProgram (WaveformShape::triangle, WaveformShape::square);
    ASSERT_EQ (compileInto (*first, c.first), "");
    ASSERT_EQ (compileInto (*second, c.second), "");
    second->seed = c.secondProgramSeed;

    for (unsigned seed = 1; seed <= 2; ++seed)
    {
        const auto pair = makePair();
        EXPECT_EQ (playRandomPerformance (*pair, { first.get(), second.get() }, seed * 104729u, 160, true), "")
            << "kernel " << k.name << ", seed " << seed;
    }
}

// OneConstant and ProgramSeed share this script. In OneConstant the second program changes only
// its gain constant. In ProgramSeed the scripts are identical and only the second program's seed
// is set, to 99.
const char* const gainAndRandomPan = "def gain(index):\n    return 0.5\ndef pan(index):\n    return rand(-1, 1)\n";

INSTANTIATE_TEST_SUITE_P (Pairs, EngineFollowsProgramSwitches,
    ::testing::Combine (::testing::Values (
        ProgramPair { "OneConstant", gainAndRandomPan, "def gain(index):\n    return 0.25\ndef pan(index):\n    return rand(-1, 1)\n", 1 },
        ProgramPair { "ScriptSeed", "seed(1)\ndef pan(index):\n    return rand(-1, 1)\n", "seed(2)\ndef pan(index):\n    return rand(-1, 1)\n", 1 },
        ProgramPair { "ProgramSeed", gainAndRandomPan, gainAndRandomPan, 99 },
        ProgramPair { "ScriptSeedOverProgramSeed", "seed(5)\ndef pan(index):\n    return rand(-1, 1)\n", "seed(5)\ndef pan(index):\n    return rand(-1, 1)\n", 77 },
        ProgramPair { "FunctionMoved", "def pitch(index):\n    return index\n", "def detune(index):\n    return index\n", 1 },
        ProgramPair { "PitchReaderAndNone", "def pitch(pitch, index):\n    return pitch / 20\n", "", 1 },
        ProgramPair { "GlobalAndLayerMorph", "def morph(time):\n    return 0.7\n", "def morph(index):\n    return index / 40\n", 1 },
        ProgramPair { "Waveforms", "", "", 1, true }), ::testing::ValuesIn (kernelCases)),
    nameWithKernel<ProgramPair>);

// A program changed in place (same object, same address) is noticed as well.
TEST (EngineMatchesReferenceAcrossPrograms, ProgramEditedInPlace)
{
    auto program = makeProgram (WaveformShape::sine, WaveformShape::triangle);
    ASSERT_EQ (compileInto (*program, "def gain(index):\n    return 0.5\ndef sustain(index):\n    return 1\n"), "");

    Pair pair;
    pair.prepare (48000.0);
    const auto snapshot = defaultSnapshot (4);
    std::vector<float> a (256), b (256);

    pair.noteOn (0, 60, 1.0f);
    pair.engine->render (*program, snapshot, a.data(), nullptr, 256);
    pair.reference->render (*program, snapshot, b.data(), nullptr, 256);
    ASSERT_TRUE (sameBits (a.data(), b.data(), 256));

    // Only the gain function's range is searched. Its constant 0.5 becomes 0.125 in place, so the
    // program keeps the same address.
    const auto range = program->script.functions[gain];
    bool changed = false;

    for (int i = range.begin; i < range.end; ++i)
    {
        auto& instruction = program->script.instructions[(size_t) i];

        if (instruction.opcode == OpCode::pushConstant && instruction.immediate == 0.5)
        {
            instruction.immediate = 0.125;
            changed = true;
        }
    }

    // This makes sure the constant was found, so the test cannot pass without a real edit.
    ASSERT_TRUE (changed);
    // Matching samples and voice state after the edit show that the engine plays the new constant
    // just as the model does.
    pair.engine->render (*program, snapshot, a.data(), nullptr, 256);
    pair.reference->render (*program, snapshot, b.data(), nullptr, 256);
    EXPECT_TRUE (sameBits (a.data(), b.data(), 256));
    EXPECT_EQ (compareEngines (*pair.engine, *pair.reference), "");
}

// A long, full performance: 16 voices on one channel, 40 layers, steals all the time.
class EngineMatchesReferenceUnderLoad : public KernelTest<KernelCase>
{
};

TEST_P (EngineMatchesReferenceUnderLoad, SixteenVoicesOfFortyLayersWithStealing)
{
    auto program = makeProgram (WaveformShape::saw, WaveformShape::square);
    // If the preset is missing, a script where every layer's morph follows ltime stands in, so the
    // test still runs.
    ASSERT_EQ (compileInto (*program, glassBellsWithFortyLayers().empty()
                                          ? std::string ("def morph(ltime, index):\n    return 0.5 + 0.4 * sin(ltime + index)\n")
                                          : glassBellsWithFortyLayers()),
               "");

    const auto owned = makePair();
    auto& pair = *owned;
    pair.prepare (48000.0);
    std::mt19937 random (5);
    auto snapshot = std::make_unique<ParameterSnapshot>();
    randomiseSnapshot (*snapshot, 40, random);
    std::vector<float> l1 (512), r1 (512), l2 (512), r2 (512);

    // Forty blocks with three note-ons each make 120 notes for 16 voices, so stealing is frequent.
    // The note-off every fourth block picks a random note, which may not be sounding.
    for (int block = 0; block < 40; ++block)
    {
        for (int n = 0; n < 3; ++n)
            pair.noteOn (0, 24 + (int) (random() % 90), 0.9f);

        if (block % 4 == 0)
            pair.noteOff (0, 24 + (int) (random() % 90));

        pair.engine->render (*program, *snapshot, l1.data(), r1.data(), 512);
        pair.reference->render (*program, *snapshot, l2.data(), r2.data(), 512);
        // ASSERT stops the test at the first block that differs.
        ASSERT_TRUE (sameBits (l1.data(), l2.data(), 512) && sameBits (r1.data(), r2.data(), 512))
            << "kernel " << k.name << ", block " << block;
        ASSERT_EQ (compareEngines (*pair.engine, *pair.reference), "") << "kernel " << k.name << ", block " << block;
    }

    EXPECT_EQ (pair.engine->takeInvalidValueFlag(), pair.reference->takeInvalidValueFlag());
}

INSTANTIATE_TEST_SUITE_P (Kernels, EngineMatchesReferenceUnderLoad, ::testing::ValuesIn (kernelCases), kernelName);

// The engine plays the widest kernel the processor runs.
TEST (EngineKernelChoice, WidestKernelThisProcessorRuns)
{
    // This engine is default-constructed and never handed a kernel by the test.
    VoiceEngine engine;
    const auto& chosen = VoiceEngineTestAccess::kernelOf (engine);
    const KernelCase* widest = nullptr;

    // kernelCases runs from narrowest to widest, so the last one available is the widest.
    for (const auto& c : kernelCases)
        if (c.make().renderLayers != nullptr)
            widest = &c;

    ASSERT_NE (widest, nullptr);
    EXPECT_EQ (chosen.renderLayers, widest->make().renderLayers) << "expected the " << widest->name << " kernel";
    EXPECT_EQ (chosen.width, widest->width);
}

} // namespace
} // namespace partiva::test
