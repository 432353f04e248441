/*
 * Test helpers for checking a Processor's patch state. They compare compiled programs field by
 * field, read and set parameters in plain units, and build a patch whose script, parameters,
 * waveforms, draft and wrap flag all differ from a new processor's. A test calls recordPatch
 * before an operation and expectPatchUnchanged after it, to show that a failed operation changed
 * nothing, version counters included. HostListener records the parameter and gesture notifications
 * a host would receive, so tests can check what was announced.
 */
#pragma once

#include "OwnStateReadBack.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace partiva::test
{

// Each script's seed counts only when its hasSeed is set, so two unseeded scripts match even if
// their seed fields differ. Functions are compared by begin and end, and instructions by opcode,
// operand and immediate, each against b's entry at the same index.
inline bool sameScript (const CompiledScript& a, const CompiledScript& b)
{
    if (a.hasSeed != b.hasSeed || (a.hasSeed && a.seed != b.seed))
        return false;

    for (size_t i = 0; i < a.functions.size(); ++i)
        if (a.functions[i].begin != b.functions[i].begin || a.functions[i].end != b.functions[i].end)
            return false;

    for (size_t i = 0; i < a.instructions.size(); ++i)
    {
        const auto& x = a.instructions[i];
        const auto& y = b.instructions[i];

        if (x.opcode != y.opcode || x.operand != y.operand || x.immediate != y.immediate)
            return false;
    }

    return true;
}

inline bool sameTables (const PartialTables& a, const PartialTables& b)
{
    return a.tables == b.tables && a.partials == b.partials;
}

inline bool sameProgram (const Program& a, const Program& b)
{
    // Both table sets, the script, the program's own seed and legacyMorphReference must all match.
    return sameTables (a.tablesA, b.tablesA) && sameTables (a.tablesB, b.tablesB) && sameScript (a.script, b.script)
        && a.seed == b.seed && a.legacyMorphReference == b.legacyMorphReference;
}

inline Waveform shapedWaveform (WaveformShape shape, WaveformMode mode = WaveformMode::freehand)
{
    Waveform waveform;
    setWaveformMode (waveform, (int) mode);
    setWaveformShape (waveform, (int) shape);
    return waveform;
}

inline std::unique_ptr<Program> copyMessageProgram (Processor& processor)
{
    // The lock is held only while copying, so the returned Program is a snapshot that later
    // changes in the processor leave alone.
    const std::lock_guard<std::mutex> lock (ProcessorTestAccess::programLock (processor));
    return std::make_unique<Program> (ProcessorTestAccess::messageProgram (processor));
}

inline std::vector<float> parameterValues (Processor& processor)
{
    std::vector<float> values;

    // Values are normalised and in getParameters() order, so two vectors compare position by
    // position.
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

inline float plainValue (Processor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    // EXPECT rather than ASSERT lets this function still return a float. A missing id fails the
    // test and yields 0.
    EXPECT_NE (parameter, nullptr) << id;
    return parameter == nullptr ? 0.0f : parameter->convertFrom0to1 (parameter->getValue());
}

inline void setPlainValue (Processor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    // On a missing id, ASSERT_NE returns from this void function, so nothing is set.
    ASSERT_NE (parameter, nullptr) << id;
    // The plain value is mapped to 0..1 and sent through setValueNotifyingHost, so listeners such
    // as HostListener see the change.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The seed that makeDistinctivePatch's script sets, and its draft.
constexpr std::uint32_t distinctivePatchSeed = 77;
constexpr const char* distinctivePatchDraft = "the draft";

inline juce::String distinctivePatchScript()
{
    // With distinctivePatchSeed at 77, the text starts with seed(77).
    return "seed(" + juce::String (distinctivePatchSeed) + ")\nlayers = 3\ndef pitch(index):\n    return index\n";
}

// A patch in which every part differs from a new processor's. The junk tests edit its state
// text where it holds output at 0.5, and expect layer5_gain at its default.
inline void makeDistinctivePatch (Processor& processor)
{
    juce::String error;
    // If the script is refused, ASSERT_TRUE leaves the function with the error text, and none of
    // the later edits are made.
    ASSERT_TRUE (processor.applyScript (distinctivePatchScript(), std::nullopt, error)) << error;
    setPlainValue (processor, "layer2_detune", -12.5f);
    setPlainValue (processor, "output", 0.5f);
    processor.setWaveform (0, shapedWaveform (WaveformShape::square, WaveformMode::points));
    processor.setWaveform (1, shapedWaveform (WaveformShape::saw));
    processor.setDraftText (distinctivePatchDraft);
    processor.wrapCode = true;
}

// The state XML apart from the parameter tree: seed, reference, texts, wrap and waveforms.
inline juce::String stateWithoutParameters (Processor& processor)
{
    auto state = ProcessorTestAccess::writeState (processor, true);

    // Dropping the Parameters child makes two states that differ only in parameter values give the
    // same string.
    if (auto* parametersElement = state->getChildByName ("Parameters"))
        state->removeChildElement (parametersElement, true);

    return state->toString();
}

// Everything a failed operation must leave as it was.
struct PatchRecord
{
    juce::String stateXml;              // parameters, seed, reference, both texts, wrap, waves
    std::vector<float> values;          // every parameter's normalised value
    std::unique_ptr<Program> program;
    std::array<Waveform, 2> waveforms;
    // Both counters must come back equal: an operation that fails yet bumps either one counts as a
    // change.
    std::uint64_t stateVersion = 0;
    std::uint64_t programVersion = 0;
};

inline PatchRecord recordPatch (Processor& processor)
{
    PatchRecord record;
    record.stateXml = ProcessorTestAccess::writeState (processor, true)->toString();
    record.values = parameterValues (processor);
    // copyMessageProgram always returns a Program, so expectPatchUnchanged can dereference this
    // pointer.
    record.program = copyMessageProgram (processor);
    record.waveforms = { processor.getWaveform (0), processor.getWaveform (1) };
    record.stateVersion = processor.stateVersion.load();
    record.programVersion = ProcessorTestAccess::programVersion (processor);
    return record;
}

inline void expectPatchUnchanged (const PatchRecord& before, Processor& processor)
{
    EXPECT_EQ (ProcessorTestAccess::writeState (processor, true)->toString(), before.stateXml);
    EXPECT_EQ (parameterValues (processor), before.values);
    EXPECT_TRUE (sameProgram (*copyMessageProgram (processor), *before.program));
    EXPECT_TRUE (sameWaveform (processor.getWaveform (0), before.waveforms[0]));
    EXPECT_TRUE (sameWaveform (processor.getWaveform (1), before.waveforms[1]));
    // These checks catch an operation that restores every value but still advances a version.
    EXPECT_EQ (processor.stateVersion.load(), before.stateVersion);
    EXPECT_EQ (ProcessorTestAccess::programVersion (processor), before.programVersion);
}

// A refusal's message: exactly the expected text, or, where the compiler's own detail follows,
// starting with it.
inline void expectRefusalMessage (const juce::String& error, const juce::String& expected, bool exact)
{
    if (exact)
    {
        EXPECT_EQ (error, expected);
    }
    else
    {
        // The failure output shows the whole error, including any compiler detail after the
        // expected prefix.
        EXPECT_TRUE (error.startsWith (expected)) << error;
    }
}

// Counts what the host would see of parameter changes.
class HostListener : public juce::AudioProcessorListener
{
public:
    explicit HostListener (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        // The listener registers when built and unregisters when destroyed, so it must not outlive
        // the processor it watches.
        processor.addListener (this);
    }

    ~HostListener() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Every notification is kept in arrival order, repeats included, so tests can count
        // duplicate announcements.
        changes.push_back ({ index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        gestureBegins.push_back (index);
    }

    // Only the number of gesture ends is kept; their indices are dropped.
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

    std::vector<float> changesOf (int index) const
    {
        // Returns one index's values in the order they were announced, for example {0.5, 0.5}
        // after two identical notifications.
        std::vector<float> values;

        for (auto& change : changes)
            if (change.first == index)
                values.push_back (change.second);

        return values;
    }

    std::vector<std::pair<int, float>> changes;
    std::vector<int> gestureBegins;
    int gestureEnds = 0;

private:
    juce::AudioProcessor& processor;
};

inline int parameterIndexOf (Processor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    // An unknown id gives -1 without failing the test, unlike plainValue and setPlainValue.
    return parameter == nullptr ? -1 : parameter->getParameterIndex();
}

} // namespace partiva::test
