// What this repeats of JUCE 7.0.5's software renderer, and the tests that hold it to it: SpectrumRaster.h.

#include "SpectrumRaster.h"

#include "CpuFeatures.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define PARTIVA_RASTER_SSE2 1
#else
 #define PARTIVA_RASTER_SSE2 0
#endif

// Wider blocks where the processor has AVX2, dots a row at a time where it has SSSE3.
#define PARTIVA_RASTER_AVX2 PARTIVA_X86_FEATURES
#define PARTIVA_RASTER_SSSE3 PARTIVA_X86_FEATURES

namespace partiva
{
namespace
{
// juce::EdgeTable keeps x and y in 256ths of a pixel; everything below follows its steps.
constexpr int subpixels = 256;

int floorDivide (int value, int divisor) noexcept
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

int ceilDivide (int value, int divisor) noexcept
{
    return -floorDivide (-value, divisor);
}

// 256 / (1 + n), the edge table's step along an edge whose x moves n whole pixels per row:
// looked up, as the division would cost more than the rest of a small shape's edge.
const auto stepSizes = []
{
    std::array<int, subpixels + 1> sizes {};

    for (int n = 0; n <= subpixels; ++n)
        sizes[(size_t) n] = juce::jlimit (1, subpixels, subpixels / (1 + n));

    return sizes;
}();

int stepSizeFor (double multiplier) noexcept
{
    const auto wholePixels = std::abs (multiplier);
    return wholePixels < (double) subpixels ? stepSizes[(size_t) wholePixels] : 1;
}

//============================================================================== blending
// Blends one premultiplied colour over a run of pixels as juce's pixel formats do: each channel
// becomes source + destination * (256 - source alpha) / 256, rounded down, at most 255. The
// channels of a run are bytes whose source repeats with every pixel, so blocks of bytes go at a
// time: the products in 16-bit lanes, the sums with a saturating byte add.
struct RunColour
{
    // The source bytes of a pixel, repeated far enough that a block of 32 can start at any of
    // the first of them.
    static constexpr int patternLength = 36;
    alignas (32) std::array<juce::uint8, patternLength> repeated;
    int period;
    unsigned keep;

    // Twelve bytes hold a whole number of pixels of either size, so the pattern is three words,
    // three times over; the words of three-byte pixels are the pixel's bytes rotated.
    RunColour (juce::PixelARGB pixel, juce::uint8 alpha) noexcept
        : period (4), keep (0x100u - alpha)
    {
        const auto word = pixel.getNativeARGB();
        fill ({ word, word, word });
    }

    RunColour (juce::PixelRGB pixel, juce::uint8 alpha) noexcept
        : period (3), keep (0x100u - alpha)
    {
        static_assert (JUCE_LITTLE_ENDIAN, "a word holds its first byte lowest");
        juce::uint32 bytes = 0;
        std::memcpy (&bytes, &pixel, 3);
        fill ({ bytes | (bytes << 24), (bytes >> 8) | (bytes << 16), (bytes >> 16) | (bytes << 8) });
    }

    void fill (std::array<juce::uint32, 3> words) noexcept
    {
        static_assert (patternLength == 36);

        for (size_t i = 0; i < 9; ++i)
            std::memcpy (repeated.data() + 4 * i, &words[i % 3], 4);
    }

    // Where the pattern stands at a byte `step` further on than at `phase`.
    int advanced (int phase, int step) const noexcept
    {
        phase += step % period;
        return phase >= period ? phase - period : phase;
    }
};

#if PARTIVA_RASTER_SSE2
// The first `count` bytes set, the rest clear, from `16 - count` bytes in.
alignas (16) constexpr std::array<juce::uint8, 32> leadingBytes { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                                  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff };

int blendBlocksOf16 (juce::uint8* bytes, int count, const RunColour& colour, int done, int& phase, const juce::uint8* end) noexcept
{
    const __m128i keep = _mm_set1_epi16 ((short) colour.keep);
    const __m128i lowBytes = _mm_set1_epi16 (0x00ff);
    const __m128i highBytes = _mm_set1_epi16 ((short) 0xff00);

    const auto blended = [&] (__m128i pixels)
    {
        const __m128i source = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (colour.repeated.data() + phase));
        const __m128i even = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_and_si128 (pixels, lowBytes), keep), 8);
        const __m128i odd = _mm_and_si128 (_mm_mullo_epi16 (_mm_srli_epi16 (pixels, 8), keep), highBytes);
        return _mm_adds_epu8 (source, _mm_or_si128 (even, odd));
    };

    for (; done + 16 <= count; done += 16, phase = colour.advanced (phase, 16))
    {
        auto* at = reinterpret_cast<__m128i*> (bytes + done);
        _mm_storeu_si128 (at, blended (_mm_loadu_si128 (at)));
    }

    // The last few bytes as one more block, where the image goes on far enough, keeping the
    // bytes past the run as they were.
    if (done < count && bytes + done + 16 <= end)
    {
        auto* at = reinterpret_cast<__m128i*> (bytes + done);
        const __m128i pixels = _mm_loadu_si128 (at);
        const __m128i wanted = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (leadingBytes.data() + 16 - (count - done)));
        _mm_storeu_si128 (at, _mm_or_si128 (_mm_and_si128 (wanted, blended (pixels)), _mm_andnot_si128 (wanted, pixels)));
        phase = colour.advanced (phase, count - done);
        done = count;
    }

    return done;
}
#endif

#if PARTIVA_RASTER_AVX2
PARTIVA_AVX2_FUNCTION inline __m256i blendedBlockOf32 (__m256i pixels, __m256i source, __m256i keep) noexcept
{
    const __m256i lowBytes = _mm256_set1_epi16 (0x00ff);
    const __m256i highBytes = _mm256_set1_epi16 ((short) 0xff00);
    const __m256i even = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_and_si256 (pixels, lowBytes), keep), 8);
    const __m256i odd = _mm256_and_si256 (_mm256_mullo_epi16 (_mm256_srli_epi16 (pixels, 8), keep), highBytes);
    return _mm256_adds_epu8 (source, _mm256_or_si256 (even, odd));
}

