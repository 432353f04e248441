#include "FileAccess.h"

#include <sys/stat.h>

namespace partiva
{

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

} // namespace partiva
