/*
 * Checks that drawOpaquePicture leaves exactly the pixels that juce::Graphics::drawImageAt leaves,
 * for every drawing path, three kinds of target image and eleven ways of setting up the graphics
 * context. Each case paints one noisy RGB picture onto two copies of the same noisy target, once
 * each way, and compares the two results. A custom pixel-data class adds an RGB target whose
 * pixels are four bytes apart, next to JUCE's own software RGB and ARGB images.
 */
#include "ComponentTestSupport.h"

#include "EveryDrawingPath.h"

#include "editor/OpaquePictureCopy.h"

#include <cstring>
#include <functional>
#include <vector>

namespace partiva::test
{
namespace
{
// An RGB image whose pixels take four bytes, as Windows keeps a window's image.
class FourByteRgbPixelData : public juce::ImagePixelData
{
public:
    // Sizes the buffer at four bytes per pixel, 96000 bytes for 200 by 120, and fills it with a
    // nonzero byte rather than leaving it zeroed.
    FourByteRgbPixelData (int w, int h) : juce::ImagePixelData (juce::Image::RGB, w, h), bytes ((size_t) (w * h * 4), 0x5a) {}

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        // Announces a change before handing out the renderer, since anything drawn through it
        // writes straight into this data.
        sendDataChangeMessage();
        // The renderer wraps an Image that shares this pixel data through the reference-counted
        // pointer, so drawing lands in bytes.
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (juce::ImagePixelData::Ptr (this)));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // Byte offset of pixel (x, y) at four bytes per pixel: for x 3, y 2 and width 200 this is
        // 12 + 1600 = 1612.
        const auto offset = (size_t) (x * 4 + y * width * 4);
        bitmap.pixelFormat = pixelFormat;
        bitmap.pixelStride = 4;
        bitmap.lineStride = width * 4;
        bitmap.data = bytes.data() + offset;
        // Size counts the bytes from the requested pixel to the end of the buffer.
        bitmap.size = bytes.size() - offset;

        // Only writable access counts as a change; read-only access sends nothing.
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto* copy = new FourByteRgbPixelData (width, height);
        // Copies the bytes so a clone, such as one made by createCopy, can be painted without
        // touching the image it came from.
        copy->bytes = bytes;
        return juce::ImagePixelData::Ptr (copy);
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    std::vector<juce::uint8> bytes;
};

enum class Target { rgb, argb, fourByteRgb };

// Every pixel different, alpha too, so that a pixel copied wrongly, twice or not at all shows.
juce::Image pixelsOfEveryColour (Target target, int width, int height, int seed)
{
    // The four-byte case wraps the custom data, and the other two use an uncleared software image
    // of the chosen format.
    const auto image = target == Target::fourByteRgb
                     ? juce::Image (juce::ImagePixelData::Ptr (new FourByteRgbPixelData (width, height)))
                     : juce::Image (target == Target::rgb ? juce::Image::RGB : juce::Image::ARGB, width, height, false,
                                    juce::SoftwareImageType());
    return withNoise (image, seed, NoiseAlpha::random);
}

TEST (OpaquePictureCopy, PaintsWhatDrawImageAtPaints)
{
    struct ContextCase
    {
        const char* name;
        std::function<void (juce::Graphics&)> prepare;
    };

    const ContextCase cases[] {
        { "the whole image", [] (juce::Graphics&) {} },
        { "at an origin, partly past the right and bottom", [] (juce::Graphics& g) { g.setOrigin ({ 71, 45 }); } },
        { "at a negative origin, partly past the left and top", [] (juce::Graphics& g) { g.setOrigin ({ -37, -21 }); } },
        { "clipped to rectangles, one partly outside",
          [] (juce::Graphics& g)
          {
              // The third rectangle reaches past the 200 by 120 target on both axes, so clipping
              // must also cut at the image edge.
              juce::RectangleList<int> clip ({ 3, 4, 50, 7 });
              clip.add ({ 60, 20, 90, 50 });
              clip.add ({ 180, 100, 60, 60 });
              g.reduceClipRegion (clip);
              g.setOrigin ({ 5, 9 });
          } },
        { "with holes cut in its clip",
          [] (juce::Graphics& g)
          {
              g.excludeClipRegion ({ 20, 0, 10, 200 });
              g.excludeClipRegion ({ 0, 30, 300, 2 });
              g.excludeClipRegion ({ 70, 60, 1, 1 });
          } },
        { "inside a translucent layer", [] (juce::Graphics& g) { g.reduceClipRegion ({ 10, 10, 120, 80 }); g.beginTransparencyLayer (0.6f); } },
        { "translucent", [] (juce::Graphics& g) { g.setOpacity (0.5f); } },
        { "fully transparent", [] (juce::Graphics& g) { g.setOpacity (0.0f); } },
        { "clipped to a curve", [] (juce::Graphics& g) { juce::Path p; p.addEllipse (10.0f, 5.0f, 130.0f, 70.0f); g.reduceClipRegion (p); } },
        { "scaled", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (1.5f)); } },
        { "with nothing left to paint", [] (juce::Graphics& g) { g.reduceClipRegion ({ 400, 400, 5, 5 }); } },
    };

    // The 150 by 90 picture is smaller than the target, so some target pixels stay as they were;
    // at origin (71, 45) it reaches x 221 and y 135, past the target's edges.
    const auto picture = pixelsOfEveryColour (Target::rgb, 150, 90, 3);

    for (const auto& path : everyDrawingPath)
    {
        const ScopedDrawingPath scopedPath (path);

        for (const auto kind : { Target::rgb, Target::argb, Target::fourByteRgb })
        {
            for (const auto& contextCase : cases)
            {
                const char* targetName = kind == Target::rgb ? " on RGB" : kind == Target::argb ? " on ARGB" : " on RGB in four bytes";
                SCOPED_TRACE (juce::String (contextCase.name) + targetName + " with " + path.name);
                // Seed 5 differs from the picture's seed 3, so picture and target pixels differ.
                const auto before = pixelsOfEveryColour (kind, 200, 120, 5);
                // Both images start from identical pixels, so any difference after painting comes
                // from the two drawing calls.
                auto byJuce = before.createCopy();
                auto copied = before.createCopy();

                const auto paint = [&] (juce::Image& target, bool ours)
                {
                    juce::Graphics g (target);
                    contextCase.prepare (g);

                    if (ours)
                        drawOpaquePicture (g, picture);
                    else
                        g.drawImageAt (picture, 0, 0);

                    // The layer must be ended while g still exists, or its contents never reach
                    // the target.
                    if (juce::String (contextCase.name).contains ("layer"))
                        g.endTransparencyLayer();
                };

                paint (byJuce, false);
                paint (copied, true);

                EXPECT_TRUE (sameImages (copied, byJuce));
            }
        }
    }
}

} // namespace
} // namespace partiva::test
