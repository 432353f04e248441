/*
 * Defines the id, display name, minimum, maximum and default for each of the 13 parameter kinds.
 */
#include "ParameterTable.h"

namespace partiva
{

// Rows follow ParameterIndex order, so the ratio row is index 3, ranging from 0.125 to 32 with a
// default of 1.
const std::array<ParameterInfo, parameterKindCount> parameterInfos { {
    { "layers",  "Layers",  1.0f,    40.0f,  1.0f },
    { "morph",   "Morph",   0.0f,    1.0f,   0.0f },
    { "output",  "Output",  0.0f,    1.0f,   0.7f },
    { "ratio",   "Ratio",   0.125f,  32.0f,  1.0f },
    { "pitch",   "Pitch",   -48.0f,  48.0f,  0.0f },
    { "detune",  "Detune",  -100.0f, 100.0f, 0.0f },
    { "gain",    "Gain",    0.0f,    1.0f,   0.7f },
    { "pan",     "Pan",     -1.0f,   1.0f,   0.0f },
    { "attack",  "Attack",  0.001f,  10.0f,  0.025f },
    { "decay",   "Decay",   0.001f,  10.0f,  0.22f },
    { "sustain", "Sustain", 0.0f,    1.0f,   0.65f },
    { "release", "Release", 0.001f,  20.0f,  0.32f },
    { "morph",   "Morph",   0.0f,    1.0f,   0.0f },
} };

} // namespace partiva
