#pragma once

// What this owes to JUCE 7.0.5. The raster does not go through JUCE's software renderer; it
// repeats, step for step, the parts of it that decide a pixel, so that the spectrum view's
// picture comes out as Graphics would have drawn it (SpectrumView::paintShapes draws it that
// way; shapes too big for the raster's own tables go through juce::EdgeTable itself):
//   - juce::EdgeTable's construction from a path (juce_EdgeTable.cpp): ends in 256ths of a pixel
//     by roundToInt, each edge walked in steps of 256 / (1 + |dx/dy|) (1 to 256) that stop at
//     every row, x taken at a step's middle and clamped to the clip, the step's length as its
//     winding; then sanitiseLevels: a row's points sorted, those at one x merged, the non-zero
//     winding up to the next point as its level, 255 at most;
//   - EdgeTable::iterate: a row's levels summed per pixel, the pixels and runs handed out;
//   - the path: juce::Path::addLineSegment's four corners (juce::Line::getPointAlongLine at
//     plus and minus half the thickness) and juce::Path::addEllipse's four cubics, flattened as
//     juce::PathFlatteningIterator flattens a cubic within defaultToleranceForMeasurement;
//   - the blend of RenderingHelpers::EdgeTableFillers::SolidColour: a pixel by its level, a run
//     at its level plus one, both through PixelRGB / PixelARGB::blend (each channel
//     source * m / 256 + destination * (256 - source alpha * m / 256) / 256, rounded down, at
//     most 255), a run that comes out opaque set instead of blended.
// The dots alone are not exact: each is placed to the nearest 64th of a pixel (see fillDot).
// Guarded by SpectrumRaster.LinesAndEllipsesMatchTheRendererPixelForPixel (lines and ellipses
// bit for bit, on RGB and ARGB, along every instruction set),
// SpectrumRaster.DotsDifferOnlyInTheirRimAndByAFewSteps, SpectrumRaster.DotsAreTheSameAlongEveryPath,
// SpectrumView.PaintShowsWhatItsShapesDraw and SpectrumView.DrawsItsDotsThroughTheRaster.
// Another JUCE whose renderer rounds differently fails the first of them: follow its code here,
// or let the view draw with paintShapes at the renderer's cost.

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace partiva
{

// Draws thick lines and small ellipses straight into an RGB or ARGB image, pixel for pixel as
// JUCE's software renderer paints Graphics::drawLine with a thickness and Graphics::fillEllipse
// into such an image at scale 1 whose clip holds the whole shape. The renderer builds an edge table over
// its whole clip for every shape and blends a pixel at a time; a spectrum of thousands of
// partials drawn that way costs tens of milliseconds. Here each shape gets a table of its own
// rows, on the stack, and runs of pixels are blended several at a time with the renderer's own
// integer arithmetic, so every pixel comes out the same.
class SpectrumRaster
{
public:
    // The image must stay alive and unchanged in size while the raster draws into it.
    explicit SpectrumRaster (juce::Image& target);
    ~SpectrumRaster();

    // As Graphics::drawLine (line, thickness) in that colour.
    void drawLine (juce::Line<float> line, float thickness, juce::Colour colour);

    // As Graphics::fillEllipse (area) in that colour.
    void fillEllipse (juce::Rectangle<float> area, juce::Colour colour);

    // The spectrum's dots: this many pixels across, centred on their points.
    static constexpr float dotSize = 3.0f;

    // The area of the dot centred there, as Graphics::fillEllipse is given it.
    static juce::Rectangle<float> dotArea (juce::Point<float> centre) noexcept
    {
        return { centre.x - dotSize * 0.5f, centre.y - dotSize * 0.5f, dotSize, dotSize };
    }

    // As Graphics::fillEllipse (dotArea (centre)) with the area moved to the nearest 64th of a
    // pixel, from masks made once: the view's thousands of dots cost a copy each.
    void fillDot (juce::Point<float> centre, juce::Colour colour);

    struct DotColour;

private:
    void fillWithRenderer (const juce::Path& path, juce::Colour colour);

    juce::Image::BitmapData pixels;
    bool rgb;
    std::unique_ptr<DotColour> dotColour;
    juce::Colour lastDotColour;
    // Thousands of lines come in a few colours too; their premultiplied pixel, kept.
    juce::Colour lastLineColour;
    juce::PixelARGB lastLineFill { 0, 0, 0, 0 };

    JUCE_DECLARE_NON_COPYABLE (SpectrumRaster)
};

} // namespace partiva
