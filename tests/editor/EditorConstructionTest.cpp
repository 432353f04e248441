/*
 * Tests the editor as built: the status line, the preset list, the seed filter, the knobs' labels,
 * parameters and defaults, which children start hidden, and the children's z-order. EditorRig
 * supplies the processor and the editor; several tests rebuild the editor after changing the
 * processor so that construction reads the new state. The Access helpers reach the editor's
 * children and ProcessorTestAccess reads the processor's spectrum mode. Painting checks probe
 * fixed points of the default layout, of code-only view and of the layout widened for the
 * spectrum, and save screenshots. The file ends by checking that every slider's value box paints
 * only palette colours before a lock, during it and after a detach.
 */
#include "EditorTestRig.h"

#include "processor/ProcessorTestAccess.h"

namespace partiva::test
{

TEST (EditorConstruction, StatusReportsAnActiveScriptOnly)
{
    {
        EditorRig rig; // "Default" has no formula and no seed statement
        EXPECT_EQ (rig.status(), "");
    }

    EditorRig rig;
    rig.apply ("def gain(index):\n    return 0.5\n");
    rig.editor.reset();
    // The editor is rebuilt after the apply, so the status must come from construction reading the
    // processor's state.
    rig.editor = std::make_unique<Editor> (*rig.processor);

    EXPECT_EQ (rig.status(), "Script active.");
    EXPECT_EQ (rig.statusColour(), palette::mutedText);
    // The tooltip must carry the same text as the label.
    EXPECT_EQ (Access::statusLabel (*rig.editor).getTooltip(), "Script active.");
}

TEST (EditorConstruction, PresetBoxListsTheFactoryPresetsThenTheFileItem)
{
    EditorRig rig;
    auto& box = Access::presetBox (*rig.editor);

    EXPECT_EQ (box.getTitle(), "Load preset");
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Load preset");

    const juce::StringArray names { "Default", "Droop", "Glass Bells", "Slow Bloom" };
    // Four factory presets plus the file item; the presets take IDs 1 to 4 in list order.
    ASSERT_EQ (box.getNumItems(), names.size() + 1);
    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (box.getItemText (i), names[i]);
        EXPECT_EQ (box.getItemId (i), i + 1);
    }

    EXPECT_EQ (box.getItemText (names.size()), "Open preset file...");
    // 10000 lies far above the preset IDs 1 to 4.
    EXPECT_EQ (box.getItemId (names.size()), 10000);

    // The separator stands between the presets and the file item.
    int separators = 0;
    // getNumItems counted five entries, so the separator is found by walking the root popup menu
    // itself.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        separators += it.getItem().isSeparator ? 1 : 0;
    EXPECT_EQ (separators, 1);
}

TEST (EditorConstruction, SeedFieldTakesOnlyTenDigits)
{
    EditorRig rig;
    auto& seed = Access::seedEditor (*rig.editor);
    // The field starts with the processor's seed.
    EXPECT_EQ (seed.getText(), juce::String (rig.processor->getSeed()));

    seed.setText ({}, false);
    // Letters, the minus sign, the space and the point are dropped, leaving 12345.
    seed.insertTextAtCaret ("12a-3 4.5");
    EXPECT_EQ (seed.getText(), "12345");

    seed.setText ({}, false);
    seed.insertTextAtCaret ("123456789012");
    // Twelve digits are cut to the first ten.
    EXPECT_EQ (seed.getText(), "1234567890");
}

