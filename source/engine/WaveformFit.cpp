#include "Waveform.h"

#include <algorithm>
#include <cmath>

namespace partiva
{

void fitWaveformPoints (Waveform& waveform, bool endAtStart, float tolerance)
{
    const auto& samples = waveform.samples;
    auto& points = waveform.points;

    points[0] = { 0.0f, samples[0] };
    points[1] = { 1.0f, endAtStart ? samples[0] : samples[waveformSize - 1] };
    int count = 2;

    // Greedy: each pass inserts the sample farthest from the current polyline. Only a
    // strictly larger error replaces the best, so ties go to the earliest segment and,
    // within it, to the lowest sample index.
    while (count < maxWaveformPoints)
    {
        float bestError = tolerance;
        int bestSegment = 0;
        int bestSample = -1;

        for (int k = 1; k < count; ++k)
        {
            const auto start = points[k - 1];
            const auto end = points[k];

            // The samples strictly between the two anchors.
            const int first = static_cast<int> (std::floor (256.0f * start.x)) + 1;
            const int last = std::min (static_cast<int> (256.0f * end.x), waveformSize);

            for (int j = first; j < last; ++j)
            {
                const float line = (waveformPosition (j) - start.x) / (end.x - start.x) * (end.y - start.y) + start.y;
                const float error = std::fabs (samples[j] - line);

                if (error > bestError)
                {
                    bestError = error;
                    bestSegment = k;
                    bestSample = j;
                }
            }
        }

        if (bestSample < 0)
            break;

        for (int i = count; i > bestSegment; --i)
            points[i] = points[i - 1];

        points[bestSegment] = { waveformPosition (bestSample), samples[bestSample] };
        ++count;
    }

    waveform.pointCount = count;
}

} // namespace partiva
