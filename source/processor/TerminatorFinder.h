#pragma once

#include <string_view>

namespace partiva
{

// Finds a terminator (such as "-->" or "?>") in a text, remembering the last search so that
// many searches over one long stretch do not scan it again each time.
class TerminatorFinder
{
public:
    TerminatorFinder (const char* textEnd, const char* terminatorText)
        : end (textEnd), terminator (terminatorText) {}

    // The first terminator at or after from, or null.
    const char* findFrom (const char* from)
    {
        if (from >= exhaustedFrom)
            return nullptr;

        if (lastStart != nullptr && lastStart <= from && from <= lastFound)
            return lastFound;

        const std::string_view rest (from, (size_t) (end - from));
        const auto offset = rest.find (terminator);

        if (offset == std::string_view::npos)
        {
            exhaustedFrom = from;
            return nullptr;
        }

        lastStart = from;
        lastFound = from + offset;
        return lastFound;
    }

private:
    const char* end;
    std::string_view terminator;
    const char* exhaustedFrom = end;
    const char* lastStart = nullptr;
    const char* lastFound = nullptr;
};

} // namespace partiva
