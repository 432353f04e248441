// Feeds arbitrary bytes to the patch-state readers: the host state (setStateInformation), preset
// files and script files (loadPresetFile through a temporary file). The first byte chooses the
// road, the rest is the data; two roads first expand it, repeating a piece of it many times, so
// that short inputs can stand for states of thousands of entries or attributes. Whatever the
// input, the processor must survive it, and whatever it took, its own next host state and
// preset file must give another processor the same patch.
//
// With PARTIVA_STATE_FUZZ_SEEDS set to a folder, the program writes seed inputs made from real
// patches into it and exits.

#include "processor/FactoryPresets.h"
#include "processor/Processor.h"
#include "processor/StateXml.h"
#include "../../tests/processor/OwnStateReadBack.h"   // what a processor's own output must restore
#include "../../tests/processor/StateTextHelpers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{

enum Road : std::uint8_t
{
    hostState = 0,
    presetFile = 1,
    scriptFile = 2,
    repeatedHostState = 3,
    repeatedPresetFile = 4,
    roadCount = 5
};

// One instance each for the whole run: building one takes longer than reading most inputs. The
// restorers read the fuzzed processor's own output; each read replaces all that is compared.
partiva::Processor& fuzzedProcessor()
{
    static auto* processor = new partiva::Processor();
    return *processor;
}

partiva::Processor& hostRestorer()
{
    static auto* processor = new partiva::Processor();
    return *processor;
}

partiva::Processor& presetRestorer()
{
    static auto* processor = new partiva::Processor();
    return *processor;
}

// The body of a repeating road: a 16-bit count (low byte first), then head, piece and tail apart
// by zero bytes; it stands for head, count copies of piece, tail. The copies stop at a size a
// little above what a preset file may have.
constexpr size_t maxExpandedBytes = 1100 * 1024;

