#pragma once

// The factory preset scripts as they stand in the source tree, for the programs that check them.
// PARTIVA_PRESETS_DIR names their folder.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace partiva::test
{

// The bytes of one script file, for example "Glass Bells.partiva-py"; nothing when it cannot be read.
inline std::optional<std::string> readFactoryPresetFile (const std::string& fileName)
{
    // Normalised by name, so that a folder given with ".." need not exist on the way.
    const auto path = (std::filesystem::path (PARTIVA_PRESETS_DIR) / fileName).lexically_normal();
    std::ifstream file (path, std::ios::binary);

    if (! file)
        return std::nullopt;

    return std::string { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

} // namespace partiva::test
