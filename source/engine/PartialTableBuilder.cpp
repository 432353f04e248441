// Placeholder until the partial tables land.
#include "PartialTableBuilder.h"
namespace partiva
{
void buildPartialTables (PartialTables& o, const Waveform&) { o = PartialTables {}; }
float lookupPartialTable (const PartialTables&, float, int, float) noexcept { return 0.0f; }
}
