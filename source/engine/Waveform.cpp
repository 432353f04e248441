#include "Waveform.h"

#include <algorithm>
#include <cmath>

namespace partiva
{

namespace
{
constexpr float shapeFitTolerance = 0.0125f;
constexpr float smoothFitTolerance = 0.001f;
constexpr int cycleMask = waveformSize - 1;

// The value of a standard shape at x, or the current sample for an unknown shape.
float shapeValue (int shape, float x, float current) noexcept
{
    switch (shape)
    {
        case static_cast<int> (WaveformShape::sine):     return std::sin (x * 6.2831855f);
        case static_cast<int> (WaveformShape::triangle): return 1.0f - std::fabs (x - 0.5f) * 4.0f;
        case static_cast<int> (WaveformShape::saw):      return x + x - 1.0f;
        case static_cast<int> (WaveformShape::square):   return x < 0.5f ? 1.0f : -1.0f;
        default:                                         return current;
    }
}

void replaceSamplesByRendering (Waveform& waveform) noexcept
{
    WaveformCycle rendered;
    renderWaveformPoints (waveform, rendered);
    waveform.samples = rendered;
}
} // namespace

void setWaveformShape (Waveform& waveform, int shape)
{
    for (int j = 0; j < waveformSize; ++j)
        waveform.samples[j] = shapeValue (shape, waveformPosition (j), waveform.samples[j]);

    if (waveform.mode == WaveformMode::points)
        fitWaveformPoints (waveform, false, shapeFitTolerance);
}

void setWaveformMode (Waveform& waveform, int mode)
{
    if (static_cast<int> (waveform.mode) == mode)
        return;

    if (mode == static_cast<int> (WaveformMode::points))
    {
        fitWaveformPoints (waveform, false, shapeFitTolerance);
        waveform.mode = WaveformMode::points;
        return;
    }

    // The points are kept (unused) so that a later switch back starts from their polyline.
    replaceSamplesByRendering (waveform);
    waveform.mode = static_cast<WaveformMode> (mode);
}

void renderWaveformPoints (const Waveform& waveform, WaveformCycle& output)
{
    // The count is bounded so that a damaged record can never read past the anchors.
    const int count = std::min (static_cast<int> (waveform.pointCount), maxWaveformPoints);

    if (waveform.mode != WaveformMode::points || count < 2)
    {
        output = waveform.samples;
        return;
    }

    const auto& points = waveform.points;
    int k = 1;

    for (int j = 0; j < waveformSize; ++j)
    {
        const float x = waveformPosition (j);

        while (k + 1 < count && x > points[k].x)
            ++k;

        const auto& start = points[k - 1];
        const auto& end = points[k];
        output[j] = (x - start.x) / (end.x - start.x) * (end.y - start.y) + start.y;
    }
}

void smoothWaveform (Waveform& waveform, int passes)
{
    replaceSamplesByRendering (waveform);

    auto& samples = waveform.samples;

    for (int pass = 0; pass < passes; ++pass)
    {
        // Every pass reads only the previous pass's result.
        const WaveformCycle t = samples;

        for (int j = 0; j < waveformSize; ++j)
            samples[j] = (t[(j - 2) & cycleMask] + 4.0f * t[(j - 1) & cycleMask] + 6.0f * t[j]
                          + 4.0f * t[(j + 1) & cycleMask] + t[(j + 2) & cycleMask]) * 0.0625f;
    }

    // A tight fit that closes the cycle, so smoothing never adds a step at the wrap.
    if (waveform.mode == WaveformMode::points)
        fitWaveformPoints (waveform, true, smoothFitTolerance);
}

std::array<Waveform, 2> shapedWaveforms (int shapeA, int shapeB)
{
    std::array<Waveform, 2> waveforms {};
    setWaveformShape (waveforms[0], shapeA);
    setWaveformShape (waveforms[1], shapeB);
    return waveforms;
}

std::array<Waveform, 2> defaultWaveforms()
{
    return shapedWaveforms (static_cast<int> (defaultShapeA), static_cast<int> (defaultShapeB));
}

} // namespace partiva
