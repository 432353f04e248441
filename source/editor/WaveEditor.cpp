#include "WaveEditor.h"

#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace partiva
{
namespace
{
constexpr float plotInset = 9.0f;
constexpr float pickDistance = 9.0f;

constexpr float frameInset = 0.5f;
constexpr float frameCornerSize = 7.0f;
constexpr float frameThickness = 1.0f;

constexpr int verticalGridSteps = 8;
constexpr int majorVerticalGridEvery = 4;
constexpr int horizontalGridSteps = 4;
constexpr int zeroLine = 2;
constexpr float minorVerticalGridAlpha = 0.47f;
constexpr float horizontalGridAlpha = 0.6f;
constexpr float zeroLineBrightening = 0.4f;

constexpr float otherWaveformAlpha = 0.27f;
constexpr float otherWaveformThickness = 1.4f;
constexpr float glowAlpha = 0.14f;
constexpr float glowThickness = 5.0f;
constexpr float waveformThickness = 2.0f;

constexpr float anchorSize = 7.0f;
constexpr float anchorOutlineThickness = 1.4f;

// 255, not 256: x = 1 reaches the last sample.
constexpr float freehandScale = 255.0f;
constexpr float anchorGapShare = 0.25f;
constexpr float maxAnchorGap = 0.003f;

// Nearest integer, halves to even.
float roundedToEven (float value)
{
    return std::nearbyint (value);
}

// A plot of no width or height divides by zero. Beyond its edge the quotient is infinite and
// clamps to the nearest end; exactly on it (0 / 0), or for a position that is not a number,
// the coordinate falls back to 0 so that nothing non-finite reaches the waveform.
float clampedCoordinate (float value, float lower, float upper)
{
    if (std::isnan (value))
        return 0.0f;

    return juce::jlimit (lower, upper, value);
}

int sampleIndexAt (float x)
{
    return juce::jlimit (0, waveformSize - 1, static_cast<int> (roundedToEven (x * freehandScale)));
}
} // namespace

WaveEditor::WaveEditor()
{
    setTitle ("Waveform editor");
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

WaveEditor::~WaveEditor() = default;

void WaveEditor::setWaveforms (const Waveform& edited, const Waveform& other, int editedSlot)
{
    // A refresh must never overwrite an edit in progress.
    if (dragging)
        return;

    waveform = edited;
    otherWaveform = other;
    slot = editedSlot;
    repaint();
}

//==============================================================================
juce::Rectangle<float> WaveEditor::plotArea() const
{
    const auto bounds = getLocalBounds().toFloat();
    return { bounds.getX() + plotInset, bounds.getY() + plotInset,
             juce::jmax (bounds.getWidth() - 2.0f * plotInset, 0.0f),
             juce::jmax (bounds.getHeight() - 2.0f * plotInset, 0.0f) };
}

juce::Point<float> WaveEditor::toScreenPoint (juce::Point<float> waveformPoint) const
{
    const auto plot = plotArea();
    return { plot.getX() + plot.getWidth() * waveformPoint.x,
             plot.getY() + plot.getHeight() * 0.5f - plot.getHeight() * waveformPoint.y * 0.5f };
}

juce::Point<float> WaveEditor::toWaveformPoint (juce::Point<float> position) const
{
    const auto plot = plotArea();
    const float x = (position.x - plot.getX()) / plot.getWidth();
    const float y = (plot.getY() + plot.getHeight() * 0.5f - position.y) * 2.0f / plot.getHeight();
    return { clampedCoordinate (x, 0.0f, 1.0f), clampedCoordinate (y, -1.0f, 1.0f) };
}

int WaveEditor::anchorIndexAt (juce::Point<float> position) const
{
    int nearest = -1;
    float nearestDistance = pickDistance;

    // Only a strictly nearer anchor wins, so of equally near anchors the lower index is picked.
    for (int i = 0; i < anchorCount(); ++i)
    {
        const auto& anchor = waveform.points[(size_t) i];
        const float distance = toScreenPoint ({ anchor.x, anchor.y }).getDistanceFrom (position);

        if (distance < nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }

    return nearest;
}

int WaveEditor::anchorCount() const noexcept
{
    // Bounded so that a damaged record can never reach past the anchors.
    return juce::jlimit (0, maxWaveformPoints, static_cast<int> (waveform.pointCount));
}

//==============================================================================
void WaveEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto position = toWaveformPoint (event.position);

    if (waveform.mode != WaveformMode::points)
    {
        if (! event.mods.isLeftButtonDown())
            return;

        lastPosition = position;
        dragging = true;
        strokeTo (position);
        repaint();
        return;
    }

    activeAnchor = anchorIndexAt (event.position);

    if (event.mods.isRightButtonDown())
    {
        const bool removed = removeInnerAnchor (activeAnchor);
        activeAnchor = -1;
        repaint();

        // A removal is finished at the press; no gesture follows it.
        if (removed && onChange)
            onChange (waveform);

        return;
    }

    if (event.mods.isLeftButtonDown())
    {
        if (activeAnchor < 0)
            activeAnchor = insertAnchor (position);

        dragging = activeAnchor >= 0;
    }

    repaint();
}

void WaveEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging)
        return;

    const auto position = toWaveformPoint (event.position);

    if (waveform.mode != WaveformMode::points)
        strokeTo (position);
    else
        moveActiveAnchor (position);

    repaint();
}

