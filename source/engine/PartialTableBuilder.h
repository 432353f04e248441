#pragma once

#include "Waveform.h"
#include "common/PartialTables.h"
#include "common/Program.h"

#include <cstddef>

namespace partiva
{

// Analyses the waveform's first 64 harmonics and rebuilds the 7 band-limited tables.
void buildPartialTables (PartialTables& output, const Waveform& waveform);

// The tables of both of a program's waveforms: A (index 0) and B.
void buildProgramTables (Program& program, const std::array<Waveform, 2>& waveforms);

// The interpolated value at phase (0 to 1) in table tableIndex, blended toward the next
// table by tableFraction; the next table is not read when the fraction is 0, so table 6
// may only be used with fraction 0. Inline because the render loop calls it per layer
// and sample; a vectorised form must give exactly these values.
inline float lookupPartialTable (const PartialTables& tables, float phase, int tableIndex, float tableFraction) noexcept
{
    constexpr int indexMask = tableSize - 1;

    const float position = phase * 256.0f;
    const int whole = static_cast<int> (position);
    const float t = position - static_cast<float> (whole);
    const auto here = static_cast<std::size_t> (whole & indexMask);
    const auto next = static_cast<std::size_t> ((whole + 1) & indexMask);

    const auto& table = tables.tables[static_cast<std::size_t> (tableIndex)];
    const float value = (table[next] - table[here]) * t + table[here];

    if (tableFraction == 0.0f)
        return value;

    const auto& upper = tables.tables[static_cast<std::size_t> (tableIndex + 1)];
    const float upperValue = (upper[next] - upper[here]) * t + upper[here];
    return (upperValue - value) * tableFraction + value;
}

} // namespace partiva
