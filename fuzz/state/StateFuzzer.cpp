// Feeds arbitrary bytes to the patch-state readers: the host state (setStateInformation), preset
// files and script files (loadPresetFile through a temporary file). The first byte chooses the
// road, the rest is the data. Whatever the input, the processor must survive it and still be
// able to read back the state it writes.
//
// With PARTIVA_STATE_FUZZ_SEEDS set to a folder, the program writes seed inputs made from real
// patches into it and exits.

#include "processor/FactoryPresets.h"
#include "processor/Processor.h"
#include "../../tests/processor/ProcessorTestAccess.h"   // writes and reads the state element itself

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{

enum Road : std::uint8_t
{
    hostState = 0,
    presetFile = 1,
    scriptFile = 2,
    roadCount = 3
};

partiva::Processor& fuzzedProcessor()
{
    // One instance for the whole run: building one takes longer than reading most inputs.
    static auto* processor = new partiva::Processor();
    return *processor;
}

juce::File temporaryFile (const char* extension)
{
    // A name of this run's own, so that parallel fuzzing jobs do not share files.
    static const auto runName = "partiva-state-fuzz-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (runName + extension);
}

void writeSeed (const juce::File& folder, const juce::String& name, Road road, const void* data, size_t size)
{
    juce::MemoryOutputStream out;
    out.writeByte ((char) road);
    out.write (data, size);
    folder.getChildFile (name).replaceWithData (out.getData(), out.getDataSize());
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    const auto& presets = partiva::factoryPresets();

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& script = presets[i].scriptText;
        writeSeed (folder, "script-" + juce::String ((int) i), scriptFile, script.data(), script.size());

        partiva::Processor processor;
        juce::String error;
        processor.loadFactoryPreset ((int) i, error);

        partiva::Waveform points;
        partiva::setWaveformMode (points, (int) partiva::WaveformMode::points);
        partiva::setWaveformShape (points, (int) partiva::WaveformShape::square);
        processor.setWaveform (1, points);
        processor.setDraftText ("draft of " + juce::String (presets[i].name));

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        writeSeed (folder, "host-" + juce::String ((int) i), hostState, state.getData(), state.getSize());

        const auto text = partiva::ProcessorTestAccess::writeState (processor, false)->toString();
        writeSeed (folder, "preset-" + juce::String ((int) i), presetFile, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // An old patch: version 1 with a layer attribute on its waves and a smoothed wave.
    const juce::String version1 ("<PartivaState version=\"1\" seed=\"-1\"><Parameters><PARAM id=\"morph\" value=\"0.4\"/>"
                                 "<PARAM id=\"layers\" value=\"3\"/></Parameters><Applied>layers = 2</Applied>"
                                 "<Wave slot=\"0\" layer=\"0\" smooth=\"1\" data=\"1028.\"/></PartivaState>");
    writeSeed (folder, "preset-version1", presetFile, version1.toRawUTF8(), version1.getNumBytesAsUTF8());
}

// A state the processor wrote must read back, unless a text holds a carriage return: the XML
// reader turns those into line feeds, which may change what a script means.
void expectOwnStateReadsBack (partiva::Processor& processor)
{
    const auto state = partiva::ProcessorTestAccess::writeState (processor, true);

    if (state->getChildElementAllSubText ("Applied", {}).containsChar ('\r')
        || state->getChildElementAllSubText ("Draft", {}).containsChar ('\r'))
        return;

    const auto text = state->toString();
    const auto reparsed = juce::parseXML (text);
    juce::String error;

    if (reparsed == nullptr || ! partiva::ProcessorTestAccess::readState (processor, *reparsed, false, error))
    {
        fprintf (stderr, "own state refused: %s\n%s\n", error.toRawUTF8(), text.toRawUTF8());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // JUCE stays up until the process ends; shutting it down among the static destructors
    // would free its shutdown list twice.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);

    if (const char* seeds = std::getenv ("PARTIVA_STATE_FUZZ_SEEDS"))
    {
        writeSeeds (juce::File (juce::String::fromUTF8 (seeds)));
        std::_Exit (0);
    }

    fuzzedProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& processor = fuzzedProcessor();
    const auto versionBefore = processor.stateVersion.load();
    const auto road = (Road) (data[0] % roadCount);
    const auto* body = data + 1;
    const auto bodySize = size - 1;

    if (road == hostState)
    {
        processor.setStateInformation (body, (int) bodySize);
    }
    else
    {
        const auto file = temporaryFile (road == presetFile ? ".partiva-preset" : ".partiva-py");
        file.replaceWithData (body, bodySize);
        juce::String error;
        processor.loadPresetFile (file, error);
        file.deleteFile();
    }

    // Only an input that was taken can have stored something that does not read back.
    if (processor.stateVersion.load() != versionBefore)
        expectOwnStateReadsBack (processor);

    return 0;
}
