#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace partiva::test
{

// The largest difference of any channel, alpha included, between two colours.
inline int largestChannelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}

enum class NoiseAlpha
{
    opaque,
    random
};

// The image with a colour of its own in every pixel, drawn from the seed, so that a pixel
// blended, copied wrongly, twice or not at all shows: opaque, or with an alpha as random.
inline juce::Image withNoise (juce::Image image, int seed, NoiseAlpha alpha)
{
    juce::Random random (seed);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour colour ((juce::uint32) random.nextInt());
            image.setPixelAt (x, y, alpha == NoiseAlpha::opaque ? colour.withAlpha ((juce::uint8) 255) : colour);
        }
    }

    return image;
}

// How two images differ where both have pixels. Images of one format and pixel size differ in
// a pixel whose bytes differ, a byte that its colour does not show included; others in a pixel
// whose colour (as getPixelAt reads it) differs.
struct ImageDifference
{
    int pixels = 0;
    juce::Point<int> first;                 // row by row
    juce::Colour firstShown, firstExpected;
    int largest = 0;                        // of any channel, alpha included
    juce::Point<int> largestAt;             // the first pixel that differs by that much

    juce::String describe() const
    {
        if (pixels == 0)
            return "no pixel differs";

        auto text = juce::String (pixels) + (pixels == 1 ? " pixel differs" : " pixels differ") + ", the first "
                  + first.toString() + ": " + firstShown.toDisplayString (true) + " instead of "
                  + firstExpected.toDisplayString (true);

        if (firstShown == firstExpected)
            text << " (in a byte that the colour does not show)";

        return text + "; the largest by " + juce::String (largest) + " at " + largestAt.toString();
    }
};

// Compares shown with expected, pixel by pixel, and hands every differing pixel, with its
// largest channel difference, to eachDifference when one is given.
inline ImageDifference compareImages (const juce::Image& shown, const juce::Image& expected,
                                      const std::function<void (juce::Point<int>, int)>& eachDifference = {})
{
    const juce::Image::BitmapData a (shown, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (expected, juce::Image::BitmapData::readOnly);
    const bool sameBytes = shown.getFormat() == expected.getFormat() && a.pixelStride == b.pixelStride;
    ImageDifference difference;

    for (int y = 0; y < std::min (a.height, b.height); ++y)
    {
        for (int x = 0; x < std::min (a.width, b.width); ++x)
        {
            const auto colourA = a.getPixelColour (x, y);
            const auto colourB = b.getPixelColour (x, y);
            const bool differs = sameBytes ? std::memcmp (a.getPixelPointer (x, y), b.getPixelPointer (x, y), (size_t) a.pixelStride) != 0
                                           : colourA != colourB;

            if (! differs)
                continue;

            const int channel = largestChannelDifference (colourA, colourB);

            if (difference.pixels++ == 0)
            {
                difference.first = { x, y };
                difference.firstShown = colourA;
                difference.firstExpected = colourB;
            }

            if (channel > difference.largest)
            {
                difference.largest = channel;
                difference.largestAt = { x, y };
            }

            if (eachDifference)
                eachDifference ({ x, y }, channel);
        }
    }

    return difference;
}

// Two images of one size, the same pixel for pixel; a failure says how they differ.
inline ::testing::AssertionResult sameImages (const juce::Image& shown, const juce::Image& expected)
{
    if (shown.getBounds() != expected.getBounds())
        return ::testing::AssertionFailure() << "the image is " << shown.getBounds().toString() << ", expected "
                                             << expected.getBounds().toString();

    const auto difference = compareImages (shown, expected);

    if (difference.pixels == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << difference.describe();
}

} // namespace partiva::test
