#include "CodeViewButton.h"

#include "Palette.h"

namespace partiva
{
namespace
{
constexpr float faceCornerSize = 4.0f;
constexpr float borderThickness = 1.0f;
constexpr float markThickness = 1.4f;
constexpr float markLegLength = 4.0f;
constexpr int collapsedMarkOffset = 4;  // from the centre, toggle on (code only)
constexpr int expandedMarkOffset = 7;   // from the centre, toggle off (full editor)
} // namespace

void CodeViewButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto face = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown ? palette::control : palette::panel);
    g.fillRoundedRectangle (face, faceCornerSize);
    g.setColour (hasKeyboardFocus (false) ? palette::accent : palette::outline);
    g.drawRoundedRectangle (face, faceCornerSize, borderThickness);

    // The centre is taken on whole pixels so the marks stay symmetric on odd sizes too.
    const auto bounds = getLocalBounds();
    const auto cx = (float) (bounds.getX() + bounds.getWidth() / 2);
    const auto cy = (float) (bounds.getY() + bounds.getHeight() / 2);
    const auto on = getToggleState();
    const auto offset = (float) (on ? collapsedMarkOffset : expandedMarkOffset);
    const auto legDirection = on ? 1.0f : -1.0f;

    g.setColour (palette::text);

    for (const auto sx : { -1.0f, 1.0f })
    {
        for (const auto sy : { -1.0f, 1.0f })
        {
            const auto cornerX = cx + sx * offset;
            const auto cornerY = cy + sy * offset;
            g.drawLine (cornerX, cornerY, cornerX + sx * legDirection * markLegLength, cornerY, markThickness);
            g.drawLine (cornerX, cornerY, cornerX, cornerY + sy * legDirection * markLegLength, markThickness);
        }
    }
}

} // namespace partiva