PARTIVA_AVX2_FUNCTION inline void blendBlockOf32 (juce::uint8* block, __m256i source, __m256i keep) noexcept
{
    auto* at = reinterpret_cast<__m256i*> (block);
    _mm256_storeu_si256 (at, blendedBlockOf32 (_mm256_loadu_si256 (at), source, keep));
}

// The first `count` bytes set, the rest clear, from `32 - count` bytes in.
alignas (32) constexpr auto leadingBytesOf32 = []
{
    std::array<juce::uint8, 64> bytes {};

    for (size_t i = 0; i < 32; ++i)
        bytes[i] = 0xff;

    return bytes;
}();

// Which byte of a pixel each byte of the three blocks of 32 that follow each other from a pixel's
// first byte holds, for three-byte pixels; three blocks bring the pattern back to where it started.
alignas (32) constexpr auto rgbBlockBytes = []
{
    std::array<std::array<juce::int8, 32>, 3> blocks {};

    for (size_t block = 0; block < 3; ++block)
        for (size_t i = 0; i < 32; ++i)
            blocks[block][i] = (juce::int8) ((32 * block + i) % 3);

    return blocks;
}();

// A pixel's bytes (the lowest first) over the three blocks of 32 that follow each other from its
// first byte; one block serves four-byte pixels.
template <int stride>
PARTIVA_AVX2_FUNCTION inline __m256i repeatedPixel (__m256i pixel, int block) noexcept
{
    if constexpr (stride == 3)
        return _mm256_shuffle_epi8 (pixel, _mm256_load_si256 (reinterpret_cast<const __m256i*> (rgbBlockBytes[(size_t) block].data())));
    else
        return pixel;
}

template <int stride>
PARTIVA_AVX2_FUNCTION inline void repeatPixel (juce::uint32 pixelBytes, __m256i (&blocks)[3]) noexcept
{
    const __m256i pixel = _mm256_set1_epi32 ((int) pixelBytes);

    for (int block = 0; block < 3; ++block)
        blocks[block] = repeatedPixel<stride> (pixel, block);
}

// A run of `count` bytes of pixels `stride` bytes wide, each pixel's bytes `pixelBytes` (the
// lowest first), blended blocks of 32 at a time; the last block, where the image goes on far
// enough, with the bytes past the run kept as they were.
template <int stride>
PARTIVA_AVX2_FUNCTION void blendRunOf32 (juce::uint8* bytes, int count, juce::uint32 pixelBytes, unsigned keepShare,
                                         const juce::uint8* end) noexcept
{
    const __m256i keep = _mm256_set1_epi16 ((short) keepShare);
    __m256i sources[3];
    repeatPixel<stride> (pixelBytes, sources);
    int done = 0;

    for (; done + 96 <= count; done += 96)
        for (int block = 0; block < 3; ++block)
            blendBlockOf32 (bytes + done + 32 * (int) block, sources[block], keep);

    int block = 0;

    for (; done + 32 <= count; done += 32, ++block)
        blendBlockOf32 (bytes + done, sources[block], keep);

    if (done == count)
        return;

    if (bytes + done + 32 <= end)
    {
        auto* at = reinterpret_cast<__m256i*> (bytes + done);
        const __m256i before = _mm256_loadu_si256 (at);
        const __m256i wanted = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (leadingBytesOf32.data() + 32 - (count - done)));
        _mm256_storeu_si256 (at, _mm256_blendv_epi8 (before, blendedBlockOf32 (before, sources[block], keep), wanted));
        return;
    }

    for (; done < count; ++done)
    {
        const auto source = (pixelBytes >> (8 * (done % stride))) & 0xffu;
        bytes[done] = (juce::uint8) std::min (255u, source + ((bytes[done] * keepShare) >> 8));
    }
}

// A pixel's premultiplied bytes scaled by m/256 as the pixel formats scale them, each rounded down.
constexpr juce::uint32 scaledBytes (juce::uint32 bytes, juce::uint32 m) noexcept
{
    return ((((bytes & 0x00ff00ffu) * m) >> 8) & 0x00ff00ffu) | ((((bytes >> 8) & 0x00ff00ffu) * m) & 0xff00ff00u);
}

// The first `count` bytes of a block of 32, for any count.
PARTIVA_AVX2_FUNCTION inline __m256i leadingOf32 (int count) noexcept
{
    return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (leadingBytesOf32.data() + 32 - juce::jlimit (0, 32, count)));
}