std::string expandRepeats (const std::uint8_t* data, size_t size)
{
    if (size < 2)
        return {};

    const auto count = (size_t) data[0] | ((size_t) data[1] << 8);
    const std::string rest (reinterpret_cast<const char*> (data + 2), size - 2);
    const auto first = rest.find ('\0');
    const auto second = first == std::string::npos ? std::string::npos : rest.find ('\0', first + 1);

    const auto head = rest.substr (0, first);
    const auto piece = first == std::string::npos ? std::string() : rest.substr (first + 1, second - first - 1);
    const auto tail = second == std::string::npos ? std::string() : rest.substr (second + 1);

    std::string text = head;

    for (size_t i = 0; i < count && ! piece.empty() && text.size() + piece.size() + tail.size() <= maxExpandedBytes; ++i)
        text += piece;

    return text + tail;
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

// A repeating road's seed: the state text cut after anchor, with opening, count copies of piece
// and closing put in there.
void writeRepeatSeed (const juce::File& folder, const juce::String& name, Road road, const juce::String& state,
                      const char* anchor, const char* opening, const char* piece, int count, const char* closing)
{
    const auto cut = state.indexOf (anchor) + (int) std::strlen (anchor);
    juce::MemoryOutputStream out;
    out.writeByte ((char) (count & 0xff));
    out.writeByte ((char) (count >> 8));
    out << state.substring (0, cut) << opening;
    out.writeByte (0);
    out << piece;
    out.writeByte (0);
    out << closing << state.substring (cut);
    writeSeed (folder, name, road, out.getData(), out.getDataSize());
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

    // Junk by the thousand: unknown entries (beside a single known one, so that the state stays
    // within the element limit), attributes, a huge attribute and a huge value.
    partiva::Processor processor;
    juce::String error;
    processor.loadFactoryPreset (2, error);
    const auto element = partiva::ProcessorTestAccess::writeState (processor, true);
    const auto state = element->toString();

    if (auto* parametersElement = element->getChildByName ("Parameters"))
    {
        parametersElement->deleteAllChildElements();
        auto* entry = parametersElement->createNewChildElement ("PARAM");
        entry->setAttribute ("id", "output");
        entry->setAttribute ("value", 0.5);
    }

    writeRepeatSeed (folder, "repeat-entries", repeatedHostState, element->toString(), "<Parameters>", "",
                     "<PARAM id=\"junk\" value=\"1\"/>", 1000, "");
    writeRepeatSeed (folder, "repeat-attributes", repeatedPresetFile, state, "<Parameters", "", " a=\"\"", 64000, "");
    writeRepeatSeed (folder, "repeat-huge-attribute", repeatedHostState, state, "<Parameters", " filler=\"",
                     "xxxxxxxxxxxxxxxxxxxx", 55000, "\"");
    writeRepeatSeed (folder, "repeat-huge-value", repeatedHostState, state, "value=\"0.0", "", "00000000000000000000", 55000, "");
    writeRepeatSeed (folder, "repeat-carriage-returns", repeatedPresetFile, state, "<Applied>", "", "# \r&#13;\r\n", 200, "");

    // An old patch: version 1 with a layer attribute on its waves and a smoothed wave.
    const juce::String version1 ("<PartivaState version=\"1\" seed=\"-1\"><Parameters><PARAM id=\"morph\" value=\"0.4\"/>"
                                 "<PARAM id=\"layers\" value=\"3\"/></Parameters><Applied>layers = 2</Applied>"
                                 "<Wave slot=\"0\" layer=\"0\" smooth=\"1\" data=\"1028.\"/></PartivaState>");
    writeSeed (folder, "preset-version1", presetFile, version1.toRawUTF8(), version1.getNumBytesAsUTF8());
}

[[noreturn]] void fail (const char* what, const juce::String& detail)
{
    std::fprintf (stderr, "%s: %s\n", what, detail.toRawUTF8());
    std::abort();
}

// Whatever the processor took in, its own output must restore the same patch.
void expectOwnOutputReadsBack (partiva::Processor& processor)
{
    const auto hostDifference = partiva::test::hostStateReadBackDifference (processor, hostRestorer());

    if (hostDifference.isNotEmpty())
        fail ("own host state does not read back", hostDifference);

    const auto presetDifference = partiva::test::presetReadBackDifference (processor, temporaryFile ("-own.partiva-preset"),
                                                                          presetRestorer());

    if (presetDifference.isNotEmpty())
        fail ("own preset does not read back", presetDifference);
}

// No element the parser made from an accepted text may have more attributes than allowed.
void expectAttributesWithinTheAllowance (const std::string& text)
{
    juce::String string;

    if (! partiva::textFromOutsideBytes (text.data(), text.size(), string))
        return;

    const auto element = partiva::parseStateXml (string);

    if (element == nullptr)
        return;

    const auto& most = partiva::test::elementWithMostAttributes (*element);

    if (most.getNumAttributes() > partiva::maxStateElementAttributes)
        fail ("an accepted text has an element of too many attributes", most.getTagName());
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
    hostRestorer();
    presetRestorer();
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

    const auto readFile = [&processor] (const char* extension, const void* bytes, size_t count)
    {
        const auto file = temporaryFile (extension);
        file.replaceWithData (bytes, count);
        juce::String error;
        processor.loadPresetFile (file, error);
        file.deleteFile();
    };

    if (road == hostState)
    {
        processor.setStateInformation (body, (int) bodySize);
    }
    else if (road == presetFile || road == scriptFile)
    {
        readFile (road == presetFile ? ".partiva-preset" : ".partiva-py", body, bodySize);

        if (road == presetFile)
            expectAttributesWithinTheAllowance (std::string (reinterpret_cast<const char*> (body), bodySize));
    }
    else
    {
        const auto text = expandRepeats (body, bodySize);

        if (road == repeatedHostState)
        {
            const auto block = partiva::test::hostEnvelope (text.data(), text.size());
            processor.setStateInformation (block.getData(), (int) block.getSize());
        }
        else
        {
            readFile (".partiva-preset", text.data(), text.size());
        }

        expectAttributesWithinTheAllowance (text);
    }

    // Only an input that was taken can have stored something that does not read back.
    if (processor.stateVersion.load() != versionBefore)
        expectOwnOutputReadsBack (processor);

    return 0;
}
