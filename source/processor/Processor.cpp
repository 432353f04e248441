#include "Processor.h"

#include "FactoryPresets.h"
#include "ParameterLayout.h"
#include "StateWaveCodec.h"
#include "StateXml.h"
#include "engine/PartialTableBuilder.h"

#include <algorithm>
#include <cmath>

namespace partiva
{

namespace
{
constexpr double fallbackSampleRate = 44100.0;
// The factory preset a new instance starts with, and the name of the single program.
constexpr const char* defaultPresetName = "Default";

// A host that reports no usable rate must not leave the engine dividing by zero.
double usableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
}

// Channel messages carry fixed lengths; a truncated one would be read past its bytes.
bool isCompleteChannelMessage (const juce::uint8* data, int size) noexcept
{
    return data[0] >= 0x80 && size >= juce::MidiMessage::getMessageLengthFromFirstByte (data[0]);
}
} // namespace

Processor::Processor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, parametersType, createParameterLayout()),
      messageProgram (std::make_unique<Program>()),
      audioProgram (std::make_unique<Program>())
{
    layerCountValue = parameters.getRawParameterValue ("layer_count");
    morphValue = parameters.getRawParameterValue ("morph");
    outputValue = parameters.getRawParameterValue ("output");
    legacyLayersValue = parameters.getRawParameterValue ("layers");

    for (int layer = 0; layer < maxLayers; ++layer)
        for (int slot = 0; slot < layerKindCount; ++slot)
            layerValues[(size_t) layer][(size_t) slot] = parameters.getRawParameterValue (parameterId (layerKindAt (slot), layer));

    const auto& presets = factoryPresets();
    const auto defaultPreset = std::find_if (presets.begin(), presets.end(),
                                             [] (const FactoryPreset& preset) { return preset.name == defaultPresetName; });
    bool presetApplied = false;

    if (defaultPreset != presets.end())
    {
        juce::String error;
        presetApplied = applyPreset (*defaultPreset, error);
    }

    // No other thread can reach the processor before its constructor returns, so the fallback
    // and the first hand-over need no lock.
    if (! presetApplied)
    {
        waveforms = defaultWaveforms();
        buildProgramTables (*messageProgram, waveforms);
    }

    *audioProgram = *messageProgram;
    audioProgramVersion = programVersion.load();
}

Processor::~Processor() = default;

//==============================================================================
const juce::String Processor::getName() const { return "Partiva"; }

void Processor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (usableSampleRate (sampleRate));
    ++snapshotEpoch;
    keyboardState.reset();
}

void Processor::releaseResources() {}

double Processor::getTailLengthSeconds() const { return 20.0; }
bool Processor::acceptsMidi() const { return true; }
bool Processor::producesMidi() const { return false; }

void Processor::reset()
{
    engine.prepare (usableSampleRate (getSampleRate()));
    ++snapshotEpoch;
    keyboardState.reset();
}

int Processor::getNumPrograms() { return 1; }
int Processor::getCurrentProgram() { return 0; }
void Processor::setCurrentProgram (int) {}
// Hosts list the single program by name and refuse one without.
const juce::String Processor::getProgramName (int index) { return index == 0 ? defaultPresetName : juce::String(); }
void Processor::changeProgramName (int, const juce::String&) {}

void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    // Cleared before the state is written: a draft change made meanwhile is told again.
    draftChangeTold = false;

    if (const auto state = writeState (true))
        copyStateXmlToBinary (*state, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // getXmlFromBinary behind a guard: JUCE's parser would overflow the stack on hostile nesting.
    if (const auto state = stateXmlFromBinary (data, sizeInBytes))
    {
        juce::String ignoredError; // a host cannot show it; a faulty state is simply not taken

        if (readState (*state, false, ignoredError))
            draftChangeTold = false;
    }
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainInputChannelSet().size() != 0)
        return false;

    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
void Processor::bumpVersions() noexcept
{
    ++programVersion;
    ++stateVersion;
}

void Processor::tellHostOfStateChange()
{
    // JUCE's VST3 wrapper turns this into the host's setDirty.
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

bool Processor::patchDiffers (const Program& program, const std::array<Waveform, 2>& newWaveforms,
                              const juce::String& applied, const juce::String& draft) const
{
    return program.seed != messageProgram->seed || program.legacyMorphReference != messageProgram->legacyMorphReference
        || applied != appliedText || draft != draftText || ! writeSameWave (newWaveforms[0], waveforms[0])
        || ! writeSameWave (newWaveforms[1], waveforms[1]);
}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;

    const int sampleCount = buffer.getNumSamples();

    if (buffer.getNumChannels() == 0 || sampleCount <= 0)
        return;

    // Take over a newer program without ever waiting: a busy lock leaves it to a later block.
    if (programVersion.load() != audioProgramVersion)
    {
        std::unique_lock<std::mutex> lock (programLock, std::try_to_lock);

        if (lock.owns_lock())
        {
            *audioProgram = *messageProgram;
            audioProgramVersion = programVersion.load();
        }
    }

    // JUCE's keyboard state builds a MidiMessage per event, which allocates only for events of
    // more than 8 bytes (long system exclusive), and adds the on-screen keyboard's notes with
    // MidiBuffer::addEvent, which allocates only when the host's buffer has no room left.
    keyboardState.processNextMidiBuffer (midiMessages, 0, sampleCount, true);

    ParameterSnapshot snapshot;
    makeParameterSnapshot (snapshot);

    float* const left = buffer.getWritePointer (0);
    float* const right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : nullptr;

    const auto renderUpTo = [&] (int& rendered, int end)
    {
        engine.render (*audioProgram, snapshot, left + rendered, right != nullptr ? right + rendered : nullptr, end - rendered);
        rendered = end;
    };

    int rendered = 0;

    for (const auto event : midiMessages)
    {
        if (event.numBytes <= 0 || event.data[0] >= 0xf0 || event.samplePosition >= sampleCount)
            continue;

        const int position = std::max (rendered, event.samplePosition);

        if (position > rendered)
            renderUpTo (rendered, position);

        if (isCompleteChannelMessage (event.data, event.numBytes))
        {
            const int length = juce::MidiMessage::getMessageLengthFromFirstByte (event.data[0]);
            dispatchMidiEvent (juce::MidiMessage (event.data, length, static_cast<double> (event.samplePosition)));
        }
    }

    if (rendered < sampleCount)
        renderUpTo (rendered, sampleCount);

    pushSpectrumSnapshot (snapshot.layerCount);

    midiMessages.clear();

    if (engine.takeInvalidValueFlag())
        invalidValue = true;
}

void Processor::dispatchMidiEvent (const juce::MidiMessage& message) noexcept
{
    const int channel = message.getChannel() - 1;

    if (channel < 0)
        return;

    if (message.isNoteOn (false))
        engine.noteOn (channel, message.getNoteNumber(), static_cast<float> (message.getVelocity()) / 127.0f);
    else if (message.isNoteOff (true))
        engine.noteOff (channel, message.getNoteNumber());
    else if (message.isSustainPedalOn() || message.isSustainPedalOff())
        engine.setSustainPedal (channel, message.isSustainPedalOn());
    else if (message.isPitchWheel())
        engine.setPitchWheel (channel, message.getPitchWheelValue());
    else if (message.isAllNotesOff() || message.isAllSoundOff())
        engine.allNotesOff (channel, message.isAllSoundOff());
}

} // namespace partiva

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new partiva::Processor();
}
