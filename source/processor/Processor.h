#pragma once

#include "../common/FactoryPreset.h"
#include "FactoryPresets.h"
#include "ParameterLayout.h"
#include "ScriptCheck.h"
#include "StateWaveCodec.h"
#include "../common/ParameterSnapshot.h"
#include "../common/Program.h"
#include "../common/SpectrumSnapshot.h"
#include "../engine/VoiceEngine.h"
#include "../engine/Waveform.h"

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

// The instrument as JUCE's wrappers see it. Members are declared in construction order.
class Processor : public juce::AudioProcessor
{
public:
    Processor();
    ~Processor() override;

    //==============================================================================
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

    //============================================================================== parameters
    int effectiveLayerCount() const noexcept;
    void makeParameterSnapshot (ParameterSnapshot& out) const noexcept;
    ParameterSnapshot makeParameterSnapshot() const noexcept;

    //============================================================================== program hand-over
    void bumpVersions() noexcept; // call with programLock held

    //============================================================================== spectrum exchange
    void setSpectrumMode (bool anyViewShown, bool spectrumShown) noexcept;
    bool pullSpectrumSnapshot (SpectrumSnapshot& target) noexcept;
    ParameterSnapshot previewLayerValues (const SpectrumSnapshot& newest);
    bool takeInvalidValueFlag() noexcept;

    //============================================================================== script operations
    bool applyScript (const juce::String& text, std::optional<std::uint32_t> seed, juce::String& error);
    bool reseed (std::uint32_t seed, juce::String& error);
    void detachScript();
    void setDraftText (const juce::String& text);
    juce::String getDraftText() const;
    std::uint32_t getSeed() const;
    bool isScriptActive() const;
    bool isFormulaDriven (int parameterIndex) const;
    bool scriptSetsSeed() const;
    Waveform getWaveform (int slot) const;
    void setWaveform (int slot, const Waveform& waveform);
    void pushFormulaValues (const CompiledScript& script, std::uint32_t seed, int layerCount);

    //============================================================================== patch state
    std::unique_ptr<juce::XmlElement> writeState (bool includeEditorState) const;
    bool readState (const juce::XmlElement& element, bool asPreset, juce::String& error);
    bool loadPresetFile (const juce::File& file, juce::String& error);
    bool savePresetFile (const juce::File& file, juce::String& error);

    //============================================================================== factory presets
    bool applyPreset (const FactoryPreset& preset, juce::String& error);
    bool loadFactoryPreset (int index, juce::String& error);

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;

private:
    mutable std::mutex programLock; // guards waveforms, draftText, appliedText, messageProgram
    std::array<Waveform, 2> waveforms {};
    juce::String draftText;
    juce::String appliedText;
    std::unique_ptr<Program> messageProgram;
    std::unique_ptr<Program> audioProgram;
    std::atomic<std::uint64_t> programVersion { 0 };

public:
    std::atomic<std::uint64_t> stateVersion { 0 }; // the editor refreshes when this moves

private:
    std::uint64_t audioProgramVersion = 0; // audio thread only
    std::atomic<bool> invalidValue { false };

public:
    bool wrapCode = false; // message thread only

private:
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

    void dispatchMidiEvent (const juce::MidiMessage& message) noexcept;
    void pushSpectrumSnapshot (int layerCount) noexcept;
    void writeSpectrumSnapshot (int slotIndex, int layerCount, bool spectrum) noexcept;

    friend struct ProcessorTestAccess; // tests observe the audio side and the versions

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace partiva
