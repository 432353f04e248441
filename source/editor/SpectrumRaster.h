#pragma once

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

    // A dot three pixels across as Graphics::fillEllipse draws it with its area moved to the
    // nearest 64th of a pixel; other sizes as fillEllipse.
    void fillDot (juce::Rectangle<float> area, juce::Colour colour);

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
