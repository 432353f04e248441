#include "Editor.h"

namespace partiva
{
namespace
{
// Margins of the window and of the panels.
constexpr int windowMarginX = 18, windowMarginY = 14;
constexpr int codeOnlyMargin = 14;
constexpr int dividerThickness = 10;

// Top strip, laid out from the right.
constexpr int topStripHeight = 50;
constexpr int spectrumButtonWidth = 100;
constexpr int spectrumButtonSlot = 112;
constexpr int outputAreaWidth = 190;
constexpr int outputLabelWidth = 47;
constexpr int outputSliderInset = 9;
constexpr int topGapAfterOutput = 12;
constexpr int savePresetWidth = 88;
constexpr int topGapAfterSave = 5;
constexpr int presetBoxWidth = 150;
constexpr int topControlInset = 11;
constexpr int gapBelowTopStrip = 9;

// Keyboard along the bottom; 29 white keys span its notes.
constexpr int keyboardHeight = 56;
constexpr int gapAboveKeyboard = 12;
constexpr float whiteKeyCount = 29.0f;

// Column limits: the script panel keeps at least this width within the window's limits.
constexpr int minimumLayerViewWidth = 207;
constexpr int minimumCentreWidth = 404;
constexpr int minimumScriptWidth = 270;
constexpr int minimumLayerControlsHeight = 158;
constexpr int minimumWaveformHeight = 130;
constexpr int minimumSpectrumWidth = 180, maximumSpectrumWidth = 400;

// Layer column.
constexpr int layerHeaderHeight = 31;
constexpr int layerHeaderInsetX = 5, layerHeaderInsetY = 2;
constexpr int layersLabelWidth = 54;
constexpr int layerCountSliderWidth = 105;

// Waveform panel.
constexpr int waveformPanelInset = 12;
constexpr int waveformsLabelHeight = 21;
constexpr int gapBelowWaveformsLabel = 4;
constexpr int waveformRowHeight = 26;
constexpr int slotButtonWidth = 32, gapBetweenSlots = 3, gapAfterSlots = 12;
constexpr int freehandWidth = 70, gapAfterFreehand = 3, pointsWidth = 55, gapAfterPoints = 5, smoothWidth = 63;
constexpr int shapeBoxWidth = 102;
constexpr int gapAboveWaveEditor = 9;

// Layer-controls panel: 2 rows of 4 knobs under the layer label.
constexpr int layerControlsInsetX = 10, layerControlsInsetY = 7;
constexpr int layerLabelHeight = 24, layerLabelWidth = 110;
constexpr int knobColumns = 4;
constexpr int maximumCaptionHeight = 17;
constexpr int knobInsetX = 6, gapBelowCaption = 2, gapBelowKnob = 4;

// Script panel.
constexpr int scriptPanelInset = 11;
constexpr int scriptHeaderHeight = 28;
constexpr int codeViewButtonWidth = 28, helpButtonWidth = 26, wrapButtonWidth = 65, headerGap = 5;
constexpr int gapBelowScriptHeader = 9;
constexpr int statusSlotHeight = 34, statusTopTrim = 4;
constexpr int bottomRowHeight = 29;
constexpr int applyWidth = 66, gapBeforeApply = 4, detachWidth = 60, seedLabelWidth = 34, seedEditorWidth = 86;
constexpr int gapAboveBottomRow = 9;

// The upper bound is tested first, so a bound below the lower one gives the upper bound.
int clampSize (int value, int lowest, int highest)
{
    return value > highest ? highest : juce::jmax (value, lowest);
}

// A row of controls placed from its two ends inwards: each control takes its width from one end,
// then the gap after it is cut off. A cut wider than what is left takes only what is left, so in
// a row too narrow the last controls shrink to nothing. The controls keep the row's height less
// an inset at the top and at the bottom.
class ControlRow
{
public:
    explicit ControlRow (juce::Rectangle<int> row, int controlInsetY = 0) : area (row), insetY (controlInsetY) {}

    ControlRow& left (juce::Component& control, int width, int gapAfter = 0)
    {
        control.setBounds (area.removeFromLeft (width).reduced (0, insetY));
        area.removeFromLeft (gapAfter);
        return *this;
    }