TEST (EditorConstruction, KnobsFollowTheEditorOrderWithTheirDefaults)
{
    struct KnobCase
    {
        const char* name;
        double defaultValue;
    };

    // Defaults are floats widened to double, so 0.7f compares exactly, where 0.7 would differ from
    // the slider's value.
    const KnobCase knobs[] { { "Pitch", 0.0 },         { "Morph", 0.0 },          { "Gain", (double) 0.7f },
                             { "Pan", 0.0 },           { "Attack", (double) 0.025f }, { "Decay", (double) 0.22f },
                             { "Sustain", (double) 0.65f }, { "Release", (double) 0.32f } };

    EditorRig rig;
    for (int k = 0; k < 8; ++k)
    {
        auto& control = Access::layerControl (*rig.editor, k);
        SCOPED_TRACE (knobs[k].name);
        EXPECT_EQ (control.label.getText(), knobs[k].name);
        EXPECT_EQ (control.slider.getTitle(), knobs[k].name);
        EXPECT_EQ (control.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_TRUE (control.slider.isDoubleClickReturnEnabled());
        EXPECT_EQ (control.slider.getDoubleClickReturnValue(), knobs[k].defaultValue);
        ASSERT_NE (control.slider.parameter, nullptr);
        // Each knob is bound to the first layer: the prefix layer1_ and the id of the kind in that
        // column of layerControlOrder.
        EXPECT_EQ (control.slider.parameter->paramID,
                   juce::String ("layer1_") + parameterInfos[(size_t) layerControlOrder[(size_t) k]].id);
        EXPECT_TRUE (control.slider.onRightClick != nullptr);
    }

    EXPECT_EQ (Access::layerControl (*rig.editor, 0).slider.getTooltip(),
               "Relative pitch in semitones. A value of 1 moves up one half-step.");
}

TEST (EditorConstruction, HiddenChildrenAndTheirStartingState)
{
    EditorRig rig;
    auto& e = *rig.editor;

    EXPECT_FALSE (Access::spectrumView (e).isVisible());
    EXPECT_FALSE (Access::spectrumDivider (e).isVisible());
    EXPECT_FALSE (Access::wrappedEditor (e).isVisible());
    EXPECT_TRUE (Access::codeEditor (e).isVisible());
    EXPECT_FALSE (Access::spectrumButton (e).getToggleState());
    EXPECT_EQ (Access::spectrumButton (e).getButtonText(), "Spectrum  " + juce::String::charToString (0x25b8));
    EXPECT_FALSE (Access::codeOnly (e));
    EXPECT_EQ (Access::layerLabel (e).getText(), "Layer 1");
    EXPECT_EQ (Access::selectedLayer (e), 0);
    EXPECT_EQ (Access::waveformSlot (e), 0);
    EXPECT_TRUE (Access::waveAButton (e).getToggleState());
    EXPECT_FALSE (Access::detachButton (e).isEnabled());
    // The code editor starts with the processor's draft text.
    EXPECT_EQ (rig.script(), rig.processor->getDraftText());

    auto& keyboard = Access::keyboard (e);
    // The keyboard covers notes 36 to 84 and starts scrolled to 36.
    EXPECT_EQ (keyboard.getRangeStart(), 36);
    EXPECT_EQ (keyboard.getRangeEnd(), 84);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 36);
}

