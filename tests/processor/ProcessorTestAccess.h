#pragma once

#include "processor/Processor.h"

#include "common/FactoryPreset.h"

namespace partiva
{

// The processor's private side, for tests that check the hand-over between the threads,
// the audio-side program and the snapshot FIFO.
struct ProcessorTestAccess
{
    static std::mutex& programLock (Processor& processor) { return processor.programLock; }

    // Call with programLock held.
    static Program& messageProgram (Processor& processor) { return *processor.messageProgram; }
    static std::array<Waveform, 2>& waveforms (Processor& processor) { return processor.waveforms; }

    // Audio thread only.
    static const Program& audioProgram (const Processor& processor) { return *processor.audioProgram; }
    static std::uint64_t audioProgramVersion (const Processor& processor) { return processor.audioProgramVersion; }
    static const VoiceEngine& engine (const Processor& processor) { return processor.engine; }

    static std::uint64_t programVersion (const Processor& processor) { return processor.programVersion.load(); }
    static std::uint64_t snapshotEpoch (const Processor& processor) { return processor.snapshotEpoch.load(); }
    static int spectrumMode (const Processor& processor) { return processor.spectrumMode.load(); }
    static int readySnapshots (const Processor& processor) { return processor.spectrumFifo.getNumReady(); }
    static void raiseInvalidValue (Processor& processor) { processor.invalidValue = true; }

    // The processor's own steps.
    static ParameterSnapshot makeParameterSnapshot (const Processor& processor) { return processor.makeParameterSnapshot(); }
    static void makeParameterSnapshot (const Processor& processor, ParameterSnapshot& out) { processor.makeParameterSnapshot (out); }
    static std::unique_ptr<juce::XmlElement> writeState (const Processor& processor, bool includeEditorState) { return processor.writeState (includeEditorState); }

    static bool readState (Processor& processor, const juce::XmlElement& element, bool asPreset, juce::String& error)
    {
        return processor.readState (element, asPreset, error);
    }

    static bool applyPreset (Processor& processor, const FactoryPreset& preset, juce::String& error)
    {
        return processor.applyPreset (preset, error);
    }

    // Stands in for the audio thread's producer: queues a snapshot as a block would.
    static bool produceSnapshot (Processor& processor, const SpectrumSnapshot& snapshot)
    {
        const auto scope = processor.spectrumFifo.write (1);
        const int slot = scope.blockSize1 > 0 ? scope.startIndex1 : (scope.blockSize2 > 0 ? scope.startIndex2 : -1);

        if (slot < 0)
            return false;

        processor.spectrumSnapshots[(size_t) slot] = snapshot;
        return true;
    }

    // Changes the message-side program as the message-thread operations do: under the lock,
    // followed by one bump of both versions.
    template <typename Change>
    static void changeProgram (Processor& processor, Change&& change)
    {
        const std::lock_guard<std::mutex> lock (processor.programLock);
        change (*processor.messageProgram);
        processor.bumpVersions();
    }

    // The note of the engine's newest sounding voice, -1 when none sounds.
    static int newestNote (const Processor& processor)
    {
        SpectrumSnapshot snapshot;
        processor.engine.snapshotNewestVoice (snapshot, 1, false);
        return snapshot.note;
    }
};

} // namespace partiva
