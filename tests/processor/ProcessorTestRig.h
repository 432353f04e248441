#pragma once

#include "ProcessorTestAccess.h"
#include "common/ScriptInputSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace partiva::test
{

constexpr double rigSampleRate = 44100.0;
constexpr int rigBlockSize = 256;

// One MIDI event at an absolute sample position of a run (block = position / block size).
struct MidiEvent
{
    int position;
    std::vector<std::uint8_t> bytes;
};

// What the engine is expected to be told, at an absolute sample position. A split only
// renders up to its position and calls nothing.
struct EngineCall
{
    enum Kind { split, noteOn, noteOff, pedal, wheel, allNotesOff };

    Kind kind;
    int position;
    int channel = 0;
    int value = 0;      // note, pedal down (0/1), wheel value, allSoundOff (0/1)
    int velocity = 0;   // the note-on's velocity byte
};

inline juce::MidiBuffer makeMidiBuffer (const std::vector<MidiEvent>& events, int block, int blockSize)
{
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    for (const auto& event : events)
        if (event.position / blockSize == block)
            midi.addEvent (event.bytes.data(), (int) event.bytes.size(), event.position % blockSize);

    return midi;
}

struct Recording
{
    std::vector<float> left, right;
};

// A processor prepared at the rig's rate, and a record of everything it rendered.
class ProcessorRig
{
public:
    explicit ProcessorRig (int channelCount = 2, int blockSize = rigBlockSize)
        : channels (channelCount), block (blockSize), buffer (channelCount, blockSize)
    {
        processor->prepareToPlay (rigSampleRate, blockSize);
    }

    // Plays the blocks from firstBlock to firstBlock + count - 1 of a run of events.
    void play (const std::vector<MidiEvent>& events, int firstBlock, int count)
    {
        for (int b = firstBlock; b < firstBlock + count; ++b)
        {
            auto midi = makeMidiBuffer (events, b, block);
            playBlock (midi);
            EXPECT_TRUE (midi.isEmpty()) << "block " << b << " left MIDI in the buffer";
        }
    }

    void playBlock (juce::MidiBuffer& midi)
    {
        // Stale content shows whether the engine's output really overwrites the block.
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, block);

        processor->processBlock (buffer, midi);

        for (int i = 0; i < block; ++i)
        {
            recording.left.push_back (buffer.getSample (0, i));
            if (channels > 1)
                recording.right.push_back (buffer.getSample (1, i));
        }
    }

    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
    const int channels;
    const int block;
    juce::AudioBuffer<float> buffer;
    Recording recording;
};

// A bare engine driven by hand with the calls the processor is expected to make.
class ReferenceEngine
{
public:
    ReferenceEngine (const Program& programToPlay, const ParameterSnapshot& blockSnapshot, int channelCount,
                     int blockSize = rigBlockSize)
        : program (std::make_unique<Program> (programToPlay)),
          snapshot (blockSnapshot), channels (channelCount), block (blockSize)
    {
        engine->prepare (rigSampleRate);
    }

    void play (const std::vector<EngineCall>& calls, int firstBlock, int count)
    {
        for (int b = firstBlock; b < firstBlock + count; ++b)
        {
            std::vector<float> left ((size_t) block), right ((size_t) block);
            int rendered = 0;

            const auto renderTo = [&] (int end)
            {
                if (end <= rendered)
                    return;
                engine->render (*program, snapshot, left.data() + rendered,
                                channels > 1 ? right.data() + rendered : nullptr, end - rendered);
                rendered = end;
            };

            for (const auto& call : calls)
            {
                if (call.position / block != b)
                    continue;

                renderTo (call.position % block);
                apply (call);
            }

            renderTo (block);
            recording.left.insert (recording.left.end(), left.begin(), left.end());
            if (channels > 1)
                recording.right.insert (recording.right.end(), right.begin(), right.end());
        }
    }

    void apply (const EngineCall& call)
    {
        switch (call.kind)
        {
            case EngineCall::split: break;
            case EngineCall::noteOn: engine->noteOn (call.channel, call.value, (float) call.velocity / 127.0f); break;
            case EngineCall::noteOff: engine->noteOff (call.channel, call.value); break;
            case EngineCall::pedal: engine->setSustainPedal (call.channel, call.value != 0); break;
            case EngineCall::wheel: engine->setPitchWheel (call.channel, call.value); break;
            case EngineCall::allNotesOff: engine->allNotesOff (call.channel, call.value != 0); break;
        }
    }

    std::unique_ptr<VoiceEngine> engine = std::make_unique<VoiceEngine>();
    std::unique_ptr<Program> program;
    ParameterSnapshot snapshot;
    const int channels;
    const int block;
    Recording recording;
};

// Bit-for-bit equality of two runs, reporting the first sample that differs.
inline void expectIdentical (const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;

    for (size_t i = 0; i < actual.size(); ++i)
    {
        std::uint32_t a, e;
        std::memcpy (&a, &actual[i], sizeof a);
        std::memcpy (&e, &expected[i], sizeof e);

        if (a != e)
        {
            ADD_FAILURE() << what << " differs first at sample " << i << ": " << actual[i] << " instead of " << expected[i];
            return;
        }
    }
}

inline void expectIdentical (const Recording& actual, const Recording& expected)
{
    expectIdentical (actual.left, expected.left, "left channel");
    expectIdentical (actual.right, expected.right, "right channel");
}

inline float peakOf (const std::vector<float>& samples, size_t begin = 0, size_t end = SIZE_MAX)
{
    float peak = 0.0f;
    for (size_t i = begin; i < std::min (end, samples.size()); ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

// Hand-built bytecode, so tests of the hand-over and the preview need no compiler.
class ScriptBuilder
{
public:
    // function index returns the constant.
    ScriptBuilder& constant (int index, double value)
    {
        return define (index, { { OpCode::pushConstant, 0, value }, { OpCode::returnValue, 0, 0.0 } });
    }

    // function index returns an input.
    ScriptBuilder& input (int index, InputSlot slot)
    {
        return define (index, { { OpCode::loadSlot, slot, 0.0 }, { OpCode::returnValue, 0, 0.0 } });
    }

    ScriptBuilder& seed (std::uint32_t value)
    {
        script.seed = value;
        script.hasSeed = true;
        return *this;
    }

    CompiledScript build() const { return script; }

private:
    ScriptBuilder& define (int index, std::initializer_list<Instruction> code)
    {
        auto& range = script.functions[(size_t) index];
        range.begin = next;
        for (const auto& instruction : code)
            script.instructions[(size_t) next++] = instruction;
        range.end = next;
        return *this;
    }

    CompiledScript script {};
    std::int32_t next = 0;
};

} // namespace partiva::test
