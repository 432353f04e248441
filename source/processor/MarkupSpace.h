#pragma once

#include "TerminatorFinder.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace partiva
{

// Moves p past white space, comments and processing instructions, all of which JUCE's XML
// parser skips between the parts of a tag and before content; false when one never ends.
// skippedInstruction is set once a processing instruction was passed.
inline bool passMarkupSpace (const char*& p, const char* end, TerminatorFinder& commentEnds,
                             TerminatorFinder& instructionEnds, bool& skippedInstruction)
{
    const auto startsWith = [&p, end] (const char* literal)
    {
        const auto length = std::strlen (literal);
        return (size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0;
    };

    for (;;)
    {
        juce::CharPointer_UTF8 c (p);
        c.incrementToEndOfWhitespace();
        p = c.getAddress();

        if (startsWith ("<!--"))
        {
            const auto* close = commentEnds.findFrom (p + 4);

            if (close == nullptr)
                return false;

            p = close + 3;
        }
        else if (startsWith ("<?"))
        {
            const auto* close = instructionEnds.findFrom (p + 2);

            if (close == nullptr)
                return false;

            p = close + 2;
            skippedInstruction = true;
        }
        else
        {
            return true;
        }
    }
}

} // namespace partiva
