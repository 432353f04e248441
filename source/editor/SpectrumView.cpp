#include "SpectrumView.h"

#include "Fonts.h"
#include "OpaquePictureCopy.h"
#include "Palette.h"
#include "SpectrumRaster.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace partiva
{
namespace
{
// The view's sizes, all in pixels.
constexpr float plotMargin = 12.0f;
constexpr int axisLabelWidth = 33;
constexpr float titleStripHeight = 31.0f;
constexpr float levelLabelHeight = 19.0f;
constexpr float frameLineInset = 0.5f;
constexpr float spectrumFrameCorner = 9.0f;
// The frame's rounded corners, with their outline, lie inside the top and bottom 10 rows.
constexpr int cornerRowCount = 10;
constexpr float tooltipRadius = 9.0f;
// The raster's size, which its dots are drawn fast at.
constexpr float dotDiameter = SpectrumRaster::dotSize;
constexpr float fundamentalLineThickness = 1.4f;
constexpr float overtoneLineThickness = 1.0f;
constexpr float fundamentalLineAlpha = 0.85f;
constexpr float overtoneLineAlpha = 0.45f;

constexpr float titleFontHeight = 13.0f;
constexpr float labelFontHeight = 11.0f;
constexpr int titleX = 12, titleY = 8, titleHeightPx = 21;
constexpr int sideLabelX = 5, labelHeight = 12;
constexpr int hzLabelRaise = 14;
constexpr int levelLabelGap = 4, levelLabelHalfWidth = 13;
constexpr int frequencyLabelRaise = 6;

// The axes: -90 dB to 0 dB across, 8 Hz to 24 kHz up on a natural-logarithm scale.
constexpr float floorDecibels = -90.0f;
constexpr float lowestFrequency = 8.0f;
constexpr float inverseLowestFrequency = 0.125f;
constexpr float highestFrequency = 24000.0f;
const float frequencySpan = std::log (highestFrequency * inverseLowestFrequency);

constexpr std::array<int, 4> levelGrid { -90, -60, -30, 0 };
constexpr std::array<int, 11> frequencyGrid { 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };

const juce::Colour& backgroundColour = palette::spectrumView::background;
const juce::Colour& frameColour = palette::outline;
const juce::Colour& labelColour = palette::mutedText;
const juce::Colour& otherLayerColour = palette::secondaryAccent;
const juce::Colour& selectedLayerColour = palette::accent;

float levelX (float decibels, juce::Rectangle<float> plot)
{
    return plot.getX() + plot.getWidth() - plot.getWidth() * juce::jlimit (0.0f, 1.0f, decibels / floorDecibels);
}

float frequencyY (float frequency, juce::Rectangle<float> plot)
{
    return plot.getY() + plot.getHeight() - std::log (frequency * inverseLowestFrequency) * plot.getHeight() / frequencySpan;
}

bool samePoint (const SpectrumPoint& a, const SpectrumPoint& b) noexcept
{
    return a.frequency == b.frequency && a.decibels == b.decibels && a.layer == b.layer && a.harmonic == b.harmonic;
}

// Appends the partials that one layer's band-limited table plays over the points there were,
// noting whether any differs from the one it replaces; returns the new count.
int appendLayerPoints (const SpectrumSnapshot& snapshot, int layerIndex, std::array<SpectrumPoint, SpectrumView::maxPoints>& points,
                       int count, int previousCount, bool& changed) noexcept
{
    const auto& layer = snapshot.layers[(size_t) layerIndex];

    // Written as "not above 0" so that a NaN from a broken snapshot is skipped as well.
    if (! (layer.amplitude > 0.0f) || ! (layer.frequency > 0.0f))
        return count;

    // The table index and fraction bound the harmonics to the 64 partial pairs; a snapshot
    // outside those rules must not read past them.
    const int tableHarmonics = 1 << juce::jlimit (0, tableCount - 1, (int) layer.tableIndex);
    const int harmonicCount = std::min (layer.tableFraction > 0.0f ? 2 * tableHarmonics : tableHarmonics, partialCount);

    for (int harmonic = 1; harmonic <= harmonicCount; ++harmonic)
    {
        const float frequency = (float) harmonic * layer.frequency;

        if (frequency > highestFrequency)
            break;

        if (frequency < lowestFrequency)
            continue;

        const auto& a = snapshot.partialsA[(size_t) harmonic - 1];
        const auto& b = snapshot.partialsB[(size_t) harmonic - 1];
        const float cosine = a[0] + (b[0] - a[0]) * layer.morph;
        const float sine = a[1] + (b[1] - a[1]) * layer.morph;
        const float weight = harmonic > tableHarmonics ? layer.tableFraction : 1.0f;
        const float magnitude = std::hypot (cosine, sine) * weight * layer.amplitude;
        const auto level = juce::Decibels::gainToDecibels (magnitude, floorDecibels);

        if (level > floorDecibels && std::isfinite (level))
        {
            const SpectrumPoint point { frequency, level, layerIndex, harmonic };
            auto& slot = points[(size_t) count];
            changed = changed || count >= previousCount || ! samePoint (slot, point);
            slot = point;
            ++count;
        }
    }

    return count;
}
// Stems and dots through a graphics context, one shape at a time.
struct GraphicsPainter
{
    juce::Graphics& g;

    void drawLine (juce::Line<float> line, float thickness, juce::Colour colour) const
    {
        g.setColour (colour);
        g.drawLine (line, thickness);
    }

    void fillDot (juce::Point<float> centre, juce::Colour colour) const
    {
        g.setColour (colour);
        g.fillEllipse (SpectrumRaster::dotArea (centre));
    }
};
} // namespace

juce::String spectrumTitle (int note)
{
    const juce::String title ("Additive partials");

    if (note < 0)
        return title;

    return title + "  /  " + juce::MidiMessage::getMidiNoteName (note, true, true, middleCOctave);
}

juce::String frequencyGridLabel (int frequency)
{
    return frequency < 1000 ? juce::String (frequency) : juce::String (frequency / 1000) + "k";
}

SpectrumView::SpectrumView()
{
    setTitle ("Additive spectrum");
}

void SpectrumView::setData (const SpectrumSnapshot& snapshot, int selected)
{
    const bool noteChanged = snapshot.note != note;
    const bool selectionChanged = selected != selectedLayer;
    const int previousCount = pointCount;
    bool pointsChanged = false;

    selectedLayer = selected;
    note = snapshot.note;
    pointCount = 0;

    if (note >= 0)
    {
        const int layerCount = juce::jlimit (0, maxLayers, (int) snapshot.inputs.layers);

        for (int layer = 0; layer < layerCount; ++layer)
            pointCount = appendLayerPoints (snapshot, layer, points, pointCount, previousCount, pointsChanged);
    }

    pointsChanged = pointsChanged || pointCount != previousCount;

    if (isMouseOver())
        updateTooltip (getMouseXYRelative().toFloat());

    // A held note often gives the same points tick after tick; only what changed is drawn again:
    // the rows that held points and the rows that hold them now.
    if (noteChanged)
    {
        backgroundDrawn = false;
        markPointRows (shownRows);
        repaint();
    }
    else if (pointsChanged || (selectionChanged && pointCount > 0))
    {
        pointsDrawn = false;
        auto changed = shownRows;
        markPointRows (shownRows);

        for (size_t i = 0; i < changed.size(); ++i)
            changed[i] = changed[i] || shownRows[i];

        repaintRows (changed);
    }
}

void SpectrumView::markPointRows (PointRows& rows)
{
    rows.fill (false);
    const auto plot = plotArea();
    const auto area = pointArea();
    heightsPlot = plot;

    for (int i = 0; i < pointCount; ++i)
        pointHeights[(size_t) i] = frequencyY (points[(size_t) i].frequency, plot);

    // A view too tall to tell its rows apart counts them all.
    if (area.getHeight() > maxPointRows)
    {
        if (pointCount > 0)
            rows.fill (true);

        return;
    }

    // A dot reaches half its size above and below its point, a stem less; points lie on the
    // plot, so the truncations below round down, and up by a row or less.
    for (int i = 0; i < pointCount; ++i)
    {
        const auto y = pointHeights[(size_t) i];
        const auto first = std::max ((int) (y - dotDiameter) - area.getY(), 0);
        const auto end = std::min ((int) (y + dotDiameter) + 1 - area.getY(), area.getHeight());

        for (int row = first; row < end; ++row)
            rows[(size_t) row] = true;
    }
}

void SpectrumView::repaintRows (const PointRows& rows)
{
    const auto area = pointArea();
    const int rowCount = std::min (area.getHeight(), maxPointRows);
    int first = 0, end = rowCount;

    while (first < rowCount && ! rows[(size_t) first])
        ++first;

    while (end > first && ! rows[(size_t) end - 1])
        --end;

    // One band from the first row to the last: the window paints what lies behind the view
    // under the repainted area too, and a clip of many pieces costs it more than the rows
    // between them.
    if (area.getHeight() > maxPointRows)
        end = area.getHeight();

    if (end > first)
        repaint (area.getX(), area.getY() + first, area.getWidth(), end - first);
}

juce::Rectangle<float> SpectrumView::plotArea() const
{
    auto area = getLocalBounds().toFloat().reduced (plotMargin);
    area.removeFromLeft ((float) axisLabelWidth);
    area.removeFromTop (titleStripHeight);
    area.removeFromBottom (levelLabelHeight);
    return area;
}

juce::Rectangle<int> SpectrumView::pointArea() const
{
    // Points lie on the plot; a dot reaches half its size past its point, a stem less.
    return plotArea().expanded (dotDiameter).getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

juce::Point<float> SpectrumView::pointPosition (const SpectrumPoint& point) const
{
    const auto plot = plotArea();
    return { levelX (point.decibels, plot), frequencyY (point.frequency, plot) };
}

void SpectrumView::updateTooltip (juce::Point<float> position)
{
    int nearest = -1;
    float nearestDistance = tooltipRadius;

    for (int i = 0; i < pointCount; ++i)
    {
        const auto at = pointPosition (points[(size_t) i]);
        const float distance = std::hypot (at.x - position.x, at.y - position.y);

        // Strictly nearer only, so of equally near points the earlier one wins.
        if (distance < nearestDistance)
        {
            nearestDistance = distance;
            nearest = i;
        }
    }

    if (nearest < 0)
    {
        setTooltip ({});
        return;
    }

    const auto& point = points[(size_t) nearest];
    setTooltip ("Layer " + juce::String (point.layer + 1) + " / Partial " + juce::String (point.harmonic)
                + "    " + juce::String (point.frequency, 1) + " Hz    " + juce::String (point.decibels, 1) + " dB");
}

void SpectrumView::mouseMove (const juce::MouseEvent& event)
{
    updateTooltip (event.position);
}

void SpectrumView::paint (juce::Graphics& g)
{
    if (plotArea().isEmpty())
        return;

    if (! canCopyPicture (g))
    {
        paintShapes (g);
        return;
    }

    updatePicture();

    // Where the frame lets what lies behind the view show through, it is drawn over that; a
    // copy would blend with it differently. That is the rows of the rounded corners and the
    // last column, which the renderer covers to 255/256 only. The rows span the view, since a
    // clip's right edge across the frame would change the pixels beside it the same way.
    std::array<juce::Rectangle<int>, 3> corners;
    size_t cornerCount = 0;

    for (const auto& corner : translucentFrameParts())
        if (g.clipRegionIntersects (corner))
            corners[cornerCount++] = corner;

    {
        const juce::Graphics::ScopedSaveState saved (g);

        for (size_t i = 0; i < cornerCount; ++i)
            g.excludeClipRegion (corners[i]);

        g.setOpacity (1.0f);
        drawOpaquePicture (g, picture);
    }

    for (size_t i = 0; i < cornerCount; ++i)
    {
        const juce::Graphics::ScopedSaveState saved (g);

        if (g.reduceClipRegion (corners[i]))
            paintFrame (g);
    }
}

void SpectrumView::paintShapes (juce::Graphics& g) const
{
    const auto plot = plotArea();

    if (plot.isEmpty())
        return;

    paintBackground (g, plot);
    GraphicsPainter painter { g };
    paintPoints (painter, plot, false);
    paintPoints (painter, plot, true);

    if (note < 0)
        paintPlayANote (g, plot);
}

bool SpectrumView::canCopyPicture (juce::Graphics& g) const
{
    // The picture has one pixel per pixel of the view: a scale or a turn would resample it.
    auto& context = g.getInternalContext();

    if (context.isVectorDevice() || ! juce::approximatelyEqual (context.getPhysicalPixelScaleFactor(), 1.0f))
        return false;

    for (const auto* component = static_cast<const juce::Component*> (this); component != nullptr;
         component = component->getParentComponent())
        if (component->isTransformed())
            return false;

    return true;
}

std::array<juce::Rectangle<int>, 3> SpectrumView::translucentFrameParts() const
{
    // Apart from each other: a pixel drawn twice would blend twice.
    auto bounds = getLocalBounds();
    const auto top = bounds.removeFromTop (cornerRowCount);
    const auto bottom = bounds.removeFromBottom (cornerRowCount);
    return { top, bottom, bounds.removeFromRight (1) };
}

void SpectrumView::updatePicture()
{
    if (picture.getWidth() != getWidth() || picture.getHeight() != getHeight())
    {
        picture = juce::Image (juce::Image::RGB, getWidth(), getHeight(), true, juce::SoftwareImageType());
        backgroundDrawn = false;
    }

    const auto plot = plotArea();
    const auto area = pointArea();

    if (! backgroundDrawn)
    {
        picture.clear (picture.getBounds());
        {
            juce::Graphics g (picture);
            paintBackground (g, plot);
        }
        plotWithoutPoints = picture.getClippedImage (area).createCopy();
        backgroundDrawn = true;
        // After a new size the rows were marked for the old one.
        markPointRows (shownRows);
    }
    else if (! pointsDrawn)
    {
        // The rows that the points drawn last lie in, as they were without them.
        const juce::Image::BitmapData from (plotWithoutPoints, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
            if (y >= maxPointRows || drawnRows[(size_t) y])
                std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (area.getWidth() * from.pixelStride));
    }
    else
    {
        return;
    }

    // The rows that setData marked for these points.
    drawnRows = shownRows;

    // "Play a note" lies across the plot, where no point is.
    if (note < 0)
        drawnRows.fill (true);

    {
        SpectrumRaster raster (picture);
        paintPoints (raster, plot, false);
        paintPoints (raster, plot, true);
    }

    if (note < 0)
    {
        juce::Graphics g (picture);
        paintPlayANote (g, plot);
    }

    pointsDrawn = true;
}

void SpectrumView::paintFrame (juce::Graphics& g) const
{
    const auto frame = getLocalBounds().toFloat().reduced (frameLineInset);
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (frame, spectrumFrameCorner);
    g.setColour (frameColour);
    g.drawRoundedRectangle (frame, spectrumFrameCorner, 1.0f);
}

void SpectrumView::paintBackground (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    paintFrame (g);

    g.setColour (labelColour);
    g.setFont (uiFont (titleFontHeight));
    g.drawText (spectrumTitle (note), titleX, titleY, getWidth() - 2 * titleX, titleHeightPx,
                juce::Justification::centredLeft, true);

    paintGrid (g, plot);
}

void SpectrumView::paintPlayANote (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    g.setColour (labelColour);
    g.setFont (uiFont (labelFontHeight));
    const juce::Rectangle<int> box (juce::roundToInt (plot.getX()), juce::roundToInt (plot.getY()),
                                    juce::roundToInt (plot.getWidth()), juce::roundToInt (plot.getHeight()));
    g.drawText ("Play a note", box, juce::Justification::centred, true);
}

void SpectrumView::paintGrid (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const int top = juce::roundToInt (plot.getY());
    const int bottom = juce::roundToInt (plot.getBottom());
    g.setFont (uiFont (labelFontHeight));

    g.setColour (labelColour);
    g.drawText ("Hz", sideLabelX, top - hzLabelRaise, axisLabelWidth, labelHeight, juce::Justification::centredRight);

    for (const int level : levelGrid)
    {
        const int x = juce::roundToInt (levelX ((float) level, plot));
        g.setColour (frameColour);
        g.drawVerticalLine (x, plot.getY(), plot.getBottom());
        g.setColour (labelColour);
        g.drawText (juce::String (level), x - levelLabelHalfWidth, bottom + levelLabelGap, 2 * levelLabelHalfWidth,
                    labelHeight, juce::Justification::centred);
    }

    g.drawText ("dB", sideLabelX, bottom + levelLabelGap, axisLabelWidth, labelHeight, juce::Justification::centredRight);

    for (const int frequency : frequencyGrid)
    {
        const int y = juce::roundToInt (frequencyY ((float) frequency, plot));
        g.setColour (frameColour);
        g.drawHorizontalLine (y, plot.getX(), plot.getRight());
        g.setColour (labelColour);
        g.drawText (frequencyGridLabel (frequency), sideLabelX, y - frequencyLabelRaise, axisLabelWidth, labelHeight,
                    juce::Justification::centredRight);
    }
}

template <typename Painter>
void SpectrumView::paintPoints (Painter& painter, juce::Rectangle<float> plot, bool selectedPass) const
{
    const auto& colour = selectedPass ? selectedLayerColour : otherLayerColour;
    const auto fundamentalLine = colour.withAlpha (fundamentalLineAlpha);
    const auto overtoneLine = colour.withAlpha (overtoneLineAlpha);
    const bool heightsKnown = plot == heightsPlot;

    for (int i = 0; i < pointCount; ++i)
    {
        const auto& point = points[(size_t) i];

        if ((point.layer == selectedLayer) != selectedPass)
            continue;

        const juce::Point<float> at (levelX (point.decibels, plot),
                                     heightsKnown ? pointHeights[(size_t) i] : frequencyY (point.frequency, plot));
        const bool fundamental = point.harmonic == 1;
        painter.drawLine ({ plot.getX(), at.y, at.x, at.y }, fundamental ? fundamentalLineThickness : overtoneLineThickness,
                          fundamental ? fundamentalLine : overtoneLine);
        painter.fillDot (at, colour);
    }
}

} // namespace partiva