// A level line's rows from `top` to `bottom` (in 256ths) and from `left` to `right`, each from its
// first pixel to its last as the edge table's iteration blends them: the first and the last pixel
// under the parts of them that the line covers, those between as one run. Blocks of 32 bytes
// from the first pixel; where a block holds an end pixel, the run's, the first pixel's and the
// last pixel's blends of it are taken byte by byte, and bytes past the last pixel stay as they
// were. False, drawing nothing, for rows of one pixel or blocks that would leave the image.
template <typename PixelType>
PARTIVA_AVX2_FUNCTION bool blendLevelRowsInBlocks (const juce::Image::BitmapData& pixels, int top, int bottom, int left, int right,
                                                   juce::PixelARGB colour, const juce::uint8* end) noexcept
{
    constexpr int stride = (int) sizeof (PixelType);
    const int firstPixel = left >> 8;
    const int count = ((right >> 8) - firstPixel + 1) * stride;
    const int lastStart = count - stride;

    if (count < 2 * stride || top >= bottom
        || pixels.getLinePointer ((bottom - 1) >> 8) + firstPixel * stride + ((count + 31) & ~31) > end)
        return false;

    PixelType source;
    source.set (colour);
    juce::uint32 colourBytes = 0;
    std::memcpy (&colourBytes, &source, sizeof (PixelType));
    const int alpha = colour.getAlpha();
    const __m256i firstBytes = leadingOf32 (stride);

    const auto multiplier = [] (int accumulated) { return accumulated >= 255 ? 256 : accumulated; };
    const auto keepFor = [alpha] (int m) { return (short) (0x100 - ((alpha * m) >> 8)); };

    for (int y = top; y < bottom;)
    {
        const int step = std::min (bottom - y, subpixels - (y & (subpixels - 1)));
        const int level = step >= subpixels ? 255 : step;
        const int firstM = multiplier (((subpixels - (left & 0xff)) * level) >> 8);
        const int lastM = multiplier (((right & 0xff) * level) >> 8);
        y += step;

        // Only the first block holds the first pixel, only the last one or two the last.
        __m256i run[3];
        repeatPixel<stride> (scaledBytes (colourBytes, (juce::uint32) level + 1), run);
        const __m256i first = repeatedPixel<stride> (_mm256_set1_epi32 ((int) scaledBytes (colourBytes, (juce::uint32) firstM)), 0);
        const __m256i last = _mm256_set1_epi32 ((int) scaledBytes (colourBytes, (juce::uint32) lastM));
        const __m256i runKeep = _mm256_set1_epi16 (keepFor (level + 1));
        const __m256i firstKeep = _mm256_set1_epi16 (keepFor (firstM)), lastKeep = _mm256_set1_epi16 (keepFor (lastM));
        auto* bytes = pixels.getLinePointer ((y - 1) >> 8) + firstPixel * stride;

        for (int done = 0, block = 0; done < count; done += 32, block = block == 2 ? 0 : block + 1)
        {
            auto* at = reinterpret_cast<__m256i*> (bytes + done);
            const __m256i before = _mm256_loadu_si256 (at);
            __m256i after = blendedBlockOf32 (before, run[block], runKeep);

            if (done == 0)
                after = _mm256_blendv_epi8 (after, blendedBlockOf32 (before, first, firstKeep), firstBytes);

            if (done + 32 > lastStart)
            {
                const __m256i lastBytes = _mm256_andnot_si256 (leadingOf32 (lastStart - done), leadingOf32 (count - done));
                after = _mm256_blendv_epi8 (after, blendedBlockOf32 (before, repeatedPixel<stride> (last, block), lastKeep), lastBytes);
                after = _mm256_blendv_epi8 (before, after, leadingOf32 (count - done));
            }

            _mm256_storeu_si256 (at, after);
        }
    }

    return true;
}
#endif

// Blends `count` bytes from `bytes`; the image's pixels end at `end`.
void blendBytes (juce::uint8* bytes, int count, const RunColour& colour, const juce::uint8* end) noexcept
{
    int done = 0, phase = 0;

#if PARTIVA_RASTER_SSE2
    done = blendBlocksOf16 (bytes, count, colour, done, phase, end);
#endif

    for (; done < count; ++done, ++phase)
        bytes[done] = (juce::uint8) std::min (255u, colour.repeated[(size_t) phase] + ((bytes[done] * colour.keep) >> 8));
}

template <typename PixelType>
void blendRun (PixelType* dest, juce::PixelARGB colour, int width, const juce::uint8* end) noexcept
{
    PixelType source;
    source.set (colour);

#if PARTIVA_RASTER_AVX2
    if (cpuHasAvx2())
    {
        static_assert (JUCE_LITTLE_ENDIAN, "a word holds its first byte lowest");
        juce::uint32 pixelBytes = 0;
        std::memcpy (&pixelBytes, &source, sizeof (PixelType));
        blendRunOf32<(int) sizeof (PixelType)> (reinterpret_cast<juce::uint8*> (dest), width * (int) sizeof (PixelType), pixelBytes,
                                                0x100u - colour.getAlpha(), end);
        return;
    }
#endif

    blendBytes (reinterpret_cast<juce::uint8*> (dest), width * (int) sizeof (PixelType), RunColour (source, colour.getAlpha()), end);
}

// Where the image's last pixel ends.
const juce::uint8* endOf (const juce::Image::BitmapData& pixels) noexcept
{
    return pixels.getPixelPointer (pixels.width - 1, pixels.height - 1) + pixels.pixelStride;
}

} // namespace

// A dot's colour as the sixteen bytes of whole pixels of either format, in the 16-bit lanes
// of their even and odd bytes.
struct SpectrumRaster::DotColour
{
    juce::PixelARGB pixel;
    alignas (16) std::array<juce::uint16, 8> rgbEven {}, rgbOdd {}, argbEven {}, argbOdd {};

    explicit DotColour (juce::PixelARGB colour) noexcept : pixel (colour)
    {
        juce::PixelRGB rgb;
        rgb.set (colour);
        const auto* rgbBytes = reinterpret_cast<const juce::uint8*> (&rgb);
        const auto* argbBytes = reinterpret_cast<const juce::uint8*> (&pixel);

        for (size_t lane = 0; lane < 8; ++lane)
        {
            rgbEven[lane] = rgbBytes[(2 * lane) % 3];
            rgbOdd[lane] = rgbBytes[(2 * lane + 1) % 3];
            argbEven[lane] = argbBytes[(2 * lane) % 4];
            argbOdd[lane] = argbBytes[(2 * lane + 1) % 4];
        }
    }

    template <typename PixelType>
    const std::array<juce::uint16, 8>& even() const noexcept { return sizeof (PixelType) == 3 ? rgbEven : argbEven; }

    template <typename PixelType>
    const std::array<juce::uint16, 8>& odd() const noexcept { return sizeof (PixelType) == 3 ? rgbOdd : argbOdd; }
};

namespace
{
using DotColour = SpectrumRaster::DotColour;

// What the software renderer's solid-colour filler does with each pixel and run of an edge
// table.
template <typename PixelType>
struct ColourFiller
{
    const juce::Image::BitmapData& pixels;
    juce::PixelARGB colour;
    PixelType* line = nullptr;
    const juce::uint8* end = endOf (pixels);

    void setEdgeTableYPos (int y) noexcept { line = reinterpret_cast<PixelType*> (pixels.getLinePointer (y)); }
    void handleEdgeTablePixel (int x, int level) const noexcept { line[x].blend (colour, (juce::uint32) level); }
    void handleEdgeTablePixelFull (int x) const noexcept { line[x].blend (colour); }

