#include "FileAccess.h"

#include <sys/stat.h>

#include <cstdio>

namespace partiva
{
namespace
{
juce::File unusedTemporarySibling (const juce::File& file)
{
    auto& random = juce::Random::getSystemRandom();

    for (;;)
    {
        const auto candidate = file.getSiblingFile (".partiva-" + juce::String::toHexString (random.nextInt()) + ".tmp");

        if (! candidate.exists())
            return candidate;
    }
}

bool moveInPlaceOf (const juce::File& temporary, const juce::File& file)
{
   #if JUCE_WINDOWS
    // ReplaceFile keeps the replaced file's attributes; a new file is simply moved there.
    return temporary.replaceFileIn (file);
   #else
    // One rename: JUCE's move falls back to deleting the target and copying when it fails.
    return std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
   #endif
}

bool writeWhole (const juce::File& temporary, const juce::MemoryBlock& bytes)
{
    // Unbuffered, so that the one write tells whether all of it reached the file; JUCE's buffered
    // stream drops the result of the writes that its flush makes.
    juce::FileOutputStream out (temporary, 0);

    // A stream on a file that exists already would append to it.
    if (! out.openedOk() || out.getPosition() != 0)
        return false;

    if (! bytes.isEmpty() && ! out.write (bytes.getData(), bytes.getSize()))
        return false;

    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

bool isRegularFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    struct _stat64 info;
    return _wstat64 (file.getFullPathName().toWideCharPointer(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
   #else
    struct stat info;
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

bool replaceFileContents (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // A folder in the way is never replaced: Wine's ReplaceFile would move it aside under a
    // temporary name and report success.
    if (file.isDirectory())
        return false;

    const auto temporary = unusedTemporarySibling (file);

    if (writeWhole (temporary, bytes) && moveInPlaceOf (temporary, file))
        return true;

    temporary.deleteFile();
    return false;
}

} // namespace partiva
