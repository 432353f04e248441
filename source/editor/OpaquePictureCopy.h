#pragma once

#include <juce_graphics/juce_graphics.h>

namespace partiva
{

// Draws an RGB picture with its top left at the context's origin, pixel for pixel as
// Graphics::drawImageAt (picture, 0, 0). For that JUCE's software renderer makes an edge table
// of the whole picture, cuts the clip out of it row by row and copies a pixel at a time; where
// the context is that renderer, translating only, with a clip of rectangles and full opacity,
// this copies the rows inside the clip straight into its image instead. Any other context,
// transform, clip, opacity or picture goes to drawImageAt.
void drawOpaquePicture (juce::Graphics& g, const juce::Image& picture);

} // namespace partiva
