#pragma once

// Writes that fail part of the way, as on a full disk, without a disk to fill: while a
// FileSizeLimit lives, the process may not write a file beyond the given size. A write that would
// cross it writes what fits and stops short; once a file has reached it, writes fail (EFBIG). The
// signal that the kernel also sends for this is ignored meanwhile. POSIX only.

#if ! defined (_WIN32)

 #include <sys/resource.h>

 #include <csignal>

namespace partiva::test
{

class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        applied = setrlimit (RLIMIT_FSIZE, &limited) == 0;
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool isApplied() const { return applied; }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit previous {};
    bool applied = false;
    void (*previousHandler) (int) = SIG_DFL;
};

} // namespace partiva::test

#endif