    void handleEdgeTableLine (int x, int width, int level) const noexcept
    {
        auto run = colour;
        run.multiplyAlpha (level);

        if (run.getAlpha() >= 0xff)
        {
            for (auto* pixel = line + x; pixel < line + x + width; ++pixel)
                pixel->set (run);
        }
        else
        {
            blendRun (line + x, run, width, end);
        }
    }
};

// juce::EdgeTable::iterate for one row of points, sorted, each with the level up to the next.
template <typename Point, typename Callback>
void iterateRow (const Point* points, int pointCount, Callback& callback) noexcept
{
    if (pointCount < 2)
        return;

    int x = points[0].x;
    int levelAccumulator = 0;

    for (int i = 0; i < pointCount - 1; ++i)
    {
        const int level = points[i].level;
        const int endX = points[i + 1].x;
        const int endOfRun = endX / subpixels;

        if (endOfRun == x / subpixels)
        {
            levelAccumulator += (endX - x) * level;
        }
        else
        {
            levelAccumulator += (0x100 - (x & 0xff)) * level;
            levelAccumulator /= subpixels;
            x /= subpixels;

            if (levelAccumulator > 0)
            {
                if (levelAccumulator >= 255)
                    callback.handleEdgeTablePixelFull (x);
                else
                    callback.handleEdgeTablePixel (x, levelAccumulator);
            }

            if (level > 0)
            {
                const int pixelCount = endOfRun - ++x;

                if (pixelCount > 0)
                    callback.handleEdgeTableLine (x, pixelCount, level);
            }

            levelAccumulator = (endX & 0xff) * level;
        }

        x = endX;
    }

    levelAccumulator /= subpixels;

    if (levelAccumulator > 0)
    {
        x /= subpixels;

        if (levelAccumulator >= 255)
            callback.handleEdgeTablePixelFull (x);
        else
            callback.handleEdgeTablePixel (x, levelAccumulator);
    }
}

struct TablePoint
{
    int x, level;
};

// The rows of one small shape as juce::EdgeTable builds them from the shape's edges: per row the
// points where edges cross it, each with its winding, then, once sanitised, the coverage level
// from each point to the next under the non-zero rule.
class ShapeTable
{
public:
    static constexpr int maxRows = 8;
    static constexpr int maxPoints = 32;

    ShapeTable (int imageWidth, int firstRowIndex, int rows) noexcept
        : firstRow (firstRowIndex), rowCount (rows), rightLimit (subpixels * imageWidth)
    {
    }

    // One straight edge, its ends' y already in 256ths; false when a row has no room left.
    bool addEdge (juce::Point<float> from, juce::Point<float> to, int fromY, int toY) noexcept
    {
        const int topLimit = subpixels * firstRow;
        auto y1 = fromY - topLimit;
        auto y2 = toY - topLimit;

        if (y1 == y2)
            return true;

        const auto startY = y1;
        int direction = -1;

        if (y1 > y2)
        {
            std::swap (y1, y2);
            direction = 1;
        }

        y1 = std::max (y1, 0);
        y2 = std::min (y2, subpixels * rowCount);

        if (y1 >= y2)
            return true;

        const double startX = 256.0f * from.x;
        const double multiplier = (to.x - from.x) / (to.y - from.y);
        const auto stepSize = stepSizeFor (multiplier);

        do
        {
            auto step = std::min (stepSize, y2 - y1);
            step = std::min (step, subpixels - (y1 & (subpixels - 1)));
            auto x = juce::roundToInt (startX + multiplier * ((y1 + (step >> 1)) - startY));
            x = x < 0 ? 0 : (x >= rightLimit ? rightLimit - 1 : x);

            const auto row = (size_t) (y1 >> 8);
            auto& count = counts[row];

            if (count == maxPoints)
                return false;

            rows[row][(size_t) count++] = { x, direction * step };
            y1 += step;
        }
        while (y1 < y2);

        return true;
    }

