#include "HostValueRoads.h"
#include "ProcessorTestRig.h"

#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace partiva
{
namespace
{

using test::MidiEvent;
using test::ProcessorRig;
using test::Road;

struct HostValueCase
{
    juce::String id;
    Road road;
};

std::string caseName (const HostValueCase& c)
{
    return (c.id.removeCharacters ("_") + "_" + test::roadName (c.road)).toStdString();
}

void PrintTo (const HostValueCase& c, std::ostream* out)
{
    *out << caseName (c);
}

std::vector<HostValueCase> hostValueCases()
{
    // One parameter of every kind: the legacy count, the globals and layer 1's per-layer kinds.
    std::vector<juce::String> ids { "layers" };

    for (int index = 0; index < parameterKindCount; ++index)
        ids.push_back (parameterId (index, 0));

    std::vector<HostValueCase> cases;

    for (const auto& id : ids)
        for (auto road : test::everyRoad)
            cases.push_back ({ id, road });

    return cases;
}

// A note is held through attack, decay and sustain and then released, so that every value the
// engine reads is read after the host's value arrived.
void expectFiniteOutput (const HostValueCase& c, float value)
{
    ProcessorRig rig;
    const int blocksPerSecond = (int) (test::rigSampleRate / rig.block);
    const int noteOff = blocksPerSecond / 2;
    const std::vector<MidiEvent> events { { 0, { 0x90, 60, 100 } }, { noteOff * rig.block, { 0x80, 60, 0 } } };

    rig.play (events, 0, 1);
    test::setThroughRoad (*rig.processor, c.road, c.id, value);
    rig.play (events, 1, noteOff + blocksPerSecond / 4);

    const auto snapshot = ProcessorTestAccess::makeParameterSnapshot (*rig.processor);
    EXPECT_TRUE (std::isfinite (snapshot.morph));
    EXPECT_TRUE (std::isfinite (snapshot.output));

    for (const auto& row : snapshot.values)
        for (auto v : row)
            EXPECT_TRUE (std::isfinite (v));

    // A value that is no number plays as the parameter's default. Host order puts morph, output
    // and layer 1's kinds at the positions of their ParameterIndex.
    const auto index = rig.processor->parameters.getParameter (c.id)->getParameterIndex();

    if (std::isnan (value) && index >= morph && index < firstLayerKind + layerKindCount)
    {
        const auto played = index == morph    ? snapshot.morph
                          : index == output   ? snapshot.output
                                              : snapshot.layerValue (0, (ParameterIndex) index);
        EXPECT_EQ (played, parameterInfos[(size_t) index].defaultValue);
    }

    const auto& left = rig.recording.left;
    const auto& right = rig.recording.right;

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << "sample " << i;
    }

    if (std::isnan (value))
    {
        EXPECT_GT (test::peakOf (left), 0.0f) << "the note must sound";
    }

    EXPECT_FALSE (rig.processor->takeInvalidValueFlag());
}

class NonFiniteHostValueTest : public ::testing::TestWithParam<HostValueCase>
{
};

// Infinities the parameters' ranges clamp; NaN they let through.
TEST_P (NonFiniteHostValueTest, NeverReachesTheEngine)
{
    for (auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (value);
        expectFiniteOutput (GetParam(), value);
    }
}

// The parameter, and so the saved state, hold what plays; JUCE's number writer is never handed a
// NaN (undefined behaviour) and the state never reads "nan" or "inf".
TEST_P (NonFiniteHostValueTest, ParameterAndSavedStateHoldWhatPlays)
{
    const auto& c = GetParam();

    for (auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (value);
        Processor processor;
        auto* parameter = processor.parameters.getParameter (c.id);
        parameter->setValueNotifyingHost (0.25f); // away from the default, so that a NaN moves it back
        test::setThroughRoad (processor, c.road, c.id, value);

        const auto expected = test::heldValue (processor, c.id, value);
        EXPECT_EQ (parameter->convertFrom0to1 (parameter->getValue()), expected);

        const auto state = ProcessorTestAccess::writeState (processor, true);
        const auto* entry = state->getChildByName ("Parameters")->getChildByAttribute ("id", c.id);
        ASSERT_NE (entry, nullptr);
        const auto text = entry->getStringAttribute ("value");
        EXPECT_EQ ((float) text.getDoubleValue(), expected) << text;
        EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << text;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryKind, NonFiniteHostValueTest, ::testing::ValuesIn (hostValueCases()),
                          [] (const auto& testInfo) { return caseName (testInfo.param); });

} // namespace
} // namespace partiva