void WaveEditor::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    activeAnchor = -1;
    repaint();

    if (onChange)
        onChange (waveform);
}

//==============================================================================
void WaveEditor::strokeTo (juce::Point<float> point)
{
    const int a = sampleIndexAt (lastPosition.x);
    const int b = sampleIndexAt (point.x);
    const float rise = point.y - lastPosition.y;
    auto& samples = waveform.samples;

    if (a == b)
    {
        samples[(size_t) a] = lastPosition.y + rise;
    }
    else
    {
        // A straight line from the previous height at a to the new one at b, whichever way the
        // mouse moved, so a fast movement leaves no gaps.
        for (int i = std::min (a, b); i <= std::max (a, b); ++i)
            samples[(size_t) i] = (static_cast<float> (i - a) / static_cast<float> (b - a)) * rise + lastPosition.y;
    }

    lastPosition = point;
}

int WaveEditor::insertAnchor (juce::Point<float> point)
{
    const int count = anchorCount();

    // Anchors stay strictly inside (0, 1): the ends are fixed, and a press clamped onto them adds nothing.
    if (count < 2 || count >= maxWaveformPoints || ! (point.x > 0.0f && point.x < 1.0f))
        return -1;

    const auto first = waveform.points.begin();
    const auto last = first + count;
    const auto above = std::upper_bound (first, last, point.x,
                                         [] (float x, const WaveformPoint& anchor) { return x < anchor.x; });
    const int place = static_cast<int> (above - first);

    // Equal x would give a segment of no length.
    if (place == 0 || place == count || ! (point.x > waveform.points[(size_t) place - 1].x))
        return -1;

    std::copy_backward (above, last, last + 1);
    waveform.points[(size_t) place] = { point.x, point.y };
    waveform.pointCount = count + 1;
    return place;
}

bool WaveEditor::removeInnerAnchor (int index)
{
    const int count = anchorCount();

    if (index <= 0 || index >= count - 1)
        return false;

    const auto first = waveform.points.begin();
    std::copy (first + index + 1, first + count, first + index);
    waveform.pointCount = count - 1;
    return true;
}

void WaveEditor::moveActiveAnchor (juce::Point<float> point)
{
    const int count = anchorCount();

    if (activeAnchor < 0 || activeAnchor >= count)
        return;

    auto& anchor = waveform.points[(size_t) activeAnchor];

    // The ends keep x = 0 and x = 1 and move only up and down.
    if (activeAnchor > 0 && activeAnchor < count - 1)
    {
        const float previous = waveform.points[(size_t) activeAnchor - 1].x;
        const float next = waveform.points[(size_t) activeAnchor + 1].x;
        const float gap = std::min ((next - previous) * anchorGapShare, maxAnchorGap);

        float x = point.x;

        if (point.x > next - gap)
            x = next - gap;
        else if (point.x < previous + gap)
            x = previous + gap;

        // Neighbours only a few float steps apart can round the limit onto one of them; the
        // anchor then keeps its x, so that anchors never meet.
        if (x > previous && x < next)
            anchor.x = x;
    }

    anchor.y = point.y;
}

