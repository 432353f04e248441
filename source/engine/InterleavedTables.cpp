/*
 * Keeps the interleaved entries in step with two sets of partial tables. follow compares its
 * stored copies bytewise and rebuilds only when either set differs, so an unchanged program costs
 * two comparisons a block.
 */
#include "InterleavedTables.h"

#include <cstring>

namespace partiva
{

void InterleavedTables::follow (const PartialTables& a, const PartialTables& b) noexcept
{
    if (known && std::memcmp (&knownA, &a.tables, sizeof (knownA)) == 0
              && std::memcmp (&knownB, &b.tables, sizeof (knownB)) == 0)
        return;

    std::memcpy (&knownA, &a.tables, sizeof (knownA));
    std::memcpy (&knownB, &b.tables, sizeof (knownB));
    known = true;
    rebuild();
}

void InterleavedTables::rebuild() noexcept
{
    // Only tables 0 to tableCount - 1 are written; the extra table after them keeps its zero
    // initialization.
    for (int k = 0; k < tableCount; ++k)
    {
        for (int i = 0; i < tableSize; ++i)
        {
            // The wrap pairs the last value with the first: for i = 255, (255 + 1) & 255 is 0.
            const int following = (i + 1) & (tableSize - 1);
            float* entry = entries + k * tableStride + i * entryWidth;
            entry[0] = knownA[(size_t) k][(size_t) i];
            entry[1] = knownA[(size_t) k][(size_t) following];
            entry[2] = knownB[(size_t) k][(size_t) i];
            entry[3] = knownB[(size_t) k][(size_t) following];
        }
    }
}

} // namespace partiva
