#include "OpaquePictureCopy.h"

#include "CpuFeatures.h"

#include <cstring>
#include <typeinfo>

namespace partiva
{
namespace
{
using RendererState = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleClip = juce::RenderingHelpers::ClipRegions<RendererState>::RectangleListRegion;

// The renderer keeps its target image, clip and origin in a protected stack of states; a
// pointer to that member, named through a class derived from the renderer, reads it from any.
struct SoftwareRendererStack : juce::LowLevelGraphicsSoftwareRenderer
{
    static const RendererState& currentState (juce::LowLevelGraphicsSoftwareRenderer& renderer) noexcept
    {
        return *(renderer.*(&SoftwareRendererStack::stack));
    }
};

// An RGB pixel's bytes stand where an ARGB pixel keeps the same channels, its alpha last.
constexpr bool rgbBytesLeadArgb = (int) juce::PixelRGB::indexR == (int) juce::PixelARGB::indexR
                               && (int) juce::PixelRGB::indexG == (int) juce::PixelARGB::indexG
                               && (int) juce::PixelRGB::indexB == (int) juce::PixelARGB::indexB && (int) juce::PixelARGB::indexA == 3;

#if PARTIVA_X86_FEATURES
// Sixteen pixels at a time: four of them from each twelve bytes, an opaque alpha after each.
PARTIVA_SSSE3_FUNCTION int widenBlocksOf16 (juce::uint8* dest, const juce::uint8* src, int count) noexcept
{
    const __m128i spread = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32 ((int) 0xff000000u);
    int done = 0;

    for (; done + 16 <= count; done += 16)
    {
        const auto* in = reinterpret_cast<const __m128i*> (src + 3 * done);
        auto* out = reinterpret_cast<__m128i*> (dest + 4 * done);
        const __m128i a = _mm_loadu_si128 (in), b = _mm_loadu_si128 (in + 1), c = _mm_loadu_si128 (in + 2);
        _mm_storeu_si128 (out, _mm_or_si128 (_mm_shuffle_epi8 (a, spread), opaque));
        _mm_storeu_si128 (out + 1, _mm_or_si128 (_mm_shuffle_epi8 (_mm_alignr_epi8 (b, a, 12), spread), opaque));
        _mm_storeu_si128 (out + 2, _mm_or_si128 (_mm_shuffle_epi8 (_mm_alignr_epi8 (c, b, 8), spread), opaque));
        _mm_storeu_si128 (out + 3, _mm_or_si128 (_mm_shuffle_epi8 (_mm_srli_si128 (c, 4), spread), opaque));
    }

    return done;
}
#endif

// A row as the renderer's image fill copies it at full opacity: RGB bytes as they are, onto ARGB
// as opaque pixels. An RGB target may keep its pixels in four bytes (Windows does so for a
// window's image); the fourth byte is left as it is.
void copyPictureRow (juce::uint8* dest, int destStride, bool argbTarget, const juce::uint8* src, int count) noexcept
{
    if (! argbTarget)
    {
        if (destStride == 3)
        {
            std::memcpy (dest, src, (size_t) count * 3);
            return;
        }

        for (int i = 0; i < count; ++i)
            std::memcpy (dest + i * destStride, src + i * 3, 3);

        return;
    }

    int done = 0;

    if constexpr (rgbBytesLeadArgb)
    {
       #if PARTIVA_X86_FEATURES
        if (cpuHasSsse3())
            done = widenBlocksOf16 (dest, src, count);
       #endif
    }

    const auto* from = reinterpret_cast<const juce::PixelRGB*> (src);
    auto* to = reinterpret_cast<juce::PixelARGB*> (dest);

    for (; done < count; ++done)
        to[done].set (from[done]);
}

bool copyThroughRectangles (juce::Graphics& g, const juce::Image& picture)
{
    auto& context = g.getInternalContext();

    if (typeid (context) != typeid (juce::LowLevelGraphicsSoftwareRenderer) || picture.getFormat() != juce::Image::RGB)
        return false;

    const auto& state = SoftwareRendererStack::currentState (static_cast<juce::LowLevelGraphicsSoftwareRenderer&> (context));

    // An empty clip or a transparent colour draws nothing.
    if (state.clip == nullptr || state.fillType.colour.isTransparent())
        return true;

    const auto* clip = dynamic_cast<const RectangleClip*> (state.clip.get());
    const auto format = state.image.getFormat();

    if (clip == nullptr || ! state.transform.isOnlyTranslated || state.fillType.colour.getAlpha() != 0xff
        || (format != juce::Image::RGB && format != juce::Image::ARGB))
        return false;

    const auto placed = picture.getBounds() + state.transform.offset;
    const auto area = clip->clip.getBounds().getIntersection (placed).getIntersection (state.image.getBounds());

    if (area.isEmpty())
        return true;

    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    auto target = state.image;
    const juce::Image::BitmapData to (target, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      juce::Image::BitmapData::readWrite);
    const bool argbTarget = format == juce::Image::ARGB;

    if (from.pixelStride != 3 || to.pixelStride < 3 || (argbTarget && to.pixelStride != 4))
        return false;

    for (const auto& rectangle : clip->clip)
    {
        const auto part = rectangle.getIntersection (area);

        for (int y = part.getY(); y < part.getBottom(); ++y)
            copyPictureRow (to.getPixelPointer (part.getX() - area.getX(), y - area.getY()), to.pixelStride, argbTarget,
                            from.getPixelPointer (part.getX() - placed.getX(), y - placed.getY()), part.getWidth());
    }

    return true;
}
} // namespace

void drawOpaquePicture (juce::Graphics& g, const juce::Image& picture)
{
    if (! copyThroughRectangles (g, picture))
        g.drawImageAt (picture, 0, 0);
}

} // namespace partiva
