/*
 * Checks the parameter list the processor shows a host, against a table written out here rather
 * than taken from the code that builds it. The test compares the order, identifiers, names,
 * ranges, defaults, skews and version hints. Other tests cover parameterId naming and the layer
 * count, which uses "layer_count" unless it is 0 and then falls back to the legacy "layers" count.
 * The ParameterSnapshot that makeParameterSnapshot fills must read each slot from its own
 * parameter, zero the unused rows, give ratio 1 where a layer has no ratio parameter, and allocate
 * nothing. ProcessorTestAccess gives the tests access to internal members.
 */
#include "ProcessorTestAccess.h"
#include "processor/ParameterLayout.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace partiva
{
namespace
{

// What a host must see, written out independently of the code that builds it.
struct ExpectedKind
{
    // The identifier suffix; each host identifier reads "layer" + layer number + "_" + this, for
    // example "layer12_attack".
    const char* id;
    // Put after "Layer N " to form the host name, so kind "ratio" on layer 1 becomes "Layer 1
    // Legacy Ratio".
    const char* name;
    // Plain range limits, checked against NormalisableRange start and end.
    float minimum;
    float maximum;
    // In plain units; both the default and a fresh processor's current value must convert back to
    // it.
    float defaultValue;
    float centre;         // value at normalised 0.5
    float skew;           // 1 for linear ranges
    // The value getVersionHint must return: 2 for the per-layer morph, 1 for the other kinds here.
    int versionHint;
};

// Indexed by ParameterIndex 3 to 12.
const ExpectedKind layerKinds[] {
    { "ratio",   "Legacy Ratio", 0.125f,  32.0f,  1.0f,   3.0f,   0.2881f, 1 },
    { "pitch",   "Pitch",        -48.0f,  48.0f,  0.0f,   0.0f,   1.0f,    1 },
    { "detune",  "Detune",       -100.0f, 100.0f, 0.0f,   0.0f,   1.0f,    1 },
    { "gain",    "Gain",         0.0f,    1.0f,   0.7f,   0.5f,   1.0f,    1 },
    { "pan",     "Pan",          -1.0f,   1.0f,   0.0f,   0.0f,   1.0f,    1 },
    { "attack",  "Attack",       0.001f,  10.0f,  0.025f, 0.35f,  0.2066f, 1 },
    { "decay",   "Decay",        0.001f,  10.0f,  0.22f,  0.35f,  0.2066f, 1 },
    { "sustain", "Sustain",      0.0f,    1.0f,   0.65f,  0.5f,   1.0f,    1 },
    { "release", "Release",      0.001f,  20.0f,  0.32f,  0.35f,  0.1712f, 1 },
    { "morph",   "Morph",        0.0f,    1.0f,   0.0f,   0.5f,   1.0f,    2 },
};

// One row per host parameter, with the full identifier and name, in the order the host must see
// them.
struct ExpectedParameter
{
    juce::String id;
    juce::String name;
    // Tells the test whether to expect an AudioParameterInt or an AudioParameterFloat.
    bool isInt;
    float minimum, maximum, defaultValue, centre, skew;
    int versionHint;
};

// Builds 374 rows: 3 globals, then ten kinds for layers 1 to 10 and nine kinds for layers 11 to
// 40, then layer_count (3 + 100 + 270 + 1).
std::vector<ExpectedParameter> expectedParameters()
{
    std::vector<ExpectedParameter> list;
    // An int range 1 to 10, so normalised 0.5 lands on 5.5, and the expected centre of 6 is that
    // value snapped to a whole number.
    list.push_back ({ "layers", "Legacy Layers", true, 1.0f, 10.0f, 1.0f, 6.0f, 1.0f, 1 });
    list.push_back ({ "morph", "Morph", false, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 1 });
    list.push_back ({ "output", "Output", false, 0.0f, 1.0f, 0.7f, 0.5f, 1.0f, 1 });

    // Layers are counted from 1 here because the numbers go into identifiers and names.
    for (int layer = 1; layer <= 40; ++layer)
    {
        for (int kind = 0; kind < 10; ++kind)
        {
            // Kind 0 is the legacy ratio, which only layers 1 to 10 have; this is why layer 11
            // pitch sits at host index 103 = 3 + 10 × 10.
            if (kind == 0 && layer > 10)
                continue;

            const auto& k = layerKinds[kind];
            list.push_back ({ "layer" + juce::String (layer) + "_" + k.id,
                              "Layer " + juce::String (layer) + " " + k.name,
                              false, k.minimum, k.maximum, k.defaultValue, k.centre, k.skew, k.versionHint });
        }
    }

    // Comes last in host order with version hint 3. Its range starts at 0, the value that makes
    // the processor use the legacy "layers" count.
    list.push_back ({ "layer_count", "Layers", true, 0.0f, 40.0f, 1.0f, 20.0f, 1.0f, 3 });
    return list;
}

// Gives an empty string for a parameter that has no identifier, so comparisons fail instead of
// crashing.
juce::String idOf (juce::AudioProcessorParameter* parameter)
{
    auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
    return withId != nullptr ? withId->getParameterID() : juce::String();
}

class ParameterLayoutTest : public ::testing::Test
{
protected:
    // A new processor for each test, so every parameter starts at its default.
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();

    // Looks a parameter up by identifier and records a failure that names the identifier when it
    // is absent.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* found = processor->parameters.getParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    // Converts a plain value through the parameter's own range, so tests can write 7 layers or 0.3
    // seconds rather than normalised positions.
    void setPlainValue (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
};

// Walks all 374 host parameters in order, so a parameter that is inserted, dropped or moved shows
// up at its index.
TEST_F (ParameterLayoutTest, HostSeesEveryParameterInOrderWithItsIdNameRangeDefaultSkewAndVersion)
{
    const auto expected = expectedParameters();
    const auto& actual = processor->getParameters();
    // Checks the hand-written table's own size first, so a mistake in the table is not read as a
    // mismatch in the processor.
    ASSERT_EQ (expected.size(), 374u);
    ASSERT_EQ ((size_t) actual.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& want = expected[i];
        SCOPED_TRACE (want.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (actual[(int) i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->getParameterIndex(), (int) i);
        EXPECT_EQ (ranged->getParameterID(), want.id);
        // A length of 100 is enough that no name is shortened for the comparison.
        EXPECT_EQ (ranged->getName (100), want.name);
        EXPECT_EQ (ranged->getVersionHint(), want.versionHint);
        EXPECT_EQ (ranged->getLabel(), juce::String());
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_FALSE (ranged->isOrientationInverted());
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (ranged) != nullptr, want.isInt);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (ranged) != nullptr, ! want.isInt);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, want.minimum);
        EXPECT_FLOAT_EQ (range.end, want.maximum);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_NEAR (range.skew, want.skew, 1e-4f);
        // The centre tests the skew in practice: for ratio, 0.125 + 31.875 × 0.5^(1/0.2881) ≈
        // 0.125 + 31.875 × 0.0902 ≈ 3.0.
        EXPECT_NEAR (ranged->convertFrom0to1 (0.5f), want.centre, 1e-5f);

        if (! want.isInt)
        {
            // Float parameters must be continuous; int parameters are left to their own interval.
            EXPECT_EQ (range.interval, 0.0f);
        }

        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), want.defaultValue, 1e-6f);
        // The current value must equal the default only because the fixture's processor is fresh.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getValue()), want.defaultValue, 1e-6f);
    }
}

