#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace partiva::test
{

// Every file and folder under a folder, hidden ones included, by path relative to it, with the
// bytes of each file: two snapshots are equal only when nothing in the tree changed.
using FolderSnapshot = std::map<std::string, std::string>;

inline FolderSnapshot snapshotFolder (const juce::File& folder)
{
    FolderSnapshot snapshot;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        auto& bytes = snapshot[file.getRelativePathFrom (folder).toStdString() + (entry.isDirectory() ? "/" : "")];

        juce::MemoryBlock block;
        if (! entry.isDirectory() && file.loadFileAsData (block))
            bytes.assign (static_cast<const char*> (block.getData()), block.getSize());
    }

    return snapshot;
}

// Names what was added, removed or changed, rather than printing every byte of both.
inline ::testing::AssertionResult sameFolder (const FolderSnapshot& before, const FolderSnapshot& after)
{
    std::string differences;

    for (const auto& [path, bytes] : before)
    {
        const auto now = after.find (path);
        if (now == after.end())
            differences += " removed " + path + ";";
        else if (now->second != bytes)
            differences += " changed " + path + " (" + std::to_string (bytes.size()) + " to "
                         + std::to_string (now->second.size()) + " bytes);";
    }

    for (const auto& [path, bytes] : after)
        if (before.count (path) == 0)
            differences += " added " + path + " (" + std::to_string (bytes.size()) + " bytes);";

    if (differences.empty())
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "the folder changed:" << differences;
}

} // namespace partiva::test
