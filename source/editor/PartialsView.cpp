/*
 * Turns a spectrum snapshot into plotted partials and draws them. setData resets the fixed points
 * array and lets appendLayerPoints add each sounding layer's partials, as Hz and dB; paint then
 * draws the frame, the title and the grid, and the points in two passes. levelX and frequencyY map
 * a point into plotArea, which follows the component's size, so pointPosition recomputes it on
 * each call. The tooltip names the point nearest the mouse and is refreshed on mouse moves, and
 * also by setData while the mouse is over the view, since the points can move under a still
 * pointer.
 */
#include "PartialsView.h"

#include "EditorFonts.h"
#include "Palette.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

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
constexpr float tooltipRadius = 9.0f;
constexpr float dotDiameter = 3.0f;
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
// ln(24000 / 8) = ln 3000, about 8.006: the natural-log distance from the bottom of the plot to
// its top.
const float frequencySpan = std::log (highestFrequency * inverseLowestFrequency);

constexpr std::array<int, 4> levelGrid { -90, -60, -30, 0 };
constexpr std::array<int, 11> frequencyGrid { 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };

const juce::Colour backgroundColour { (juce::uint8) 18, (juce::uint8) 25, (juce::uint8) 32 };
const juce::Colour& frameColour = palette::outline;
const juce::Colour& labelColour = palette::mutedText;
const juce::Colour& otherLayerColour = palette::secondaryAccent;
const juce::Colour& selectedLayerColour = palette::accent;

float levelX (float decibels, juce::Rectangle<float> plot)
{
    // The ratio runs from 0 at 0 dB to 1 at -90 dB, so 0 dB lands on the right edge and -90 dB on
    // the left; clamping pins louder or quieter levels to those edges. With x 45 and width 200,
    // -30 dB gives 245 - 66.7 = 178.3.
    return plot.getX() + plot.getWidth() - plot.getWidth() * juce::jlimit (0.0f, 1.0f, decibels / floorDecibels);
}

float frequencyY (float frequency, juce::Rectangle<float> plot)
{
    // 8 Hz lands on the bottom edge and 24 kHz on the top; 1000 Hz gives ln 125 / ln 3000, about
    // 0.603 of the height up.
    return plot.getY() + plot.getHeight() - std::log (frequency * inverseLowestFrequency) * plot.getHeight() / frequencySpan;
}

// Appends the partials that one layer's band-limited table plays; returns the new count.
int appendLayerPoints (const SpectrumSnapshot& snapshot, int layerIndex,
                       std::array<SpectrumPoint, SpectrumView::maxPoints>& points, int count) noexcept
{
    // The caller clamps layerIndex below maxLayers.
    const auto& layer = snapshot.layers[(size_t) layerIndex];

    // Written as "not above 0" so that a NaN from a broken snapshot is skipped as well.
    if (! (layer.amplitude > 0.0f) || ! (layer.frequency > 0.0f))
        return count;

    // The table index and fraction bound the harmonics to the 64 partial pairs; a snapshot
    // outside those rules must not read past them.
    const int tableHarmonics = 1 << juce::jlimit (0, tableCount - 1, (int) layer.tableIndex);
    // Table index 3 plays 8 harmonics; with a fraction of 0.4 it crossfades into the next table's
    // 16, and harmonics 9 to 16 are then weighted by 0.4. The count never exceeds partialCount, so
    // at most maxPoints points come from maxLayers layers.
    const int harmonicCount = std::min (layer.tableFraction > 0.0f ? 2 * tableHarmonics : tableHarmonics, partialCount);

    for (int harmonic = 1; harmonic <= harmonicCount; ++harmonic)
    {
        const float frequency = (float) harmonic * layer.frequency;

        // Frequencies rise with the harmonic number, so every later harmonic would be above the
        // top too.
        if (frequency > highestFrequency)
            break;

        // A later harmonic can still reach 8 Hz, so only this one is skipped.
        if (frequency < lowestFrequency)
            continue;

        const auto& a = snapshot.partialsA[(size_t) harmonic - 1];
        const auto& b = snapshot.partialsB[(size_t) harmonic - 1];
        // morph interpolates each cosine and sine component between the A and B partial tables.
        const float cosine = a[0] + (b[0] - a[0]) * layer.morph;
        const float sine = a[1] + (b[1] - a[1]) * layer.morph;
        const float weight = harmonic > tableHarmonics ? layer.tableFraction : 1.0f;
        const float magnitude = std::hypot (cosine, sine) * weight * layer.amplitude;
        // Gains at or below the -90 dB floor come back as exactly -90, so the check below drops
        // them, together with any infinite level.
        const auto level = juce::Decibels::gainToDecibels (magnitude, floorDecibels);

        if (level > floorDecibels && std::isfinite (level))
            points[(size_t) count++] = { frequency, level, layerIndex, harmonic };
    }

    return count;
}
} // namespace

juce::String spectrumTitle (int note)
{
    const juce::String title ("Additive partials");

    if (note < 0)
        return title;

    // Sharps, with octave numbers, middle C as C4: note 60 gives "Additive partials  /  C4".
    return title + "  /  " + juce::MidiMessage::getMidiNoteName (note, true, true, middleCOctave);
}

juce::String frequencyGridLabel (int frequency)
{
    // 500 gives "500", 20000 gives "20k"; the division drops any remainder of a thousand.
    return frequency < 1000 ? juce::String (frequency) : juce::String (frequency / 1000) + "k";
}

SpectrumView::SpectrumView()
{
    setTitle ("Additive spectrum");
}