    ControlRow& right (juce::Component& control, int width, int gapAfter = 0)
    {
        control.setBounds (area.removeFromRight (width).reduced (0, insetY));
        area.removeFromRight (gapAfter);
        return *this;
    }

    // A slot at the right for what is laid out on its own, whole height.
    juce::Rectangle<int> takeRight (int width, int gapAfter = 0)
    {
        const auto slot = area.removeFromRight (width);
        area.removeFromRight (gapAfter);
        return slot;
    }

    // What is left between the two ends.
    void rest (juce::Component& control) const { control.setBounds (area.reduced (0, insetY)); }

private:
    juce::Rectangle<int> area;
    int insetY;
};
} // namespace

void Editor::resized()
{
    if (resizing)
        return;

    if (codeOnly)
    {
        scriptPanel = getLocalBounds().reduced (codeOnlyMargin);
        layoutScriptPanel();
        return;
    }

    // The spectrum panel lives in extra width at the right; the main area ignores it.
    const auto extra = spectrumExtraWidth();
    auto area = getLocalBounds().withWidth (juce::jmax (0, getWidth() - extra)).reduced (windowMarginX, windowMarginY);
    const auto w = area.getWidth();

    layoutTopStrip (area.removeFromTop (topStripHeight));
    area.removeFromTop (gapBelowTopStrip);

    keyboard.setKeyWidth (juce::jmax ((float) w / whiteKeyCount, 1.0f));
    keyboard.setBounds (area.removeFromBottom (keyboardHeight));
    area.removeFromBottom (gapAboveKeyboard);

    if (spectrumView.isVisible())
    {
        spectrumDivider.setBounds (area.getRight(), area.getY(), dividerThickness, area.getHeight());
        spectrumView.setBounds (spectrumDivider.getRight(), area.getY(), spectrumWidth, area.getHeight());
    }

    const auto layerView = clampSize (layerViewWidth, minimumLayerViewWidth,
                                      juce::jmax (minimumLayerViewWidth + minimumScriptWidth,
                                                  w - minimumCentreWidth - 2 * dividerThickness) - minimumScriptWidth);
    const auto centreWidth = clampSize (centreColumnWidth, minimumCentreWidth,
                                        juce::jmax (minimumCentreWidth, w - layerView - 2 * dividerThickness - minimumScriptWidth));
    const auto controlsHeight = clampSize (layerControlsHeight, minimumLayerControlsHeight,
                                           juce::jmax (minimumLayerControlsHeight,
                                                       area.getHeight() - minimumWaveformHeight - dividerThickness));

    // The stored sizes shrink with the window and stay shrunk, but only within the window's
    // limits: JUCE's VST3 wrapper lays the editor out once at 1 x 1 before its real size, and
    // a host may force any size for a moment.
    if (getWidth() >= minimumWidth + extra && getHeight() >= minimumHeight)
    {
        layerViewWidth = layerView;
        centreColumnWidth = centreWidth;
        layerControlsHeight = controlsHeight;
    }

    layoutLayerColumn (area.removeFromLeft (layerView));
    layerViewDivider.setBounds (area.removeFromLeft (dividerThickness));

    // Below the window's limits the script panel shrinks to nothing.
    scriptPanel = area.removeFromRight (juce::jmax (0, area.getWidth() - centreWidth - dividerThickness));
    scriptDivider.setBounds (area.removeFromRight (dividerThickness));
    layoutCentreColumn (area, controlsHeight);
    layoutScriptPanel();
}

void Editor::layoutTopStrip (juce::Rectangle<int> top)
{
    // The Spectrum button keeps the window's top right corner, spectrum panel or not, and its
    // slot in the strip stays empty.
    const auto windowTopStrip = getLocalBounds().reduced (windowMarginX, windowMarginY).removeFromTop (topStripHeight);
    ControlRow { windowTopStrip, topControlInset }.right (spectrumButton, spectrumButtonWidth);

    ControlRow strip { top, topControlInset };
    strip.takeRight (spectrumButtonSlot);

    auto outputArea = strip.takeRight (outputAreaWidth, topGapAfterOutput);
    outputLabel.setBounds (outputArea.removeFromLeft (outputLabelWidth));
    outputSlider.setBounds (outputArea.reduced (0, outputSliderInset));

    strip.right (savePresetButton, savePresetWidth, topGapAfterSave)
         .right (presetBox, presetBoxWidth);
}

void Editor::layoutLayerColumn (juce::Rectangle<int> column)
{
    ControlRow { column.removeFromTop (layerHeaderHeight).reduced (layerHeaderInsetX, layerHeaderInsetY) }
        .left (layersLabel, layersLabelWidth)
        .left (layerCountSlider, layerCountSliderWidth);

    layerOverview.setBounds (column);
}

void Editor::layoutCentreColumn (juce::Rectangle<int> centre, int controlsHeight)
{
    layerControlsPanel = centre.removeFromBottom (controlsHeight);
    controlsDivider.setBounds (centre.removeFromBottom (dividerThickness));
    waveformPanel = centre;

    layoutWaveformPanel (waveformPanel.reduced (waveformPanelInset));
    layoutLayerControls (layerControlsPanel.reduced (layerControlsInsetX, layerControlsInsetY));
}

void Editor::layoutWaveformPanel (juce::Rectangle<int> inner)
{
    waveformsLabel.setBounds (inner.removeFromTop (waveformsLabelHeight));
    inner.removeFromTop (gapBelowWaveformsLabel);

    ControlRow { inner.removeFromTop (waveformRowHeight) }
        .left (waveAButton, slotButtonWidth, gapBetweenSlots)
        .left (waveBButton, slotButtonWidth, gapAfterSlots)
        .left (freehandButton, freehandWidth, gapAfterFreehand)
        .left (pointsButton, pointsWidth, gapAfterPoints)
        .left (smoothButton, smoothWidth)
        .right (shapeBox, shapeBoxWidth);

    inner.removeFromTop (gapAboveWaveEditor);
    waveEditor.setBounds (inner);
}

void Editor::layoutLayerControls (juce::Rectangle<int> inner)
{
    const auto labelRow = inner.removeFromTop (layerLabelHeight);
    layerLabel.setBounds (labelRow.withWidth (juce::jmin (layerLabelWidth, labelRow.getWidth())));

    const auto rowHeight = inner.getHeight() / 2;
    const auto captionHeight = juce::jmax (0, juce::jmin (rowHeight - gapBelowCaption, maximumCaptionHeight));
    const auto knobHeight = juce::jmax (0, rowHeight - captionHeight - gapBelowCaption - gapBelowKnob);

    for (int i = 0; i < (int) layerControls.size(); ++i)
    {
        const auto c = i % knobColumns;
        const auto r = i / knobColumns;
        const auto left = inner.getX() + inner.getWidth() * c / knobColumns;
        const auto right = inner.getX() + inner.getWidth() * (c + 1) / knobColumns;
        const auto rowTop = inner.getY() + r * rowHeight;

        auto& control = layerControls[(size_t) i];
        control.label.setBounds (left, rowTop, right - left, captionHeight);
        control.slider.setBounds (left + knobInsetX, rowTop + captionHeight + gapBelowCaption,
                                  juce::jmax (0, right - left - 2 * knobInsetX), knobHeight);
    }
}

void Editor::layoutScriptPanel()
{
    auto inner = scriptPanel.reduced (scriptPanelInset);

    ControlRow { inner.removeFromTop (scriptHeaderHeight) }
        .right (codeViewButton, codeViewButtonWidth, headerGap)
        .right (helpButton, helpButtonWidth, headerGap)
        .right (wrapButton, wrapButtonWidth)
        .rest (scriptLabel);

    inner.removeFromTop (gapBelowScriptHeader);
    statusLabel.setBounds (inner.removeFromBottom (statusSlotHeight).withTrimmedTop (statusTopTrim));

    ControlRow { inner.removeFromBottom (bottomRowHeight) }
        .right (applyButton, applyWidth, gapBeforeApply)
        .right (detachButton, detachWidth)
        .left (seedLabel, seedLabelWidth)
        .left (seedEditor, seedEditorWidth);

    inner.removeFromBottom (gapAboveBottomRow);
    codeEditor.setBounds (inner);

    // Below the window's limits the panel may have no width at all (JUCE's VST3 wrapper lays a new
    // editor out at 1 x 1). JUCE's text editor wraps its whole text again at each new width (one
    // row per character at a pixel's width), also when its scroll bar goes for want of height,
    // so the wrapped editor then keeps its bounds (at least the width it has at the limits): the
    // window shows no more of it than fits.
    constexpr int minimumWrappedWidth = minimumScriptWidth - 2 * scriptPanelInset;

    if (inner.getWidth() >= minimumWrappedWidth)
        wrappedEditor.setBounds (inner);
    else
        wrappedEditor.setBounds (wrappedEditor.getBounds().withWidth (juce::jmax (minimumWrappedWidth, wrappedEditor.getWidth())));
}

void Editor::setCodeOnly (bool on)
{
    codeOnly = on;

    codeViewButton.setToggleState (on, juce::dontSendNotification);
    codeViewButton.setTitle (on ? "Restore full editor" : "Show code only");
    codeViewButton.setTooltip (on ? "Restore full editor (Escape)" : "Expand the script editor");

    for (auto* component : mainViewComponents())
        component->setVisible (! on);

    for (auto& control : layerControls)
    {
        control.slider.setVisible (! on);
        control.label.setVisible (! on);
    }

    const auto spectrumVisible = ! on && spectrumButton.getToggleState();
    spectrumView.setVisible (spectrumVisible);
    spectrumDivider.setVisible (spectrumVisible);

    resized();
    repaint();
}

void Editor::setSpectrumVisible (bool show)
{
    const auto base = getWidth() - spectrumExtraWidth();

    spectrumView.setVisible (show);
    spectrumDivider.setVisible (show);

    spectrumButton.setButtonText (spectrumButtonText (show));

    resizeForSpectrum (base);
}

juce::String Editor::spectrumButtonText (bool shown)
{
    // The small triangle points the way the panel will move: left to close it, right to open it.
    const auto triangle = (juce::juce_wchar) (shown ? 0x25c2 : 0x25b8);
    return "Spectrum  " + juce::String::charToString (triangle);
}

void Editor::resizeForSpectrum (int baseWidth)
{
    const auto extra = spectrumExtraWidth();

    {
        // The framework's own resize calls in between would lay out a half-changed state.
        const juce::ScopedValueSetter<bool> guard (resizing, true);
        setResizeLimits (minimumWidth + extra, minimumHeight, maximumWidth + extra, maximumHeight);
        setSize (baseWidth + extra, getHeight());
    }

    resized();
    repaint();
}

int Editor::spectrumExtraWidth() const
{
    return spectrumView.isVisible() ? spectrumWidth + dividerThickness : 0;
}

void Editor::layerViewDividerMoved (int delta)
{
    layerViewWidth = clampSize (layerViewWidth + delta, minimumLayerViewWidth,
                                scriptPanel.getWidth() + layerViewWidth - minimumScriptWidth);
    resized();
    repaint();
}

void Editor::scriptDividerMoved (int delta)
{
    centreColumnWidth = clampSize (centreColumnWidth + delta, minimumCentreWidth,
                                   scriptPanel.getWidth() + centreColumnWidth - minimumScriptWidth);
    resized();
    repaint();
}

void Editor::controlsDividerMoved (int delta)
{
    layerControlsHeight = clampSize (layerControlsHeight - delta, minimumLayerControlsHeight,
                                     waveformPanel.getHeight() + layerControlsHeight - minimumWaveformHeight);
    resized();
    repaint();
}

void Editor::spectrumDividerMoved (int delta)
{
    const auto base = getWidth() - spectrumExtraWidth();
    spectrumWidth = clampSize (spectrumWidth + delta, minimumSpectrumWidth, maximumSpectrumWidth);
    resizeForSpectrum (base);
}

} // namespace partiva
