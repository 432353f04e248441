#include "Processor.h"

#include "FactoryPresets.h"
#include "FileAccess.h"
#include "ScriptCheck.h"
#include "StateXml.h"

#include <memory>

namespace partiva
{

namespace
{
    constexpr const char* scriptFileExtension = "partiva-py";

    juce::String couldNotRead (const juce::File& file)
    {
        return "Could not read " + file.getFileName() + ".";
    }
}

bool Processor::loadPresetFile (const juce::File& file, juce::String& error)
{
    juce::String text;

    if (! isRegularFile (file))
    {
        error = couldNotRead (file);
        return false;
    }

    {
        juce::FileInputStream in (file);

        if (! in.openedOk() || in.getTotalLength() > maxScriptTextBytes)
        {
            error = couldNotRead (file);
            return false;
        }

        // The file may grow between the length and the read, so the limit applies to what is
        // read: one byte more than allowed shows that the file is too large.
        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, maxScriptTextBytes + 1);

        if (in.getStatus().failed() || (juce::int64) bytes.getSize() > maxScriptTextBytes
            || ! textFromOutsideBytes (bytes.getData(), bytes.getSize(), text))
        {
            error = couldNotRead (file);
            return false;
        }
    }

    if (file.hasFileExtension (scriptFileExtension))
        return applyPreset (readPresetScript (file.getFileNameWithoutExtension(), text), error);

    const auto element = parseStateXml (text);

    if (element == nullptr)
    {
        error = "Could not read the Partiva preset.";
        return false;
    }

    return readState (*element, true, error);
}

bool Processor::savePresetFile (const juce::File& file, juce::String& error)
{
    // Reading a preset tests its formulas for the layer count it stores; the count may have
    // moved since the script was tested, and a file its own reader refuses would lose the patch.
    {
        auto script = std::make_unique<CompiledScript>();
        std::uint32_t seed = 0;

        {
            const std::lock_guard<std::mutex> lock (programLock);
            *script = messageProgram->script;
            seed = messageProgram->seed;
        }

        auto layerCount = effectiveLayerCount();

        if (! checkScript (*script, seed, layerCount, error))
            return false;
    }

    const auto element = writeState (false);

    auto format = juce::XmlElement::TextFormat();
    format.newLineChars = "\n";

    // Written as UTF-8 without a byte-order mark; every LF goes out as CR LF (the texts' own
    // carriage returns are references by then).
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream (bytes, false).writeText (stateXmlText (*element, format), false, false, "\r\n");

    if (! replaceFileContents (file, bytes))
    {
        error = "Could not save " + file.getFileName() + ".";
        return false;
    }

    error.clear();
    return true;
}

} // namespace partiva
