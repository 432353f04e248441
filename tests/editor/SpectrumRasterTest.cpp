/*
 * Compares SpectrumRaster, which draws lines, ellipses and dots straight into an image, with
 * JUCE's software renderer drawing the same shapes. TwoCopies starts both from one noisy image, so
 * blending onto uneven pixels shows up in the result. Lines and ellipses must match pixel for
 * pixel along every drawing path and in both formats. Dots may differ only close to their own
 * centre and by at most 4 steps, and the same dots must come out identical along every path.
 */
#include "ComponentTestSupport.h"

#include "EveryDrawingPath.h"

#include "editor/SpectrumRaster.h"

#include <cmath>
#include <functional>
#include <vector>

namespace partiva::test
{
namespace
{
// A software image filled by withNoise with the fixed seed 17 and opaque alpha, so both copies,
// and every run, start from the same pixels.
juce::Image noise (juce::Image::PixelFormat format, int width, int height)
{
    return withNoise (juce::Image (format, width, height, false, juce::SoftwareImageType()), 17, NoiseAlpha::opaque);
}

// The same shapes drawn by the software renderer and by the raster, each into its own copy.
struct TwoCopies
{
    // rastered is copied from rendered, so the two start out identical and any difference comes
    // from the drawing.
    TwoCopies (juce::Image::PixelFormat format, int width, int height)
        : rendered (noise (format, width, height)), rastered (rendered.createCopy())
    {
    }

    // The Graphics lives in its own scope and goes out of scope before the raster is made; each
    // call builds a new SpectrumRaster on the second copy.
    void draw (const std::function<void (juce::Graphics&)>& byRenderer, const std::function<void (SpectrumRaster&)>& byRaster)
    {
        {
            juce::Graphics g (rendered);
            byRenderer (g);
        }

        SpectrumRaster raster (rastered);
        byRaster (raster);
    }

