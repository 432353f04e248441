#include "processor/StateNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace partiva::test
{
namespace
{

TEST (StateNumbers, DoubleTextsReadAsJuceReadsThem)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* text;
        double value;
    } cases[] {
        { "0.25", 0.25 },
        { " \t\n-12.5", -12.5 },
        { "+3e2", 300.0 },
        { "7.5 st", 7.5 },
        { ".5", 0.5 },
        { "1e999", infinity },
        { "-1e999", -infinity },
        { "1e-999", 0.0 },
        { "inf", infinity },
        { "-+1", 0.0 },
        { "--1", 0.0 },
        { "abc", 0.0 },
        { "", 0.0 },
        { "0x10", 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (parseStateDouble (c.text), c.value);
        EXPECT_EQ (parseStateDouble (c.text), juce::String (c.text).getDoubleValue());
    }

    EXPECT_TRUE (std::isnan (parseStateDouble ("nan")));
}

// A parameter value is a float that the state writes as JUCE writes a double. Read back, it must
// give the same float and, written again, the same text, on every platform.
TEST (StateNumbers, WrittenParameterValuesReadBackAsTheyWere)
{
    int mismatches = 0;
    juce::Random random (7);

    for (int i = 0; i < 200000; ++i)
    {
        const auto exponent = random.nextInt ({ -20, 20 });
        const auto value = (float) (random.nextDouble() * std::ldexp (1.0, exponent) * (random.nextBool() ? 1 : -1));
        const auto text = juce::var ((double) value).toString();
        const auto readBack = parseStateDouble (text);

        if (((float) readBack != value || juce::var (readBack).toString() != text) && mismatches++ < 5)
            ADD_FAILURE() << text << " read back as " << juce::var (readBack).toString();
    }

    EXPECT_EQ (mismatches, 0);
}

} // namespace
} // namespace partiva::test