TEST (EditorConstruction, ChildrenStandInTheirZOrder)
{
    EditorRig rig;
    auto& e = *rig.editor;

    // The first 31 children, bottom to top, then the three that start hidden, then the knobs.
    const std::vector<juce::Component*> expected {
        &Access::layersLabel (e), &Access::outputLabel (e), &Access::layerCountSlider (e), &Access::outputSlider (e),
        &Access::waveformsLabel (e), &Access::layerLabel (e), &Access::waveEditor (e), &Access::waveAButton (e),
        &Access::waveBButton (e), &Access::freehandButton (e), &Access::pointsButton (e), &Access::smoothButton (e),
        &Access::shapeBox (e), &Access::scriptLabel (e), &Access::codeEditor (e), &Access::applyButton (e),
        &Access::detachButton (e), &Access::wrapButton (e), &Access::helpButton (e), &Access::seedLabel (e),
        &Access::codeViewButton (e), &Access::seedEditor (e), &Access::statusLabel (e), &Access::keyboard (e),
        &Access::spectrumButton (e), &Access::layerOverview (e), &Access::presetBox (e),
        &Access::savePresetButton (e), &Access::layerViewDivider (e), &Access::scriptDivider (e),
        &Access::controlsDivider (e), &Access::spectrumView (e), &Access::spectrumDivider (e),
        &Access::wrappedEditor (e),
    };

    // At least as many children, since the knobs' components follow the listed ones.
    ASSERT_GE (e.getNumChildComponents(), (int) expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (e.getChildComponent ((int) i), expected[i]) << "child " << i;

    // The first knob's slider must come right after the last listed child.
    EXPECT_EQ (e.getChildComponent ((int) expected.size()), &Access::layerControl (e, 0).slider);
}

TEST (EditorConstruction, LoadedScriptIsNotInTheUndoHistory)
{
    EditorRig rig;
    rig.processor->setDraftText ("layers = 3\n");
    // The draft is set before the editor is rebuilt, so the text is loaded during construction.
    rig.editor = std::make_unique<Editor> (*rig.processor);

    auto& document = Access::scriptDocument (*rig.editor);
    // Loading must leave no undo step; undo is then tried anyway and must change neither the
    // editor's text nor the processor's draft.
    EXPECT_FALSE (document.getUndoManager().canUndo());
    document.undo();
    EXPECT_EQ (rig.script(), "layers = 3\n");
    EXPECT_EQ (rig.processor->getDraftText(), "layers = 3\n");
}

TEST (EditorConstruction, PaintDrawsTheTitleAndThePanels)
{
    EditorRig rig;
    auto& e = *rig.editor;
    dispatchPendingMessages(); // the code editor lays out its lines from the message loop
    const auto image = paintToImage (e);
    saveScreenshot (image, "editor-1150x720");

    // These probe coordinates hold only for the editor's default layout.
    EXPECT_TRUE (hasColour (image, 5, 5, palette::background));
    // Inside the waveform and layer-controls panels, clear of their children.
    EXPECT_TRUE (hasColour (image, 240, 80, palette::panel));
    EXPECT_TRUE (hasColour (image, 400, 430, palette::panel));
    EXPECT_TRUE (hasColour (image, 655, 600, palette::panel));
    // The panels' outlines.
    EXPECT_TRUE (hasColour (image, 235, 200, palette::outline));
    EXPECT_TRUE (hasColour (image, 649, 300, palette::outline));

    // The title is drawn in the text colour within its box at the top left.
    EXPECT_TRUE (anyPixelIs (image.getClippedImage ({ 22, 12, 180, 43 }), palette::text));
}

TEST (EditorConstruction, CodeOnlyPaintsOnlyTheScriptPanel)
{
    EditorRig rig;
    auto& e = *rig.editor;
    // Switches to code-only view through the real button.
    click (Access::codeViewButton (e));
    const auto image = paintToImage (e);
    saveScreenshot (image, "editor-code-only");

    // Column 14 falls on the script panel's outline and column 18 inside it.
    EXPECT_TRUE (hasColour (image, 14, 300, palette::outline));
    EXPECT_TRUE (hasColour (image, 18, 300, palette::panel));
    // Where the full layout has its keyboard, the script panel's bottom row now stands.
    EXPECT_TRUE (hasColour (image, 300, 700, palette::panel));
}

TEST (EditorConstruction, ScreenshotWithTheSpectrumShown)
{
    EditorRig rig;
    auto& e = *rig.editor;
    click (Access::spectrumButton (e));
    const auto image = paintToImage (e);
    saveScreenshot (image, "editor-with-spectrum-1408x720");

    // Showing the spectrum widens the editor to 1408 px, and x 1400 near its right edge is
    // background.
    EXPECT_EQ (image.getWidth(), 1408);
    EXPECT_TRUE (hasColour (image, 1400, 300, palette::background));
}

TEST (EditorConstruction, DestructorStopsSnapshotsOnlyWhenTheOverviewShowed)
{
    {
        EditorRig rig; // never shown: the processor's mode is never touched
        // The mode is set by hand to what reads back as 2.
        rig.processor->setSpectrumMode (true, true);
        rig.editor.reset();
        // An editor that was never shown must leave the mode it found.
        EXPECT_EQ (ProcessorTestAccess::spectrumMode (*rig.processor), 2);
    }

    EditorRig rig;
    rig.showOnDesktop();
    rig.tick();
    // Once shown and ticked, the overview alone asks for mode 1; opening the spectrum raises it to
    // 2.
    ASSERT_EQ (ProcessorTestAccess::spectrumMode (*rig.processor), 1);

    click (Access::spectrumButton (*rig.editor));
    rig.tick();
    ASSERT_EQ (ProcessorTestAccess::spectrumMode (*rig.processor), 2);

    rig.editor.reset();
    // An editor that showed the overview sets the mode back to 0 when destroyed.
    EXPECT_EQ (ProcessorTestAccess::spectrumMode (*rig.processor), 0);
}

TEST (EditorConstruction, KeyboardNamesItsCsAsTheSpectrumTitleDoes)
{
    EditorRig rig;
    auto& keyboard = Access::keyboard (*rig.editor);
    EXPECT_EQ (keyboard.getWhiteNoteText (60), "C4");

    for (const auto note : { 36, 48, 60, 72, 84 })
    {
        SCOPED_TRACE (note);
        // Every C from 36 to 84 must be named the same way in the spectrum's title as on the
        // keyboard.
        EXPECT_EQ (spectrumTitle (note), "Additive partials  /  " + keyboard.getWhiteNoteText (note));
    }
}

namespace
{
// True when the colour lies between the two colours, as an anti-aliased stroke of one over the
// other gives it.
bool isBlendOf (juce::Colour pixel, juce::Colour under, juce::Colour over, int tolerance)
{
    // The blend fraction is read from the green channel alone and clamped to 0..1, e.g. under
    // green 20, over green 220 and pixel green 120 give 0.5; all four channels are then compared
    // with that blend, so under and over must differ in green.
    const auto alpha = juce::jlimit (0.0f, 1.0f, (float) (pixel.getGreen() - under.getGreen())
                                                     / (float) (over.getGreen() - under.getGreen()));
    return channelsWithin (pixel, under.interpolatedWith (over, alpha), tolerance);
}

// A slider's value box as painted in the editor's image: outline, background and text in the
// palette, the text dimmed to 70 % while the slider is locked.
void expectPaletteValueBox (Editor& e, const juce::Image& image, ParameterSlider& slider)
{
    SCOPED_TRACE (slider.getTitle());
    auto* box = textBoxOf (slider);
    ASSERT_NE (box, nullptr);
    // The box's bounds are converted into editor coordinates to index the editor's image.
    const auto area = e.getLocalArea (box, box->getLocalBounds());
    // More than 4 px wide, so the interior loop below has pixels to check.
    ASSERT_GT (area.getWidth(), 4);

    EXPECT_TRUE (hasColour (image, area.getX(), area.getCentreY(), palette::outline));
    EXPECT_TRUE (hasColour (image, area.getRight() - 1, area.getY() + 1, palette::outline));
    EXPECT_TRUE (hasColour (image, area.getX() + 2, area.getY() + 2, palette::background));

    // Locked sliders dim the text to 70 % alpha; textOnBackground is the colour of a pixel fully
    // covered by that text.
    const auto text = palette::text.withMultipliedAlpha (slider.locked ? 0.7f : 1.0f);
    const auto textOnBackground = palette::background.overlaidWith (text);
    auto strongest = 0.0f;

    // Every pixel one in from the outline must lie on the line from background to text within 3
    // steps; ASSERT stops at the first stray pixel.
    for (int y = area.getY() + 1; y < area.getBottom() - 1; ++y)
    {
        for (int x = area.getX() + 1; x < area.getRight() - 1; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            ASSERT_TRUE (isBlendOf (pixel, palette::background, textOnBackground, 3))
                << "pixel (" << x << ", " << y << ") is " << pixel.toDisplayString (true);
            // strongest keeps the largest unclamped blend fraction found in the box.
            strongest = juce::jmax (strongest, (float) (pixel.getGreen() - palette::background.getGreen())
                                                   / (float) (textOnBackground.getGreen() - palette::background.getGreen()));
        }
    }

    // One pixel past 60 % of the text colour shows a value was drawn, not just the background.
    EXPECT_GT (strongest, 0.6f) << "the value is drawn";
}

void expectPaletteValueBoxes (Editor& e)
{
    const auto image = paintToImage (e);
    expectPaletteValueBox (e, image, Access::layerCountSlider (e));
    expectPaletteValueBox (e, image, Access::outputSlider (e));

    for (int k = 0; k < 8; ++k)
        expectPaletteValueBox (e, image, Access::layerControl (e, k).slider);
}
} // namespace

TEST (EditorConstruction, EveryValueBoxIsInThePaletteBeforeAndAfterALock)
{
    EditorRig rig;
    auto& e = *rig.editor;
    expectPaletteValueBoxes (e);

    rig.apply ("def gain(index):\n    return 0.4\n");
    // A script that defines gain locks the gain knob, so the dimmed text is checked.
    ASSERT_TRUE (knobOf (e, ParameterIndex::gain).locked);
    expectPaletteValueBoxes (e);

    click (Access::detachButton (e));
    // Detaching unlocks the knob, and the boxes must return to full-strength text.
    ASSERT_FALSE (knobOf (e, ParameterIndex::gain).locked);
    expectPaletteValueBoxes (e);
}

TEST (EditorConstruction, CreateEditorReturnsTheInstrumentsOwnWindow)
{
    Processor processor;
    // createEditor hands back an owned pointer; the unique_ptr deletes it before the processor
    // goes out of scope.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
    EXPECT_TRUE (processor.hasEditor());
}

} // namespace partiva::test