    juce::Image rendered, rastered;
};

juce::Colour randomColour (juce::Random& random)
{
    // Any RGB from a random 32-bit value, then a random alpha between 0 and 1, so nearly every
    // shape is blended rather than copied over.
    return juce::Colour ((juce::uint32) random.nextInt()).withAlpha (random.nextFloat());
}

// RGB has no alpha channel and ARGB does; every test runs on both.
const juce::Image::PixelFormat formats[] { juce::Image::RGB, juce::Image::ARGB };

TEST (SpectrumRaster, LinesAndEllipsesMatchTheRendererPixelForPixel)
{
    struct ShapeCase
    {
        const char* name;
        std::function<void (juce::Random&, TwoCopies&)> drawOne;
    };

    const auto line = [] (juce::Line<float> l, float thickness, juce::Colour colour, TwoCopies& copies)
    {
        copies.draw ([&] (juce::Graphics& g) { g.setColour (colour); g.drawLine (l, thickness); },
                     [&] (SpectrumRaster& raster) { raster.drawLine (l, thickness, colour); });
    };

    const ShapeCase cases[] {
        { "level lines, either way, some partly outside",
          [&] (juce::Random& r, TwoCopies& c)
          {
              // y falls between -5 and 85 on an 80-pixel-high image, and the x ends fall between
              // -10 and 130 across 120 pixels in either order, so some lines lie partly or wholly
              // outside.
              const float y = r.nextFloat() * 90.0f - 5.0f;
              line ({ r.nextFloat() * 140.0f - 10.0f, y, r.nextFloat() * 140.0f - 10.0f, y }, 0.2f + r.nextFloat() * 3.0f,
                    randomColour (r), c);
          } },
        { "stems from a whole pixel, as the spectrum draws them",
          [&] (juce::Random& r, TwoCopies& c)
          {
              const float y = 2.0f + r.nextFloat() * 76.0f;
              // Each line starts at x = 45, on a pixel boundary, with a thickness of either 1 or
              // 1.4.
              line ({ 45.0f, y, 45.0f + r.nextFloat() * 70.0f, y }, r.nextBool() ? 1.4f : 1.0f, randomColour (r), c);
          } },
        { "slanted lines",
          [&] (juce::Random& r, TwoCopies& c)
          {
              line ({ r.nextFloat() * 120.0f, r.nextFloat() * 80.0f, r.nextFloat() * 120.0f, r.nextFloat() * 80.0f },
                    0.5f + r.nextFloat() * 2.0f, randomColour (r), c);
          } },
        { "small and large ellipses",
          [&] (juce::Random& r, TwoCopies& c)
          {
              // Half the ellipses are 1 to 6 pixels wide and half are 10 to 60; the height is 0.5
              // to 1.5 times the width.
              const float size = r.nextBool() ? 1.0f + r.nextFloat() * 5.0f : 10.0f + r.nextFloat() * 50.0f;
              const juce::Rectangle<float> area (r.nextFloat() * 120.0f - 5.0f, r.nextFloat() * 80.0f - 5.0f, size,
                                                 size * (0.5f + r.nextFloat()));
              const auto colour = randomColour (r);
              c.draw ([&] (juce::Graphics& g) { g.setColour (colour); g.fillEllipse (area); },
                      [&] (SpectrumRaster& raster) { raster.fillEllipse (area, colour); });
          } },
    };

    for (const auto& path : everyDrawingPath)
    {
        const ScopedDrawingPath scopedPath (path);

        for (const auto format : formats)
        {
            for (const auto& shapeCase : cases)
            {
                SCOPED_TRACE (juce::String (shapeCase.name) + (format == juce::Image::RGB ? " on RGB" : " on ARGB") + " with " + path.name);
                // The seed is reset for every case, so each path and format draws the same 300
                // shapes.
                juce::Random random (42);
                TwoCopies copies (format, 120, 80);

                // Many shapes over each other, so that every one blends onto what the others left.
                for (int i = 0; i < 300; ++i)
                    shapeCase.drawOne (random, copies);

                EXPECT_TRUE (sameImages (copies.rastered, copies.rendered));
            }
        }
    }
}

TEST (SpectrumRaster, DotsDifferOnlyInTheirRimAndByAFewSteps)
{
    for (const auto format : formats)
    {
        SCOPED_TRACE (format == juce::Image::RGB ? "RGB" : "ARGB");
        juce::Random random (7);

        for (int i = 0; i < 400; ++i)
        {
            // One dot at a time, so that a difference can be told from the dot's own rim; some
            // at or across the image's edges, some translucent.
            TwoCopies copies (format, 24, 24);
            // Centres fall between -1 and 25 on a 24-pixel image, so some dots sit on or past the
            // edges.
            const juce::Point<float> centre (random.nextFloat() * 26.0f - 1.0f, random.nextFloat() * 26.0f - 1.0f);
            const auto area = SpectrumRaster::dotArea (centre);
            // Every fourth dot keeps its random alpha; the others are made opaque.
            const auto colour = i % 4 == 0 ? randomColour (random) : randomColour (random).withAlpha ((juce::uint8) 255);
            copies.draw ([&] (juce::Graphics& g) { g.setColour (colour); g.fillEllipse (area); },
                         [&] (SpectrumRaster& raster) { raster.fillDot (centre, colour); });

            const auto difference = compareImages (copies.rastered, copies.rendered);
            // A fatal assertion stops at the first bad dot, so the failure message names its
            // centre.
            ASSERT_LE (difference.largest, 4) << "dot at " << centre.toString() << ": " << difference.describe();

            if (difference.pixels > 0)
            {
                // The worst pixel is measured from its middle (hence +0.5) to the dot's centre; it
                // must lie within 2.5 pixels, so differences stay on the dot's rim.
                ASSERT_LT (difference.largestAt.toFloat().translated (0.5f, 0.5f).getDistanceFrom (centre), 2.5f)
                    << "dot at " << centre.toString() << ": " << difference.describe();
            }
        }
    }
}

// The same dots, on the same pixels, come out the same along every path: near the image's edges
// a pixel at a time, elsewhere whole rows, or two rows at once.
TEST (SpectrumRaster, DotsAreTheSameAlongEveryPath)
{
    for (const auto format : formats)
    {
        SCOPED_TRACE (format == juce::Image::RGB ? "RGB" : "ARGB");
        // One starting image, copied once for each path, so every path draws onto identical
        // pixels.
        const auto before = noise (format, 40, 30);
        std::vector<juce::Image> drawn;

        for (const auto& path : everyDrawingPath)
        {
            const ScopedDrawingPath scopedPath (path);
            auto image = before.createCopy();
            {
                SpectrumRaster raster (image);
                // Seed 11 for each path gives the same 600 dots in the same order.
                juce::Random random (11);

                // Dots over each other, translucent and opaque, some across the image's edges.
                for (int i = 0; i < 600; ++i)
                {
                    const juce::Point<float> centre (random.nextFloat() * 44.0f - 2.0f, random.nextFloat() * 34.0f - 2.0f);
                    raster.fillDot (centre, randomColour (random));
                }
            }
            drawn.push_back (image);
        }

        // Every path after the first is compared with drawn[0], and a failure names that path.
        for (size_t i = 1; i < drawn.size(); ++i)
        {
            EXPECT_TRUE (sameImages (drawn[i], drawn[0])) << everyDrawingPath[i].name;
        }
    }
}

} // namespace
} // namespace partiva::test
