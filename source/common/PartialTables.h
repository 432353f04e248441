#pragma once

#include <array>

namespace partiva
{

constexpr int tableSize = 256;
constexpr int tableCount = 7;      // table k holds harmonics 1 to 2^k
constexpr int partialCount = 64;

// What the engine plays from one waveform: band-limited cycles and the harmonic amplitudes.
struct PartialTables
{
    std::array<std::array<float, tableSize>, tableCount> tables {};
    std::array<std::array<float, 2>, partialCount> partials {}; // cosine, sine amplitude of harmonic h at h - 1
};

} // namespace partiva
