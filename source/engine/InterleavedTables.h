#pragma once

#include "common/PartialTables.h"

#include <cstdint>

namespace partiva
{

// The tables of both waveforms rearranged so that one layer's lookup reads two 16-byte
// entries, those of table k and k + 1, tableStride floats apart. Entry (k, i) holds A_k[i],
// A_k[i + 1], B_k[i] and B_k[i + 1], with i + 1 wrapping to 0. The values are copies, so
// reading them gives exactly the lookup's operands. A table of zeros follows the last one, so
// that the entries "of table k + 1" can be read for every table; they count only where the
// fraction is not 0, which the last table never has. The set takes 32 KiB.
class InterleavedTables
{
public:
    static constexpr int entryWidth = 4;
    static constexpr int tableStride = tableSize * entryWidth;   // floats from table k's entries to k + 1's
    static constexpr int entryShift = 2;                          // log2 of entryWidth
    static constexpr int tableShift = entryShift + 8;             // log2 of tableStride
    static_assert (1 << entryShift == entryWidth && 1 << tableShift == tableStride);

    // Rebuilds the entries when the tables differ from those they were built from.
    void follow (const PartialTables& a, const PartialTables& b) noexcept;

    const float* data() const noexcept { return entries; }

private:
    void rebuild() noexcept;

    float entries[(tableCount + 1) * tableStride] {};
    decltype (PartialTables::tables) knownA {};   // what the entries were built from
    decltype (PartialTables::tables) knownB {};
    bool known = false;
};

} // namespace partiva
