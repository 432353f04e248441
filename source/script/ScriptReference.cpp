/*
 * Builds the text of the script reference: the fixed introduction on constants and randomness,
 * followed by one line for each builtins row, with its signature and help joined by four spaces.
 */
#include "Builtins.h"

namespace partiva
{

const std::string_view referenceIntroduction {
    "CONSTANTS\n"
    "\n"
    "pi    The ratio of a circle's circumference to its diameter.\n"
    "tau    One full turn in radians, equal to 2 * pi.\n"
    "e    The base of the natural logarithm.\n"
    "True    A true condition, represented by 1.\n"
    "False    A false condition, represented by 0.\n"
    "\n"
    "RANDOMNESS\n"
    "\n"
    "seed(integer)    Sets a patch's random seed when used before its function definitions.\n"
    "rand()    Returns a repeatable random value between 0 and 1 for the current layer and call site.\n"
    "rand(low, high)    Scales that repeatable random value to the given range.\n"
    "\n"
    "MATH FUNCTIONS\n"
    "\n"
};

std::string scriptReferenceText()
{
    std::string text { referenceIntroduction };

    // Rows appear in the order of builtins.
    for (const auto& row : builtins)
    {
        text += row.signature;
        text += "    ";
        text += row.help;
        text += '\n';
    }

    return text;
}

} // namespace partiva
