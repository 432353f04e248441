/*
 * Turns the embedded preset scripts into the fixed preset list. buildFactoryPresets walks the name
 * list in order: for each name it fetches the bytes and original file name, strips the extension
 * to get the preset name, and hands the text to readPresetScript. readPresetScript first reads the
 * "# waveforms:" header into two shape numbers and compiles the script only when that header
 * raised no error. The two resource lookups refuse any name outside the list before asking the
 * generated table, and factoryPresets keeps the finished list in a function-local static.
 */
#include "FactoryPresets.h"

#include "script/CompileScript.h"

#include <PartivaFactoryResources.h>

#include <cstring>

namespace partiva
{

namespace
{
    // The embedded scripts, in the order of the preset list and the editor's menu.
    constexpr std::array<const char*, 4> factoryResourceNames {
        "Default_partivapy",
        "Droop_partivapy",
        "Glass_Bells_partivapy",
        "Slow_Bloom_partivapy"
    };

    // Matched case-insensitively against the end of the file name; a file name without it is used
    // whole as the preset name.
    constexpr const char* scriptExtension = ".partiva-py";

    // Compares contents rather than pointers, so a copy of a listed name is accepted; null is
    // refused.
    bool isFactoryResourceName (const char* resourceName) noexcept
    {
        if (resourceName == nullptr)
            return false;

        for (auto* name : factoryResourceNames)
            if (std::strcmp (name, resourceName) == 0)
                return true;

        return false;
    }

    // Returns the shape number of a header piece, or -1.
    int shapeNumber (const juce::String& piece)
    {
        // The index is the shape number: sine 0, triangle 1, saw 2, square 3. The match is exact,
        // so callers lower-case the piece first.
        static constexpr std::array<const char*, 4> shapeNames { "sine", "triangle", "saw", "square" };

        for (size_t i = 0; i < shapeNames.size(); ++i)
            if (piece == shapeNames[i])
                return (int) i;

        return -1;
    }
}

//==============================================================================
const char* findFactoryResource (const char* resourceName, int& byteCount)
{
    byteCount = 0;

    // The generated lookup goes by hash alone; a name outside the table must not alias a row.
    if (! isFactoryResourceName (resourceName))
        return nullptr;

    return PartivaFactoryResources::getNamedResource (resourceName, byteCount);
}

const char* factoryResourceFileName (const char* resourceName)
{
    if (! isFactoryResourceName (resourceName))
        return nullptr;

    return PartivaFactoryResources::getNamedResourceOriginalFilename (resourceName);
}

void parseWaveformHeader (FactoryPreset& preset)
{
    // Only the first line that starts with the header after trimming counts. Without such a line,
    // shapeA, shapeB and error keep the values they already had.
    for (auto& rawLine : juce::StringArray::fromLines (juce::String (preset.scriptText)))
    {
        const auto line = rawLine.trim();

        if (! line.startsWithIgnoreCase ("# waveforms:"))
            continue;

        // The text after the first colon, split at commas: "# Waveforms: Sine, Saw" gives " Sine"
        // and " Saw", which become shapes 0 and 2 below.
        const auto pieces = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (":", false, false), ",", "");

        if (pieces.size() != 2)
        {
            preset.error = "Use # waveforms: shape A, shape B.";
            return;
        }

        // When the second piece is unknown, shapeA has already been set, and error is filled as
        // well.
        for (int i = 0; i < 2; ++i)
        {
            const auto piece = pieces[i].trim().toLowerCase();
            const auto shape = shapeNumber (piece);

            if (shape < 0)
            {
                preset.error = ("Unknown waveform '" + piece + "'. Choose sine, triangle, saw, or square.").toStdString();
                return;
            }

            (i == 0 ? preset.shapeA : preset.shapeB) = shape;
        }

        return; // later header lines are comments like any other
    }
}

FactoryPreset readPresetScript (const juce::String& name, const juce::String& text)
{
    FactoryPreset preset;
    preset.name = name.toStdString();
    preset.scriptText = text.toStdString();

    parseWaveformHeader (preset);

    // A header error skips compiling, so the reported error is the header's.
    if (preset.error.empty())
        compileScript (preset.scriptText, preset.script, preset.error);

    return preset;
}

void buildFactoryPresets (std::vector<FactoryPreset>& list)
{
    list.reserve (factoryResourceNames.size());

    for (auto* resourceName : factoryResourceNames)
    {
        // The names come from the same list that the lookups check, so both calls pass the name
        // check.
        const juce::String fileName (juce::CharPointer_UTF8 (factoryResourceFileName (resourceName)));
        int byteCount = 0;
        const auto* bytes = findFactoryResource (resourceName, byteCount);
        const auto text = juce::String::createStringFromData (bytes, byteCount);

        // The presets come out in list order, so an index into the list matches the menu order.
        list.push_back (readPresetScript (fileName.upToLastOccurrenceOf (scriptExtension, false, true), text));
    }
}

const std::vector<FactoryPreset>& factoryPresets()
{
    // Built once, on first use; concurrent first callers wait for the one that builds it.
    static const std::vector<FactoryPreset> list = []
    {
        std::vector<FactoryPreset> presets;
        buildFactoryPresets (presets);
        return presets;
    }();

    return list;
}

} // namespace partiva
