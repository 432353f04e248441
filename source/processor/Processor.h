#pragma once

#include "FiniteParameterTree.h"
#include "common/ParameterSnapshot.h"
#include "common/Program.h"
#include "common/SpectrumSnapshot.h"
#include "engine/VoiceEngine.h"
#include "engine/Waveform.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace partiva
{

struct FactoryPreset;

// The instrument as JUCE's wrappers see it. Members are declared in construction order.
class Processor : public juce::AudioProcessor
{
public:
    Processor();
    ~Processor() override;

    //============================================================================== what the editor uses
    // Message thread unless a line says otherwise. "The patch" is the playing program, the
    // waveforms and the script texts: each change of it moves stateVersion by one, and the audio
    // thread takes the new program over at its next block. A failure changes nothing. A change of
    // what the host state saves beside the parameters is told to the host once; typing (the draft
    // text) once until the host next takes or gives the state.

    // Any thread; reads the layer count parameters.
    int effectiveLayerCount() const noexcept;
    // Sets which snapshots the blocks write; those written so far are never shown.
    void setSpectrumMode (bool anyViewShown, bool spectrumShown) noexcept;
    // Empties the snapshot queue; target becomes the newest snapshot, or an empty one after a new
    // epoch. True when target changed.
    bool pullSpectrumSnapshot (SpectrumSnapshot& target) noexcept;
    // Changes nothing; the layer overview's values for the newest voice.
    ParameterSnapshot previewLayerValues (const SpectrumSnapshot& newest);
    // Any thread; whether a formula gave a non-finite value since the last call, and clears that.
    bool takeInvalidValueFlag() noexcept;

    // Compiles, checks and plays the text: the patch's script, seed and applied text, and the
    // parameters that formulas drive.
    bool applyScript (const juce::String& text, std::optional<std::uint32_t> seed, juce::String& error);
    // applyScript of the applied text again, with this seed.
    bool reseed (std::uint32_t seed, juce::String& error);
    // Leaves the patch without a script; the parameters keep their values.
    void detachScript();
    // Keeps the editor's script text (saved in the host state); no version change. False for a
    // text longer than a script file may be (maxScriptTextBytes): the draft then stays the last
    // text kept, and the host state goes on saving that one.
    bool setDraftText (const juce::String& text);
    // Keeps the editor's wrap setting (saved in the host state); no version change.
    void setWrapCode (bool wrap);
    // Changes nothing.
    juce::String getDraftText() const;
    // Changes nothing; the draft text and, read with it, how many drafts presets and states have
    // brought so far. A draft they brought is new to the editor even when it holds an older text.
    juce::String getDraftText (std::uint64_t& draftsBrought) const;
    // Changes nothing; the seed rand uses.
    std::uint32_t getSeed() const;
    // Changes nothing; whether the applied script sets a seed or defines any function.
    bool isScriptActive() const;
    // Changes nothing; whether a formula overrides the parameters of this ParameterIndex.
    bool isFormulaDriven (int parameterIndex) const;
    // Changes nothing; whether the applied script begins with seed(integer).
    bool scriptSetsSeed() const;
    // Changes nothing; slot 0 is A, 1 is B.
    Waveform getWaveform (int slot) const;
    // Replaces one of the patch's waveforms and its tables.
    void setWaveform (int slot, const Waveform& waveform);

    // Replaces the patch and every parameter from a preset file or a script file.
    bool loadPresetFile (const juce::File& file, juce::String& error);
    // Changes nothing; writes the patch and the parameters to a preset file.
    bool savePresetFile (const juce::File& file, juce::String& error);
    // Replaces the patch and every parameter from entry index of factoryPresets().
    bool loadFactoryPreset (int index, juce::String& error);

    //============================================================================== juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //============================================================================== members the editor reaches
    juce::AudioProcessorValueTreeState parameters;   // the sliders attach here; changes need no lock
    juce::MidiKeyboardState keyboardState;           // shared with the on-screen keyboard

private:
    FiniteParameterTree finiteParameterTree { parameters }; // mends what is written into the tree
    mutable std::mutex programLock; // guards waveforms, draftText, appliedText, messageProgram
    std::array<Waveform, 2> waveforms {};
    juce::String draftText;
    juce::String appliedText;
    std::uint64_t draftLoads = 0; // under programLock: the drafts presets and states brought
    std::unique_ptr<Program> messageProgram;
    std::unique_ptr<Program> audioProgram;
    std::atomic<std::uint64_t> programVersion { 0 };

public:
    std::atomic<std::uint64_t> stateVersion { 0 }; // any thread; the editor refreshes when this moves

private:
    std::uint64_t audioProgramVersion = 0; // audio thread only
    std::atomic<bool> invalidValue { false };

public:
    // Any thread: the editor reads the wrap setting of its script view while a host's thread may
    // restore a state. Written under programLock, so that a state written holds it with the rest.
    std::atomic<bool> wrapCode { false };

private:
    // The host heard of a draft text change since it last took or gave the state: typing tells it
    // once, not with every key.
    std::atomic<bool> draftChangeTold { false };
    std::atomic<float>* layerCountValue = nullptr;
    std::atomic<float>* morphValue = nullptr;
    std::atomic<float>* outputValue = nullptr;
    std::atomic<float>* legacyLayersValue = nullptr;
    std::array<std::array<std::atomic<float>*, layerKindCount>, maxLayers> layerValues {};

    VoiceEngine engine;

    static constexpr int spectrumSlotCount = 33;
    juce::AbstractFifo spectrumFifo { spectrumSlotCount };
    std::array<SpectrumSnapshot, spectrumSlotCount> spectrumSnapshots {};
    std::atomic<int> spectrumMode { 0 };
    std::atomic<std::uint64_t> snapshotEpoch { 0 };

    //============================================================================== the processor's own steps
    void bumpVersions() noexcept; // with programLock held, after every change of the patch

    // The one road by which a change reaches the patch. store runs under programLock and returns
    // whether it changed what the state saves besides the parameters; both versions move before
    // the lock is released, so that the audio thread takes a program with its own version, and
    // the host hears of a saved change once the lock is released.
    template <typename Store>
    void publishPatchChange (Store&& store)
    {
        bool changed = false;

        {
            const std::lock_guard<std::mutex> lock (programLock);
            changed = store();
            bumpVersions();
        }

        if (changed)
            tellHostOfStateChange();
    }

    // Tells the host that what the state saves changed beside the parameters (which tell it
    // themselves), so that it marks its session modified. Message thread, never under programLock.
    void tellHostOfStateChange();
    // With programLock held: whether storing these would change what the state saves besides the
    // parameters and the wrap setting.
    bool patchDiffers (const Program& program, const std::array<Waveform, 2>& newWaveforms,
                       const juce::String& applied, const juce::String& draft) const;

    // The parameters' values as the engine plays them (audio thread, and the preview).
    void makeParameterSnapshot (ParameterSnapshot& out) const noexcept;
    ParameterSnapshot makeParameterSnapshot() const noexcept;

    void dispatchMidiEvent (const juce::MidiMessage& message) noexcept;
    void pushSpectrumSnapshot (int layerCount) noexcept;
    void writeSpectrumSnapshot (int slotIndex, int layerCount, bool spectrum) noexcept;

    // Sets each parameter that a formula drives to its value at time 0 and pitch 60.
    void pushFormulaValues (const CompiledScript& script, std::uint32_t seed, int layerCount);

    // The patch state as one element, and back: the host state or a preset file's content.
    std::unique_ptr<juce::XmlElement> writeState (bool includeEditorState) const;
    bool readState (const juce::XmlElement& element, bool asPreset, juce::String& error);

    // Every parameter to its default, then the preset's waveforms, script and texts.
    bool applyPreset (const FactoryPreset& preset, juce::String& error);

    friend struct ProcessorTestAccess; // tests observe the audio side and call the steps above

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace partiva