    // Windings to levels: the points of a row sorted, those at one x merged, every level the
    // absolute winding up to the next point, a full pixel's worth or more counting as 255.
    // Then each row as the edge table's iteration visits it.
    template <typename Callback>
    void fill (Callback& callback) noexcept
    {
        for (int row = 0; row < rowCount; ++row)
        {
            const int count = counts[(size_t) row];

            if (count < 2)
                continue;

            auto* items = rows[(size_t) row].data();
            auto* const end = items + count;

            // A handful of points: an insertion sort. Points at one x are merged below, so
            // their order does not matter.
            for (auto* next = items + 1; next < end; ++next)
            {
                const auto point = *next;
                auto* at = next;

                for (; at > items && (at - 1)->x > point.x; --at)
                    *at = *(at - 1);

                *at = point;
            }

            auto* out = items;
            int level = 0;

            for (auto* in = items; in < end;)
            {
                const int x = in->x;

                for (; in < end && in->x == x; ++in)
                    level += in->level;

                const int corrected = std::abs (level);
                *out++ = { x, corrected >= subpixels ? 255 : corrected };
            }

            (out - 1)->level = 0;
            callback.setEdgeTableYPos (firstRow + row);
            iterateRow (items, (int) (out - items), callback);
        }
    }

private:
    int firstRow, rowCount, rightLimit;
    std::array<int, maxRows> counts {};
    std::array<std::array<TablePoint, maxPoints>, maxRows> rows;
};

// Fills the closed polygon through the vertices; false when it is too big for a ShapeTable.
template <typename PixelType, size_t vertexCount>
bool fillPolygon (const juce::Image::BitmapData& pixels, const std::array<juce::Point<float>, vertexCount>& vertices,
                  juce::PixelARGB colour) noexcept
{
    std::array<int, vertexCount> ys;
    int top = INT_MAX, bottom = INT_MIN;

    for (size_t i = 0; i < vertexCount; ++i)
    {
        ys[i] = juce::roundToInt (vertices[i].y * 256.0f);
        top = std::min (top, ys[i]);
        bottom = std::max (bottom, ys[i]);
    }

    const int firstRow = std::max (floorDivide (top, subpixels), 0);
    const int endRow = std::min (ceilDivide (bottom, subpixels), pixels.height);

    if (endRow <= firstRow)
        return true;

    if (endRow - firstRow > ShapeTable::maxRows)
        return false;

    ShapeTable table (pixels.width, firstRow, endRow - firstRow);

    for (size_t i = 0; i < vertexCount; ++i)
    {
        const auto next = i + 1 == vertexCount ? 0 : i + 1;

        if (! table.addEdge (vertices[i], vertices[next], ys[i], ys[next]))
            return false;
    }

    ColourFiller<PixelType> filler { pixels, colour };
    table.fill (filler);
    return true;
}

// A line of some thickness from left to right at one height: the rectangle that
// juce::Path::addLineSegment makes of it has two upright edges, so every row it crosses holds
// one run from the left edge to the right one, at the level of the part of the row it covers.
template <typename PixelType>
void fillLevelLine (const juce::Image::BitmapData& pixels, juce::Line<float> line, float thickness, juce::PixelARGB colour) noexcept
{
    // juce::Line::getPointAlongLine with the line's length, which for a level line is exactly
    // the distance across.
    const float across = line.getEndX() - line.getStartX();

    if (across == 0.0f)
        return;

    const float offset = static_cast<float> ((double) (across * (thickness * 0.5f)) / std::abs ((double) across));
    auto top = juce::roundToInt ((line.getStartY() - offset) * 256.0f);
    auto bottom = juce::roundToInt ((line.getStartY() + offset) * 256.0f);

    if (top > bottom)
        std::swap (top, bottom);

    top = std::max (top, 0);
    bottom = std::min (bottom, subpixels * pixels.height);

    const int rightLimit = subpixels * pixels.width;
    const auto limitX = [rightLimit] (int x) { return x < 0 ? 0 : (x >= rightLimit ? rightLimit - 1 : x); };
    const int left = limitX (juce::roundToInt (256.0f * std::min (line.getStartX(), line.getEndX())));
    const int right = limitX (juce::roundToInt (256.0f * std::max (line.getStartX(), line.getEndX())));

    if (left == right)
        return;

    ColourFiller<PixelType> filler { pixels, colour };

#if PARTIVA_RASTER_AVX2
    if (cpuHasAvx2() && blendLevelRowsInBlocks<PixelType> (pixels, top, bottom, left, right, colour, filler.end))
        return;
#endif

    for (int y = top; y < bottom;)
    {
        const int step = std::min (bottom - y, subpixels - (y & (subpixels - 1)));
        const int level = step >= subpixels ? 255 : step;
        const std::array<TablePoint, 2> points { { { left, level }, { right, 0 } } };
        filler.setEdgeTableYPos (y >> 8);
        iterateRow (points.data(), 2, filler);
        y += step;
    }
}

// The segments juce::PathFlatteningIterator makes of one cubic when it needs no subdivision:
// to the midpoints of its de Casteljau steps, then to its end. False when it would subdivide.
bool flattenCubicOnce (juce::Point<float> p1, juce::Point<float> p2, juce::Point<float> p3, juce::Point<float> p4,
                       juce::Point<float>* out) noexcept
{
    const auto m1x = (p1.x + p2.x) * 0.5f, m1y = (p1.y + p2.y) * 0.5f;
    const auto m2x = (p3.x + p2.x) * 0.5f, m2y = (p3.y + p2.y) * 0.5f;
    const auto m3x = (p3.x + p4.x) * 0.5f, m3y = (p3.y + p4.y) * 0.5f;
    const auto m4x = (m1x + m2x) * 0.5f, m4y = (m1y + m2y) * 0.5f;
    const auto m5x = (m3x + m2x) * 0.5f, m5y = (m3y + m2y) * 0.5f;

    const auto error1X = m4x - p2.x, error1Y = m4y - p2.y;
    const auto error2X = m5x - p3.x, error2Y = m5y - p3.y;
    const auto tolerance = juce::Path::defaultToleranceForMeasurement;
    const auto toleranceSquared = tolerance * tolerance;

    const auto outsideTolerance = error1X * error1X + error1Y * error1Y > toleranceSquared
                               || error2X * error2X + error2Y * error2Y > toleranceSquared;
    const auto canBeSubdivided = (m4x != m1x && m4x != m2x) || (m4y != m1y && m4y != m2y)
                              || (m5x != m3x && m5x != m2x) || (m5y != m3y && m5y != m2y);

    if (outsideTolerance && canBeSubdivided)
        return false;

    out[0] = { m4x, m4y };
    out[1] = { m5x, m5y };
    out[2] = p4;
    return true;
}

// The outline that the edge table fills for juce::Path::addEllipse: its four cubics flattened;
// false when one of them is too curved to be flattened in one go.
bool ellipseOutline (juce::Rectangle<float> area, std::array<juce::Point<float>, 12>& outline) noexcept
{
    const auto hw = area.getWidth() * 0.5f;
    const auto hw55 = hw * 0.55f;
    const auto hh = area.getHeight() * 0.5f;
    const auto hh55 = hh * 0.55f;
    const auto cx = area.getX() + hw;
    const auto cy = area.getY() + hh;

    using P = juce::Point<float>;
    const std::array<std::array<P, 3>, 4> cubics { { { P (cx + hw55, cy - hh), P (cx + hw, cy - hh55), P (cx + hw, cy) },
                                                     { P (cx + hw, cy + hh55), P (cx + hw55, cy + hh), P (cx, cy + hh) },
                                                     { P (cx - hw55, cy + hh), P (cx - hw, cy + hh55), P (cx - hw, cy) },
                                                     { P (cx - hw, cy - hh55), P (cx - hw55, cy - hh), P (cx, cy - hh) } } };
    auto from = P (cx, cy - hh);

    for (size_t i = 0; i < cubics.size(); ++i)
    {
        if (! flattenCubicOnce (from, cubics[i][0], cubics[i][1], cubics[i][2], outline.data() + 3 * i))
            return false;

        from = cubics[i][2];
    }

    return true;
}

// Every pixel operation of the solid-colour filler scales the source by some m/256 before
// blending it: a lone pixel by its level, a run's pixels by their level plus one, a full pixel
// by 256. A dot, drawn from an edge table, touches each of its pixels once per row, so it is its
// rows of such multipliers, one per pixel, 0 past the row's pixels. Thousands of dots pick their
// masks from thousands at random, so a mask is kept in one cache line, for either pixel format.
struct alignas (64) DotMask
{
    // A dot three pixels across touches at most four pixels of a row and five rows.
    static constexpr int maxWidth = 4;
    static constexpr int maxRows = 5;

