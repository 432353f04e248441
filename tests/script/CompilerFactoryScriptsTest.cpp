/*
 * Checks the factory preset scripts: their exact sizes and line endings, and that each compiles
 * with the expected seed, layer count and set of defined parameter functions. It also pins the
 * exact code of Droop and checks that compiling on four threads at once gives the same code as
 * compiling alone. factoryScripts holds the expected facts for each file. readPreset loads a file;
 * when it cannot, it records a failure and returns an empty text.
 */
#include "CompilerTestSupport.h"
#include "support/FactoryPresetFiles.h"

#include <thread>

namespace partiva::test
{
namespace
{

std::string readPreset (const std::string& fileName)
{
    const auto text = readFactoryPresetFile (fileName);
    EXPECT_TRUE (text.has_value()) << fileName;
    return text.value_or ("");
}

// The expected facts about one preset file; an index from 1 up that is not in functions must be
// undefined.
struct FactoryScript
{
    std::string fileName;
    std::size_t bytes;
    bool crlf;
    bool hasSeed;
    std::uint32_t seed;
    int layers;                    // 0: no layers assignment
    std::vector<int> functions;    // defined parameter functions besides the layers assignment
};

const std::vector<FactoryScript>& factoryScripts()
{
    using P = ParameterIndex;
    // Built once on first use and shared by every test in the file.
    static const std::vector<FactoryScript> scripts {
        { "Default.partiva-py", 89, false, false, 0, 0, {} },
        { "Droop.partiva-py", 289, true, false, 0, 10, { P::gain, P::pitch, P::attack, P::release, P::pan } },
        { "Glass Bells.partiva-py", 596, true, true, 142, 7,
          { P::pitch, P::gain, P::attack, P::decay, P::sustain, P::release, P::pan, P::layerMorph } },
        { "Slow Bloom.partiva-py", 621, true, true, 806, 5,
          { P::pitch, P::gain, P::attack, P::sustain, P::release, P::pan, P::layerMorph } },
    };
    return scripts;
}

TEST (CompilerFactoryScripts, FilesHaveTheirExactBytesAndLineEnds)
{
    for (const auto& preset : factoryScripts())
    {
        const auto text = readPreset (preset.fileName);
        EXPECT_EQ (text.size(), preset.bytes) << preset.fileName;
        ASSERT_FALSE (text.empty());
        EXPECT_EQ (text.back(), '\n') << preset.fileName;

        for (std::size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == '\n')
            {
                // A line feed must follow a carriage return exactly when the file is CRLF, so a
                // file with mixed line endings fails.
                EXPECT_EQ (i > 0 && text[i - 1] == '\r', preset.crlf) << preset.fileName << " byte " << i;
            }
            else if (text[i] == '\r')
            {
                // A carriage return is allowed only right before a line feed.
                EXPECT_TRUE (i + 1 < text.size() && text[i + 1] == '\n') << preset.fileName << " byte " << i;
            }
        }
    }
}

TEST (CompilerFactoryScripts, CompileWithTheirSeedsLayersAndFunctions)
{
    for (const auto& preset : factoryScripts())
    {
        const auto result = compile (readPreset (preset.fileName));
        ASSERT_TRUE (result.ok) << preset.fileName << ": " << result.error;

        const auto& compiled = result.script;
        EXPECT_EQ (compiled.hasSeed, preset.hasSeed) << preset.fileName;

        if (preset.hasSeed)
        {
            EXPECT_EQ (compiled.seed, preset.seed) << preset.fileName;
        }

        EXPECT_EQ (isDefined (compiled, ParameterIndex::layers), preset.layers != 0) << preset.fileName;

        if (preset.layers != 0)
        {
            // The layers function must be a single constant push, and evaluating it must give that
            // count.
            EXPECT_EQ (listing (compiled, ParameterIndex::layers), "pushConstant " + std::to_string (preset.layers) + " | returnValue");
            EXPECT_EQ (evaluate (compiled, ParameterIndex::layers, 0), preset.layers) << preset.fileName;
        }

        // The loop starts at 1, since layers is checked above through its own assignment.
        for (int index = 1; index < parameterKindCount; ++index)
        {
            const bool expected = std::find (preset.functions.begin(), preset.functions.end(), index) != preset.functions.end();
            EXPECT_EQ (isDefined (compiled, index), expected) << preset.fileName << " function " << index;
        }

        // Every function gives a finite value for every layer the script plays.
        const ScriptInputs inputs { 0.0, 0.0, 60.0f, std::max (preset.layers, 1) };

        // A script with no layers assignment still plays one layer, hence the max with 1.
        for (const auto index : preset.functions)
            for (int layer = 1; layer <= std::max (preset.layers, 1); ++layer)
                EXPECT_TRUE (std::isfinite (evaluate (compiled, index, layer, 1, inputs)))
                    << preset.fileName << " function " << index << " layer " << layer;
    }
}

TEST (CompilerFactoryScripts, DroopCompilesToItsExactCode)
{
    const auto result = compile (readPreset ("Droop.partiva-py"));
    ASSERT_TRUE (result.ok) << result.error;
    const auto& code = result.script;

    EXPECT_EQ (code.functions[ParameterIndex::layers].begin, 0);
    // The listing writes constants with 17 significant digits, so 0.8 appears as
    // 0.80000000000000004.
    EXPECT_EQ (listing (code, ParameterIndex::gain),
               "pushConstant 0.80000000000000004 | loadSlot 1 | pushConstant 1.45 | power | divide | returnValue");
    EXPECT_EQ (listing (code, ParameterIndex::pitch),
               "loadSlot 1 | negate | loadSlot 0 | pushConstant 5 | power | multiply | returnValue");
    EXPECT_EQ (listing (code, ParameterIndex::pan),
               "pushConstant 0.65000000000000002 | negate | pushConstant 0.65000000000000002 | random 2"
               " | loadSlot 1 | pushConstant 1 | subtract | multiply | pushConstant 5 | divide | returnValue");
    // Pan's code ends at instruction 36.
    EXPECT_EQ (code.functions[ParameterIndex::pan].end, 36);

    EXPECT_DOUBLE_EQ (evaluate (code, ParameterIndex::gain, 1), 0.8);
    EXPECT_DOUBLE_EQ (evaluate (code, ParameterIndex::attack, 2), 3.0);
    EXPECT_DOUBLE_EQ (evaluate (code, ParameterIndex::release, 1), 0.9);
    // At layer 1, the pan code's loadSlot 1 minus 1 is 0 (gain's 0.8 divided by that slot to the
    // 1.45 likewise stays 0.8). The random term is therefore multiplied by 0, and pan is exactly
    // 0.
    EXPECT_EQ (evaluate (code, ParameterIndex::pan, 1), 0.0);
}

// Compiles each text alone, then five rounds of every text on each of four threads. Each thread
// appends only to its own vector, in text order, so result i matches alone[i % count], and the
// listings must agree for every function.
TEST (CompilerFactoryScripts, CompileAloneAndConcurrentlyAlike)
{
    std::vector<std::string> texts;

    for (const auto& preset : factoryScripts())
        texts.push_back (readPreset (preset.fileName));

    std::vector<CompileResult> alone;

    for (const auto& text : texts)
        alone.push_back (compile (text));

    constexpr int threadCount = 4;
    std::vector<std::vector<CompileResult>> results (threadCount);
    std::vector<std::thread> threads;

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([&, t]
        {
            for (int round = 0; round < 5; ++round)
                for (const auto& text : texts)
                    results[(std::size_t) t].push_back (compile (text));
        });

    // Every thread must finish before its results are read.
    for (auto& thread : threads)
        thread.join();

    for (const auto& perThread : results)
    {
        ASSERT_EQ (perThread.size(), texts.size() * 5);

        for (std::size_t i = 0; i < perThread.size(); ++i)
        {
            const auto& expected = alone[i % texts.size()];
            ASSERT_TRUE (perThread[i].ok) << perThread[i].error;

            for (int index = 0; index < parameterKindCount; ++index)
                EXPECT_EQ (listing (perThread[i].script, index), listing (expected.script, index));
        }
    }
}

} // namespace
} // namespace partiva::test