//==============================================================================
void WaveEditor::paint (juce::Graphics& g)
{
    paintFrame (g);
    paintGrid (g);

    // A is always the accent colour and B the secondary one, whichever is being edited.
    const auto editedColour = slot == 1 ? palette::secondaryAccent : palette::accent;
    const auto otherColour = slot == 1 ? palette::accent : palette::secondaryAccent;
    const juce::PathStrokeType::JointStyle joints = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle ends = juce::PathStrokeType::rounded;

    g.setColour (otherColour.withAlpha (otherWaveformAlpha));
    g.strokePath (waveformPath (otherWaveform), juce::PathStrokeType (otherWaveformThickness, joints, ends));

    const auto edited = waveformPath (waveform);
    g.setColour (editedColour.withAlpha (glowAlpha));
    g.strokePath (edited, juce::PathStrokeType (glowThickness, joints, ends));
    g.setColour (editedColour);
    g.strokePath (edited, juce::PathStrokeType (waveformThickness, joints, ends));

    if (waveform.mode == WaveformMode::points)
        paintAnchors (g, editedColour);
}

void WaveEditor::paintFrame (juce::Graphics& g) const
{
    const auto frame = getLocalBounds().toFloat().reduced (frameInset);
    g.setColour (palette::background);
    g.fillRoundedRectangle (frame, frameCornerSize);
    g.setColour (palette::outline);
    g.drawRoundedRectangle (frame, frameCornerSize, frameThickness);
}

void WaveEditor::paintGrid (juce::Graphics& g) const
{
    const auto plot = plotArea();

    for (int i = 0; i <= verticalGridSteps; ++i)
    {
        const float x = roundedToEven (plot.getX() + static_cast<float> (i) * plot.getWidth() / verticalGridSteps);
        g.setColour (i % majorVerticalGridEvery == 0 ? palette::outline : palette::outline.withAlpha (minorVerticalGridAlpha));
        g.drawVerticalLine (static_cast<int> (x), plot.getY(), plot.getBottom());
    }

    for (int i = 0; i <= horizontalGridSteps; ++i)
    {
        const float y = roundedToEven (plot.getY() + static_cast<float> (i) * plot.getHeight() / horizontalGridSteps);
        g.setColour (i == zeroLine ? palette::outline.brighter (zeroLineBrightening)
                                   : palette::outline.withAlpha (horizontalGridAlpha));
        g.drawHorizontalLine (static_cast<int> (y), plot.getX(), plot.getRight());
    }
}

juce::Path WaveEditor::waveformPath (const Waveform& shown) const
{
    WaveformCycle samples;
    renderWaveformPoints (shown, samples);

    juce::Path path;
    path.startNewSubPath (toScreenPoint ({ 0.0f, samples[0] }));

    for (int j = 1; j < waveformSize; ++j)
        path.lineTo (toScreenPoint ({ waveformPosition (j), samples[(size_t) j] }));

    const int count = juce::jlimit (0, maxWaveformPoints, static_cast<int> (shown.pointCount));

    // The cycle closes at x = 1: at the last anchor, or level with the last sample.
    if (shown.mode == WaveformMode::points && count >= 2)
        path.lineTo (toScreenPoint ({ shown.points[(size_t) count - 1].x, shown.points[(size_t) count - 1].y }));
    else
        path.lineTo (toScreenPoint ({ 1.0f, samples[waveformSize - 1] }));

    return path;
}

void WaveEditor::paintAnchors (juce::Graphics& g, juce::Colour colour) const
{
    for (int i = 0; i < anchorCount(); ++i)
    {
        const auto& anchor = waveform.points[(size_t) i];
        const auto centre = toScreenPoint ({ anchor.x, anchor.y });
        const juce::Rectangle<float> dot (centre.x - anchorSize * 0.5f, centre.y - anchorSize * 0.5f, anchorSize, anchorSize);

        g.setColour (i == activeAnchor ? colour : palette::background);
        g.fillEllipse (dot);
        g.setColour (colour);
        g.drawEllipse (dot, anchorOutlineThickness);
    }
}

} // namespace partiva