    std::array<std::array<juce::uint16, maxWidth>, maxRows> multipliers {};
    // Where each row starts, from the whole pixel the dot is placed at.
    std::array<juce::int8, maxRows> rowX {}, rowY {};
    int rowCount = 0;
};

static_assert (sizeof (DotMask) == 64);

// Notes the multipliers of an edge table's iteration instead of drawing them.
struct MaskRecorder
{
    DotMask& mask;
    int originX, originY;
    int pixelsInRow = 0;

    void setEdgeTableYPos (int y) noexcept
    {
        jassert (mask.rowCount < DotMask::maxRows);
        mask.rowY[(size_t) mask.rowCount++] = (juce::int8) (y - originY);
        pixelsInRow = 0;
    }

    void add (int x, int multiplier) noexcept
    {
        const auto row = (size_t) mask.rowCount - 1;

        if (pixelsInRow == 0)
            mask.rowX[row] = (juce::int8) (x - originX);

        jassert (x - originX == mask.rowX[row] + pixelsInRow && pixelsInRow < DotMask::maxWidth);
        mask.multipliers[row][(size_t) pixelsInRow++] = (juce::uint16) multiplier;
    }

    void handleEdgeTablePixel (int x, int level) noexcept { add (x, level); }
    void handleEdgeTablePixelFull (int x) noexcept { add (x, 256); }

    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        for (int i = 0; i < width; ++i)
            add (x + i, level + 1);
    }
};

// The view's dots, three pixels across, drawn from masks of the edge table's dot at every
// 64th of a pixel in x and in y, made once: a dot is placed to the nearest 64th, at most 1/128
// of a pixel from where the edge table would have put it, which moves the coverage of its rim
// pixels by a step or a few of 255.
constexpr float dotSize = SpectrumRaster::dotSize;
constexpr int dotPhases = 64;
static_assert (dotSize == 3.0f, "DotMask holds the pixels and rows of a dot three pixels across");

class DotMasks
{
public:
    static const DotMasks& get()
    {
        static const DotMasks masks;
        return masks;
    }

    const DotMask& at (int phaseX, int phaseY) const noexcept { return masks[(size_t) (phaseY * dotPhases + phaseX)]; }

private:
    DotMasks()
    {
        // Drawn into a blank image well away from its edges, as 64ths above a whole pixel.
        constexpr int origin = 8;
        constexpr int size = 2 * origin;

        for (int phaseY = 0; phaseY < dotPhases; ++phaseY)
        {
            for (int phaseX = 0; phaseX < dotPhases; ++phaseX)
            {
                const juce::Rectangle<float> area ((float) origin + (float) phaseX / (float) dotPhases,
                                                   (float) origin + (float) phaseY / (float) dotPhases, dotSize, dotSize);
                std::array<juce::Point<float>, 12> outline;
                [[maybe_unused]] const bool flat = ellipseOutline (area, outline);
                jassert (flat);

                std::array<int, 12> ys;
                int top = INT_MAX, bottom = INT_MIN;

                for (size_t i = 0; i < outline.size(); ++i)
                {
                    ys[i] = juce::roundToInt (outline[i].y * 256.0f);
                    top = std::min (top, ys[i]);
                    bottom = std::max (bottom, ys[i]);
                }

                const int firstRow = floorDivide (top, subpixels);
                ShapeTable table (size, firstRow, ceilDivide (bottom, subpixels) - firstRow);

                for (size_t i = 0; i < outline.size(); ++i)
                    table.addEdge (outline[i], outline[(i + 1) % outline.size()], ys[i], ys[(i + 1) % outline.size()]);

                MaskRecorder recorder { masks[(size_t) (phaseY * dotPhases + phaseX)], origin, origin };
                table.fill (recorder);
            }
        }
    }

    std::vector<DotMask> masks = std::vector<DotMask> ((size_t) (dotPhases * dotPhases));
};

// One pixel of a dot's row: its channels c become min (255, (c_source * m) / 256
// + c * (256 - (alpha_source * m) / 256) / 256), all divisions rounded down.
template <typename PixelType>
void blendDotPixel (PixelType& pixel, juce::PixelARGB colour, juce::uint32 m) noexcept
{
    juce::PixelARGB scaled;
    scaled.setARGB ((juce::uint8) ((colour.getAlpha() * m) >> 8), (juce::uint8) ((colour.getRed() * m) >> 8),
                    (juce::uint8) ((colour.getGreen() * m) >> 8), (juce::uint8) ((colour.getBlue() * m) >> 8));
    pixel.blend (scaled);
}

#if PARTIVA_RASTER_SSSE3
// Which of a row's four multipliers each 16-bit lane of sixteen bytes from its first pixel
// takes, the lanes of the even bytes and those of the odd ones: the bytes of the multiplier of
// the pixel the byte belongs to, none (0) past the fourth pixel.
template <typename PixelType>
struct DotLanes
{
    static constexpr int stride = (int) sizeof (PixelType);

