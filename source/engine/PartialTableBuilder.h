#pragma once

#include "../common/PartialTables.h"
#include "Waveform.h"

namespace partiva
{

// Analyses the waveform's first 64 harmonics and rebuilds the 7 band-limited tables.
void buildPartialTables (PartialTables& output, const Waveform& waveform);

// The interpolated value at phase (0 to 1) in table tableIndex, blended toward the next
// table by tableFraction; the next table is not read when the fraction is 0.
float lookupPartialTable (const PartialTables& tables, float phase, int tableIndex, float tableFraction) noexcept;

} // namespace partiva