void SpectrumView::setData (const SpectrumSnapshot& snapshot, int selected)
{
    selectedLayer = selected;
    note = snapshot.note;
    // With no note, no points are kept, and paint shows the title and "Play a note" alone.
    pointCount = 0;

    if (note >= 0)
    {
        // The count in the snapshot is clamped, so a bad value can neither read past the layers
        // nor overfill points.
        const int layerCount = juce::jlimit (0, maxLayers, (int) snapshot.inputs.layers);

        for (int layer = 0; layer < layerCount; ++layer)
            pointCount = appendLayerPoints (snapshot, layer, points, pointCount);
    }

    if (isMouseOver())
        updateTooltip (getMouseXYRelative().toFloat());

    repaint();
}

juce::Rectangle<float> SpectrumView::plotArea() const
{
    // For 400 by 300 px, the margin leaves 376 by 276 at (12, 12), and the strips leave a plot at
    // (45, 43) of 343 by 226.
    auto area = getLocalBounds().toFloat().reduced (plotMargin);
    area.removeFromLeft ((float) axisLabelWidth);
    area.removeFromTop (titleStripHeight);
    area.removeFromBottom (levelLabelHeight);
    return area;
}

juce::Point<float> SpectrumView::pointPosition (const SpectrumPoint& point) const
{
    const auto plot = plotArea();
    return { levelX (point.decibels, plot), frequencyY (point.frequency, plot) };
}

void SpectrumView::updateTooltip (juce::Point<float> position)
{
    int nearest = -1;
    // Starting at the radius admits only points nearer than 9 px.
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
        // An empty tooltip hides it while no point is near.
        setTooltip ({});
        return;
    }

    const auto& point = points[(size_t) nearest];
    // Layers are shown from 1, e.g. "Layer 1 / Partial 3    660.0 Hz    -12.5 dB".
    setTooltip ("Layer " + juce::String (point.layer + 1) + " / Partial " + juce::String (point.harmonic)
                + "    " + juce::String (point.frequency, 1) + " Hz    " + juce::String (point.decibels, 1) + " dB");
}

void SpectrumView::mouseMove (const juce::MouseEvent& event)
{
    updateTooltip (event.position);
}

void SpectrumView::paint (juce::Graphics& g)
{
    const auto plot = plotArea();

    // Too small a component draws nothing, not even its frame.
    if (plot.getWidth() <= 0.0f || plot.getHeight() <= 0.0f)
        return;

    // The half-pixel inset puts the 1 px outline on pixel centres inside the bounds.
    const auto frame = getLocalBounds().toFloat().reduced (frameLineInset);
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (frame, spectrumFrameCorner);
    g.setColour (frameColour);
    g.drawRoundedRectangle (frame, spectrumFrameCorner, 1.0f);

    g.setColour (labelColour);
    g.setFont (uiFont (titleFontHeight));
    g.drawText (spectrumTitle (note), titleX, titleY, getWidth() - 2 * titleX, titleHeightPx,
                juce::Justification::centredLeft, true);

    paintGrid (g, plot);
    // The selected layer is drawn last so that it lies over the others.
    paintPoints (g, plot, false);
    paintPoints (g, plot, true);

    if (note < 0)
    {
        g.setColour (labelColour);
        g.setFont (uiFont (labelFontHeight));
        const juce::Rectangle<int> box (juce::roundToInt (plot.getX()), juce::roundToInt (plot.getY()),
                                        juce::roundToInt (plot.getWidth()), juce::roundToInt (plot.getHeight()));
        g.drawText ("Play a note", box, juce::Justification::centred, true);
    }
}

void SpectrumView::paintGrid (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const int top = juce::roundToInt (plot.getY());
    const int bottom = juce::roundToInt (plot.getBottom());
    g.setFont (uiFont (labelFontHeight));

    g.setColour (labelColour);
    // The "Hz" caption sits 14 px above the plot, over the frequency labels.
    g.drawText ("Hz", sideLabelX, top - hzLabelRaise, axisLabelWidth, labelHeight, juce::Justification::centredRight);

    for (const int level : levelGrid)
    {
        // The four levels fall on the left edge, a third and two thirds across, and the right
        // edge.
        const int x = juce::roundToInt (levelX ((float) level, plot));
        g.setColour (frameColour);
        g.drawVerticalLine (x, plot.getY(), plot.getBottom());
        g.setColour (labelColour);
        g.drawText (juce::String (level), x - levelLabelHalfWidth, bottom + levelLabelGap, 2 * levelLabelHalfWidth,
                    labelHeight, juce::Justification::centred);
    }

    // "dB" stands at the left of the level labels' row below the plot.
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

void SpectrumView::paintPoints (juce::Graphics& g, juce::Rectangle<float> plot, bool selectedPass) const
{
    const auto& colour = selectedPass ? selectedLayerColour : otherLayerColour;

    for (int i = 0; i < pointCount; ++i)
    {
        const auto& point = points[(size_t) i];

        // Each pass draws only its own side of the selection.
        if ((point.layer == selectedLayer) != selectedPass)
            continue;

        const auto at = pointPosition (point);
        const bool fundamental = point.harmonic == 1;
        g.setColour (colour.withAlpha (fundamental ? fundamentalLineAlpha : overtoneLineAlpha));
        // Each partial is a line from the -90 dB edge to its level, the fundamental's thicker and
        // more opaque, with a dot at its end.
        g.drawLine (plot.getX(), at.y, at.x, at.y, fundamental ? fundamentalLineThickness : overtoneLineThickness);
        g.setColour (colour);
        g.fillEllipse (at.x - dotDiameter * 0.5f, at.y - dotDiameter * 0.5f, dotDiameter, dotDiameter);
    }
}

} // namespace partiva