    static constexpr std::array<juce::int8, 16> pick (int firstByte) noexcept
    {
        std::array<juce::int8, 16> control {};

        for (int lane = 0; lane < 8; ++lane)
        {
            const int pixel = (2 * lane + firstByte) / stride;
            control[(size_t) (2 * lane)] = (juce::int8) (pixel < DotMask::maxWidth ? 2 * pixel : -1);
            control[(size_t) (2 * lane + 1)] = (juce::int8) (pixel < DotMask::maxWidth ? 2 * pixel + 1 : -1);
        }

        return control;
    }

    alignas (16) static constexpr std::array<juce::int8, 16> even = pick (0);
    alignas (16) static constexpr std::array<juce::int8, 16> odd = pick (1);
};

// A whole dot, each row sixteen bytes at once from its first pixel, the bytes past its pixels
// under a multiplier of 0, which leaves them as they were.
template <typename PixelType>
PARTIVA_SSSE3_FUNCTION void blendDotRows (const juce::Image::BitmapData& pixels, int left, int top, const DotMask& mask,
                                          const DotColour& colour) noexcept
{
    const auto load = [] (const auto& lanes) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (lanes.data())); };
    const __m128i alpha = _mm_set1_epi16 ((short) colour.pixel.getAlpha());
    const __m128i full = _mm_set1_epi16 (0x100);
    const __m128i lowBytes = _mm_set1_epi16 (0x00ff);
    const __m128i evenSource = load (colour.even<PixelType>()), oddSource = load (colour.odd<PixelType>());
    const __m128i evenLanes = load (DotLanes<PixelType>::even), oddLanes = load (DotLanes<PixelType>::odd);

    for (int r = 0; r < mask.rowCount; ++r)
    {
        const __m128i multipliers = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (mask.multipliers[(size_t) r].data()));
        const __m128i m0 = _mm_shuffle_epi8 (multipliers, evenLanes), m1 = _mm_shuffle_epi8 (multipliers, oddLanes);
        const __m128i keep0 = _mm_sub_epi16 (full, _mm_srli_epi16 (_mm_mullo_epi16 (alpha, m0), 8));
        const __m128i keep1 = _mm_sub_epi16 (full, _mm_srli_epi16 (_mm_mullo_epi16 (alpha, m1), 8));
        const __m128i scaled0 = _mm_srli_epi16 (_mm_mullo_epi16 (evenSource, m0), 8);
        const __m128i scaled1 = _mm_srli_epi16 (_mm_mullo_epi16 (oddSource, m1), 8);

        auto* at = reinterpret_cast<__m128i*> (pixels.getPixelPointer (left + mask.rowX[(size_t) r], top + mask.rowY[(size_t) r]));
        const __m128i before = _mm_loadu_si128 (at);
        const __m128i even = _mm_add_epi16 (scaled0, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_and_si128 (before, lowBytes), keep0), 8));
        const __m128i odd = _mm_add_epi16 (scaled1, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_srli_epi16 (before, 8), keep1), 8));
        _mm_storeu_si128 (at, _mm_or_si128 (_mm_min_epi16 (even, lowBytes), _mm_slli_epi16 (_mm_min_epi16 (odd, lowBytes), 8)));
    }
}
#endif

#if PARTIVA_RASTER_AVX2
// Two rows at a time, one in each half of 32 bytes; a lone last row makes both halves, which
// come out the same.
template <typename PixelType>
PARTIVA_AVX2_FUNCTION void blendDotRowPairs (const juce::Image::BitmapData& pixels, int left, int top, const DotMask& mask,
                                             const DotColour& colour) noexcept
{
    const auto load = [] (const auto& lanes) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (lanes.data())); };
    const __m256i alpha = _mm256_set1_epi16 ((short) colour.pixel.getAlpha());
    const __m256i full = _mm256_set1_epi16 (0x100);
    const __m256i lowBytes = _mm256_set1_epi16 (0x00ff);
    const __m256i evenSource = _mm256_broadcastsi128_si256 (load (colour.even<PixelType>()));
    const __m256i oddSource = _mm256_broadcastsi128_si256 (load (colour.odd<PixelType>()));
    const __m256i evenLanes = _mm256_broadcastsi128_si256 (load (DotLanes<PixelType>::even));
    const __m256i oddLanes = _mm256_broadcastsi128_si256 (load (DotLanes<PixelType>::odd));

    for (int r = 0; r < mask.rowCount; r += 2)
    {
        const auto first = (size_t) r, second = (size_t) std::min (r + 1, mask.rowCount - 1);
        const auto multipliersOf = [&mask] (size_t row) { return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (mask.multipliers[row].data())); };
        auto* const low = reinterpret_cast<__m128i*> (pixels.getPixelPointer (left + mask.rowX[first], top + mask.rowY[first]));
        auto* const high = reinterpret_cast<__m128i*> (pixels.getPixelPointer (left + mask.rowX[second], top + mask.rowY[second]));

        const __m256i multipliers = _mm256_inserti128_si256 (_mm256_castsi128_si256 (multipliersOf (first)), multipliersOf (second), 1);
        const __m256i m0 = _mm256_shuffle_epi8 (multipliers, evenLanes), m1 = _mm256_shuffle_epi8 (multipliers, oddLanes);
        const __m256i keep0 = _mm256_sub_epi16 (full, _mm256_srli_epi16 (_mm256_mullo_epi16 (alpha, m0), 8));
        const __m256i keep1 = _mm256_sub_epi16 (full, _mm256_srli_epi16 (_mm256_mullo_epi16 (alpha, m1), 8));
        const __m256i scaled0 = _mm256_srli_epi16 (_mm256_mullo_epi16 (evenSource, m0), 8);
        const __m256i scaled1 = _mm256_srli_epi16 (_mm256_mullo_epi16 (oddSource, m1), 8);

        const __m256i before = _mm256_inserti128_si256 (_mm256_castsi128_si256 (_mm_loadu_si128 (low)), _mm_loadu_si128 (high), 1);
        const __m256i even = _mm256_add_epi16 (scaled0, _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_and_si256 (before, lowBytes), keep0), 8));
        const __m256i odd = _mm256_add_epi16 (scaled1, _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_srli_epi16 (before, 8), keep1), 8));
        const __m256i after = _mm256_or_si256 (_mm256_min_epi16 (even, lowBytes), _mm256_slli_epi16 (_mm256_min_epi16 (odd, lowBytes), 8));
        _mm_storeu_si128 (low, _mm256_castsi256_si128 (after));
        _mm_storeu_si128 (high, _mm256_extracti128_si256 (after, 1));
    }
}
#endif

