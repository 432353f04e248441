// Placeholder until the waveform operations land.
#include "Waveform.h"
namespace partiva
{
void setWaveformShape (Waveform&, int) {}
void setWaveformMode (Waveform&, int) {}
void fitWaveformPoints (Waveform&, bool, float) {}
void renderWaveformPoints (const Waveform& w, WaveformCycle& o) { o = w.samples; }
void smoothWaveform (Waveform&, int) {}
}
