#pragma once

#include "../common/PartialTables.h"

#include <cstdint>

namespace partiva
{

// The tables of both waveforms rearranged so that one layer's lookup reads two 16-byte
// entries, those of table k and k + 1. Entry (k, i) holds A_k[i], A_k[i + 1], B_k[i] and
// B_k[i + 1], with i + 1 wrapping to 0. The values are copies, so reading them gives exactly
// the lookup's operands; at 28 KiB the whole set stays in the first-level cache.
class InterleavedTables
{
public:
    static constexpr int entryWidth = 4;

    // Rebuilds the entries when the tables differ from those they were built from.
    void follow (const PartialTables& a, const PartialTables& b) noexcept;

    const float* data() const noexcept { return entries; }

private:
    void rebuild() noexcept;

    float entries[tableCount * tableSize * entryWidth] {};
    decltype (PartialTables::tables) knownA {};   // what the entries were built from
    decltype (PartialTables::tables) knownB {};
    bool known = false;
};

} // namespace partiva