// Positions follow from the layout: layer N kind k for N up to 10 sits at 3 + 10(N−1) + (k−3), so
// layer 10 morph is 102; from layer 11 there are nine per layer, so layer 40 morph is 103 + 9 × 29
// + 8 = 372.
TEST_F (ParameterLayoutTest, LandmarkPositionsOfTheHostOrder)
{
    const struct { int index; const char* id; const char* name; } landmarks[] {
        { 0, "layers", "Legacy Layers" },
        { 1, "morph", "Morph" },
        { 2, "output", "Output" },
        { 3, "layer1_ratio", "Layer 1 Legacy Ratio" },
        { 12, "layer1_morph", "Layer 1 Morph" },
        { 102, "layer10_morph", "Layer 10 Morph" },
        { 103, "layer11_pitch", "Layer 11 Pitch" },
        { 372, "layer40_morph", "Layer 40 Morph" },
        { 373, "layer_count", "Layers" },
    };

    for (const auto& landmark : landmarks)
    {
        auto* p = processor->getParameters()[landmark.index];
        EXPECT_EQ (idOf (p), landmark.id) << landmark.index;
        EXPECT_EQ (p->getName (100), landmark.name) << landmark.index;
    }

    // No ratio parameter exists above layer 10, so looking one up by identifier finds nothing.
    EXPECT_EQ (processor->parameters.getParameter ("layer11_ratio"), nullptr);
    EXPECT_EQ (processor->parameters.getParameter ("layer40_ratio"), nullptr);
    // The processor offers the host no bypass parameter.
    EXPECT_EQ (processor->getBypassParameter(), nullptr);
}