template <typename PixelType>
void fillDotFromMask (const juce::Image::BitmapData& pixels, juce::Rectangle<float> area, const DotColour& colour) noexcept
{
    const auto place = [] (float position, int& whole)
    {
        const auto floor = std::floor (position);
        auto phase = juce::roundToInt ((position - floor) * (float) dotPhases);
        whole = (int) floor;

        if (phase == dotPhases)
        {
            phase = 0;
            ++whole;
        }

        return phase;
    };

    int left = 0, top = 0;
    const int phaseX = place (area.getX(), left);
    const int phaseY = place (area.getY(), top);
    const auto& mask = DotMasks::get().at (phaseX, phaseY);
    constexpr int stride = (int) sizeof (PixelType);

#if PARTIVA_RASTER_SSSE3
    // Sixteen bytes from each row's first pixel must lie inside the image.
    if (cpuHasSsse3() && left >= 0 && top >= 0 && top + DotMask::maxRows <= pixels.height
        && (left + DotMask::maxWidth) * stride + 16 <= pixels.width * stride)
    {
       #if PARTIVA_RASTER_AVX2
        if (cpuHasAvx2())
        {
            blendDotRowPairs<PixelType> (pixels, left, top, mask, colour);
            return;
        }
       #endif

        blendDotRows<PixelType> (pixels, left, top, mask, colour);
        return;
    }
#endif

    // Near the image's edges: the pixels that lie inside it, one at a time.
    for (int r = 0; r < mask.rowCount; ++r)
    {
        const int y = top + mask.rowY[(size_t) r];

        if (! juce::isPositiveAndBelow (y, pixels.height))
            continue;

        for (int i = 0; i < DotMask::maxWidth; ++i)
        {
            const int x = left + mask.rowX[(size_t) r] + i;
            const auto m = mask.multipliers[(size_t) r][(size_t) i];

            if (m > 0 && juce::isPositiveAndBelow (x, pixels.width))
                blendDotPixel (*reinterpret_cast<PixelType*> (pixels.getPixelPointer (x, y)), colour.pixel, m);
        }
    }
}

template <typename PixelType>
void fillPathWithRenderer (const juce::Image::BitmapData& pixels, const juce::Path& path, juce::PixelARGB colour)
{
    const juce::EdgeTable table ({ 0, 0, pixels.width, pixels.height }, path, {});
    ColourFiller<PixelType> filler { pixels, colour };
    table.iterate (filler);
}
} // namespace

SpectrumRaster::SpectrumRaster (juce::Image& target)
    : pixels (target, juce::Image::BitmapData::readWrite),
      rgb (target.getFormat() == juce::Image::RGB)
{
    jassert ((rgb && pixels.pixelStride == 3) || (target.getFormat() == juce::Image::ARGB && pixels.pixelStride == 4));
}

void SpectrumRaster::drawLine (juce::Line<float> line, float thickness, juce::Colour colour)
{
    if (colour != lastLineColour)
    {
        lastLineColour = colour;
        lastLineFill = colour.getPixelARGB();
    }

    const auto fill = lastLineFill;

    if (line.getStartY() == line.getEndY())
    {
        if (rgb)
            fillLevelLine<juce::PixelRGB> (pixels, line, thickness, fill);
        else
            fillLevelLine<juce::PixelARGB> (pixels, line, thickness, fill);

        return;
    }

    // Any other line: the four corners as juce::Path::addLineSegment places them.
    const auto reversed = line.reversed();
    const auto half = thickness * 0.5f;
    const std::array<juce::Point<float>, 4> corners { line.getPointAlongLine (0, half), line.getPointAlongLine (0, -half),
                                                      reversed.getPointAlongLine (0, half),
                                                      reversed.getPointAlongLine (0, -half) };

    if (! (rgb ? fillPolygon<juce::PixelRGB> (pixels, corners, fill) : fillPolygon<juce::PixelARGB> (pixels, corners, fill)))
    {
        juce::Path path;
        path.addLineSegment (line, thickness);
        fillWithRenderer (path, colour);
    }
}

void SpectrumRaster::fillDot (juce::Point<float> centre, juce::Colour colour)
{
    const auto area = dotArea (centre);

    // Thousands of dots come in a couple of colours.
    if (dotColour == nullptr || colour != lastDotColour)
    {
        dotColour = std::make_unique<DotColour> (colour.getPixelARGB());
        lastDotColour = colour;
    }

    if (rgb)
        fillDotFromMask<juce::PixelRGB> (pixels, area, *dotColour);
    else
        fillDotFromMask<juce::PixelARGB> (pixels, area, *dotColour);
}

SpectrumRaster::~SpectrumRaster() = default;

void SpectrumRaster::fillEllipse (juce::Rectangle<float> area, juce::Colour colour)
{
    const auto fill = colour.getPixelARGB();
    std::array<juce::Point<float>, 12> outline;

    if (ellipseOutline (area, outline)
        && (rgb ? fillPolygon<juce::PixelRGB> (pixels, outline, fill) : fillPolygon<juce::PixelARGB> (pixels, outline, fill)))
        return;

    juce::Path path;
    path.addEllipse (area);
    fillWithRenderer (path, colour);
}

// Shapes too big for a ShapeTable: the renderer's own edge table, filled the same way.
void SpectrumRaster::fillWithRenderer (const juce::Path& path, juce::Colour colour)
{
    if (rgb)
        fillPathWithRenderer<juce::PixelRGB> (pixels, path, colour.getPixelARGB());
    else
        fillPathWithRenderer<juce::PixelARGB> (pixels, path, colour.getPixelARGB());
}

} // namespace partiva
