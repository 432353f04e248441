#include "StateWaveCodec.h"

#include "StateNumbers.h"

#include <cmath>
#include <cstring>

namespace partiva
{

namespace
{
    constexpr int sampleBytes = waveformSize * 4;
    constexpr int headerBytes = sampleBytes + 4;                  // the samples and the point count
    constexpr int maxBlockBytes = headerBytes + maxWaveformPoints * 8;

    bool isUnitValue (float value) noexcept
    {
        return std::isfinite (value) && std::abs (value) <= 1.0f;
    }

    // A hostile size such as "-1." or "2000000000." must never reach JUCE's decoder; a block
    // outside this range could not be valid anyway.
    bool announcesPlausibleSize (const juce::String& text)
    {
        // JUCE's base-64 text is the byte count, a full stop, then the characters, and its
        // decoder allocates the count before it reads a character.
        const auto dot = text.indexOfChar ('.');

        if (dot < 0)
            return false;

        const auto size = parseStateInt (text.substring (0, dot));
        return size >= headerBytes && size <= maxBlockBytes;
    }
}

juce::String encodeWaveData (const Waveform& waveform)
{
    juce::MemoryOutputStream out;

    for (auto sample : waveform.samples)
        out.writeFloat (sample);

    const auto pointCount = juce::jlimit (0, maxWaveformPoints, (int) waveform.pointCount);
    out.writeInt (pointCount);

    for (int i = 0; i < pointCount; ++i)
    {
        out.writeFloat (waveform.points[(size_t) i].x);
        out.writeFloat (waveform.points[(size_t) i].y);
    }

    return out.getMemoryBlock().toBase64Encoding();
}

bool writeSameWave (const Waveform& a, const Waveform& b) noexcept
{
    const auto pointCount = juce::jlimit (0, maxWaveformPoints, (int) a.pointCount);

    // Bytes, as the element holds them: the data never carries a NaN, but -0 and 0 differ there.
    return a.mode == b.mode && pointCount == juce::jlimit (0, maxWaveformPoints, (int) b.pointCount)
        && std::memcmp (a.samples.data(), b.samples.data(), sizeof (a.samples)) == 0
        && std::memcmp (a.points.data(), b.points.data(), sizeof (WaveformPoint) * (size_t) pointCount) == 0;
}

bool decodeWave (const juce::XmlElement& element, Waveform& waveform)
{
    const auto text = element.getStringAttribute ("data");

    if (! announcesPlausibleSize (text))
        return false;

    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (text) || block.getSize() < (size_t) headerBytes)
        return false;

    Waveform decoded;
    decoded.mode = element.getBoolAttribute ("points", false) ? WaveformMode::points : WaveformMode::freehand;

    juce::MemoryInputStream in (block, false);

    for (auto& sample : decoded.samples)
    {
        sample = in.readFloat();

        if (! isUnitValue (sample))
            return false;
    }

    const auto pointCount = in.readInt();

    if (pointCount < 0 || pointCount > maxWaveformPoints)
        return false;

    if (in.getNumBytesRemaining() != (juce::int64) pointCount * 8)
        return false;

    if (decoded.mode == WaveformMode::points && pointCount < 2)
        return false;

    float previousX = -1.0f;

    for (int i = 0; i < pointCount; ++i)
    {
        auto& point = decoded.points[(size_t) i];
        point.x = in.readFloat();
        point.y = in.readFloat();

        if (! std::isfinite (point.x) || ! std::isfinite (point.y))
            return false;

        if (point.x <= previousX || point.x < 0.0f || point.x > 1.0f || std::abs (point.y) > 1.0f)
            return false;

        previousX = point.x;
    }

    if (pointCount > 0 && (decoded.points[0].x != 0.0f || decoded.points[(size_t) pointCount - 1].x != 1.0f))
        return false;

    decoded.pointCount = pointCount;

    if (element.getBoolAttribute ("smooth", false))
        smoothWaveform (decoded, 3);

    waveform = decoded;
    return true;
}

} // namespace partiva