TEST_F (ParameterLayoutTest, ParameterTreeHasTheParametersType)
{
    EXPECT_EQ (parametersType.toString(), "Parameters");
    EXPECT_EQ (processor->parameters.state.getType(), parametersType);
}

// parameterId takes a ParameterIndex and a layer counted from 0. Index 0 names layer_count and
// indices 1 and 2 name the globals, whatever the layer. This is not the host order, where position
// 0 is "layers".
TEST (ParameterId, NamesGlobalAndPerLayerKinds)
{
    const struct { int index; int layer; const char* id; } cases[] {
        { 0, 0, "layer_count" },
        { 0, 17, "layer_count" },
        { 1, 0, "morph" },
        { 1, 39, "morph" },
        { 2, 5, "output" },
        { 3, 0, "layer1_ratio" },
        { 3, 9, "layer10_ratio" },
        { 4, 39, "layer40_pitch" },
        { 8, 11, "layer12_attack" },
        { 12, 0, "layer1_morph" },
        { 12, 39, "layer40_morph" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameterId (c.index, c.layer), c.id) << c.index << " " << c.layer;
}

// A non-zero layer_count wins, even over a larger legacy count (1 against 10); only 0 passes the
// choice to the legacy "layers" value.
TEST_F (ParameterLayoutTest, EffectiveLayerCountFallsBackToTheLegacyCountOnlyAtZero)
{
    const struct { float layerCount; float legacy; int expected; } cases[] {
        { 0.0f, 7.0f, 7 },
        { 3.0f, 7.0f, 3 },
        { 0.0f, 1.0f, 1 },
        { 0.0f, 10.0f, 10 },
        { 40.0f, 1.0f, 40 },
        { 1.0f, 10.0f, 1 },
        { 25.0f, 3.0f, 25 },
    };

    for (const auto& c : cases)
    {
        // Both parameters are set in every case, so a value from the previous case cannot carry
        // over.
        setPlainValue ("layer_count", c.layerCount);
        setPlainValue ("layers", c.legacy);
        EXPECT_EQ (processor->effectiveLayerCount(), c.expected) << c.layerCount << " " << c.legacy;
        // The snapshot must reach the same count as effectiveLayerCount.
        EXPECT_EQ (ProcessorTestAccess::makeParameterSnapshot (*processor).layerCount, c.expected);
    }
}

TEST_F (ParameterLayoutTest, SnapshotReadsEachLayerSlotFromItsOwnParameter)
{
    setPlainValue ("layer_count", 40.0f);
    setPlainValue ("morph", 0.25f);
    setPlainValue ("output", 0.4f);

    // A distinct normalised value for every parameter shows any slot read from the wrong one.
    int n = 0;
    // "layers" also starts with "layer", so both counts are excluded and the count stays 40; the
    // values run 0, 0.37, 0.74, 0.10, and so on.
    for (auto* p : processor->getParameters())
        if (idOf (p).startsWith ("layer") && idOf (p) != "layer_count" && idOf (p) != "layers")
            p->setValueNotifyingHost ((float) ((n++ * 37) % 101) / 100.0f);

    const auto snapshot = ProcessorTestAccess::makeParameterSnapshot (*processor);
    EXPECT_EQ (snapshot.layerCount, 40);
    EXPECT_FLOAT_EQ (snapshot.morph, 0.25f);
    EXPECT_FLOAT_EQ (snapshot.output, 0.4f);

    for (int layer = 0; layer < 40; ++layer)
    {
        for (int slot = 0; slot < 10; ++slot)
        {
            // Slot 0 is ParameterIndex 3, the ratio, so slot s maps to index 3 + s.
            const auto id = parameterId (3 + slot, layer);
            const auto* raw = processor->parameters.getRawParameterValue (id);
            const float expected = raw != nullptr ? raw->load() : 1.0f; // no ratio beyond layer 10
            // The raw value is missing exactly for the ratio of layers 11 to 40 (index 10 onward).
            EXPECT_EQ (raw == nullptr, slot == 0 && layer >= 10) << id;
            // Compared for exact equality: the snapshot must hold the stored plain value without
            // converting it.
            EXPECT_EQ (snapshot.values[(size_t) layer][(size_t) slot], expected) << id;
        }
    }
}

TEST_F (ParameterLayoutTest, SnapshotZeroesTheRowsAtAndAboveTheLayerCount)
{
    setPlainValue ("layer_count", 2.0f);
    setPlainValue ("layer3_gain", 0.9f);
    setPlainValue ("layer40_sustain", 0.2f);

    // A record that held other values before: every row at or above the count must end up 0.
    ParameterSnapshot snapshot;
    // Filled with 99 and a count of 40, so any row the snapshot leaves alone shows up as 99.
    snapshot.layerCount = 40;
    for (auto& row : snapshot.values)
        row.fill (99.0f);

    // This overload writes into an existing record instead of returning a new one.
    ProcessorTestAccess::makeParameterSnapshot (*processor, snapshot);

    EXPECT_EQ (snapshot.layerCount, 2);
    // Rows below the count keep real values: layer 1 gain and layer 2 sustain are still at their
    // defaults.
    EXPECT_FLOAT_EQ (snapshot.layerValue (0, gain), 0.7f);   // layer 1 gain default
    EXPECT_FLOAT_EQ (snapshot.layerValue (1, sustain), 0.65f);  // layer 2 sustain default

    // Layer 3 gain (0.9) and layer 40 sustain (0.2) were moved, but rows 2 to 39 are at or above
    // the count of 2 and must read 0.
    for (int layer = 2; layer < 40; ++layer)
        for (int slot = 0; slot < 10; ++slot)
            EXPECT_EQ (snapshot.values[(size_t) layer][(size_t) slot], 0.0f) << layer << " " << slot;
}

TEST_F (ParameterLayoutTest, SnapshotGivesRatioOneToLayersWithoutARatioParameter)
{
    // A count of 11 includes row 10, the first layer that has no ratio parameter.
    setPlainValue ("layer_count", 11.0f);
    setPlainValue ("layer10_ratio", 5.0f);

    const auto snapshot = ProcessorTestAccess::makeParameterSnapshot (*processor);
    // Compared with a tolerance because 5 goes through the skewed ratio range on its way to the
    // normalised value and back.
    EXPECT_NEAR (snapshot.layerValue (9, ratio), 5.0f, 1e-4f);
    EXPECT_EQ (snapshot.layerValue (10, ratio), 1.0f);
    EXPECT_FLOAT_EQ (snapshot.layerValue (10, pitch), 0.0f);  // layer 11 pitch default
}

// The snapshot must fill a given record without heap allocation; effectiveLayerCount is also
// counted, since it runs inside the counter's scope.
TEST_F (ParameterLayoutTest, SnapshotAllocatesNothing)
{
    if (! test::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under sanitizers";

    setPlainValue ("layer_count", 40.0f);
    ParameterSnapshot snapshot;

    const test::AllocationCounter counter;
    ProcessorTestAccess::makeParameterSnapshot (*processor, snapshot);
    const int count = processor->effectiveLayerCount();
    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (count, 40);
}

} // namespace
} // namespace partiva
