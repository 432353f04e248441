/*
 * Plays the "Glass Bells" factory preset with one held note, then paints each editor view from
 * that playing state and saves the image as a screenshot. The fixture's SetUp loads the preset,
 * prepares the processor and turns spectrum mode on. It then processes blocks with a single
 * note-on and keeps the last spectrum snapshot. The test feeds that snapshot, the processor's
 * waveforms and its layer values into the views. Each view goes through render, which borrows it
 * into an opaque backdrop carrying the fixture's Look, paints it and hands it back. Because the
 * view is handed back, the same view can be rendered again.
 */
#include "ComponentTestSupport.h"

#include "editor/CodeViewButton.h"
#include "editor/Divider.h"
#include "editor/HelpPages.h"
#include "editor/LayerOverview.h"
#include "editor/Look.h"
#include "editor/Palette.h"
#include "editor/ParameterSlider.h"
#include "editor/SpectrumView.h"
#include "editor/ScriptCodeEditor.h"
#include "editor/ScriptTokeniser.h"
#include "editor/WaveEditor.h"
#include "processor/FactoryPresets.h"
#include "processor/Processor.h"

#include <algorithm>
#include <memory>

namespace partiva::test
{
namespace
{
// A processor that has played "Glass Bells" for a moment, as the views see it while a note sounds.
class GlassBellsPlaying : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The preset is found by name; a failed ASSERT here ends SetUp early, and the test then
        // fails rather than render an empty processor.
        const auto& presets = factoryPresets();
        const auto preset = std::find_if (presets.begin(), presets.end(), [] (const FactoryPreset& p) { return p.name == "Glass Bells"; });
        ASSERT_NE (preset, presets.end());

        juce::String error;
        // The processor takes the preset's position in the factory list, so the index is its
        // distance from the start; error carries the reason shown on failure.
        ASSERT_TRUE (processor->loadFactoryPreset ((int) std::distance (presets.begin(), preset), error)) << error;

        constexpr int blockSize = 512;
        // At 48 kHz the 24 blocks of 512 samples below play 12288 samples, about a quarter of a
        // second of the note.
        processor->prepareToPlay (48000.0, blockSize);
        processor->setSpectrumMode (true, true);

        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < 24; ++block)
        {
            juce::MidiBuffer midi;
            // Only the first block carries MIDI: a note-on for note 64 at velocity 100 on channel
            // 1, at sample 0. No note-off follows, so the note still sounds in the last block.
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);

            processor->processBlock (buffer, midi);
        }

        // Each successful pull overwrites snapshot, so draining until the call returns false
        // leaves the most recent one.
        while (processor->pullSpectrumSnapshot (snapshot)) {}
    }

    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
    SpectrumSnapshot snapshot;
    Look look;
};

// Paints a view with the editor's look on the editor's background, saves it and returns it.
juce::Image render (juce::Component& view, Look& look, int width, int height, const juce::String& name)
{
    // The backdrop gives the view the Look through its parent and an opaque ground, as the editor
    // would.
    juce::Component backdrop;
    backdrop.setLookAndFeel (&look);
    backdrop.setSize (width, height);
    backdrop.setOpaque (true);
    view.setBounds (backdrop.getLocalBounds());
    backdrop.addAndMakeVisible (view);

    // The image starts cleared; the background is filled first so the view is painted over the
    // editor's colour and not over transparency.
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        g.fillAll (palette::background);
        backdrop.paintEntireComponent (g, true);
    }

    // Taking the view out and dropping the Look leave it free to be rendered again, as the knob
    // is, and keep the backdrop from holding it when it goes out of scope.
    backdrop.removeChildComponent (&view);
    backdrop.setLookAndFeel (nullptr);
    saveScreenshot (image, name);
    return image;
}

TEST_F (GlassBellsPlaying, RendersEachViewWithTheNoteSounding)
{
    // Note 64 in the snapshot shows the snapshot was taken while the played note sounded.
    ASSERT_EQ (snapshot.note, 64);

    WaveEditor waveEditor;
    waveEditor.setWaveforms (processor->getWaveform (0), processor->getWaveform (1), 0);
    render (waveEditor, look, 380, 255, "view-wave-editor");

    SpectrumView spectrum;
    spectrum.setData (snapshot, 0);
    // More points than layers means at least one layer contributes partials beyond its first.
    EXPECT_GT (spectrum.pointCount, snapshot.inputs.layers) << "every layer plays more than its fundamental";
    render (spectrum, look, 248, 565, "view-spectrum");

    LayerOverview overview;
    const auto values = processor->previewLayerValues (snapshot);
    EXPECT_EQ (values.layerCount, 7);
    overview.setValues (values, 2);
    render (overview, look, 207, 534, "view-layer-overview");

    ParameterSlider knob;
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 18);
    knob.setRange (0.0, 1.0);
    knob.setNumDecimalPlacesToDisplay (2); // as the editor's sustain knob reads
    knob.setValue (0.65);
    render (knob, look, 84, 90, "view-knob");
    // The same knob is painted a second time once locked, for a side-by-side pair of screenshots.
    knob.setLocked (true);
    render (knob, look, 84, 90, "view-knob-locked");

    CodeViewButton codeView;
    render (codeView, look, 28, 28, "view-code-view-button");

    Divider divider (true, "Resize layer view");
    render (divider, look, 10, 120, "view-divider");

    juce::CodeDocument document;
    document.replaceAllContent (processor->getDraftText());
    ScriptTokeniser tokeniser;
    ScriptCodeEditor scriptEditor (document, &tokeniser);
    // The code editor's colours are set here from the palette so its screenshot matches the other
    // views.
    scriptEditor.setColour (juce::CodeEditorComponent::backgroundColourId, palette::background);
    scriptEditor.setColour (juce::CodeEditorComponent::defaultTextColourId, palette::text);
    scriptEditor.setColour (juce::CodeEditorComponent::lineNumberBackgroundId, palette::panel);
    scriptEditor.setColour (juce::CodeEditorComponent::lineNumberTextId, palette::mutedText);
    render (scriptEditor, look, 461, 434, "view-script-editor");

    auto help = makeHelpWindow();
    render (*help, look, help->getWidth(), help->getHeight(), "view-help-basics");
    // The last tab is shown for the second help screenshot.
    help->setCurrentTabIndex (help->getNumTabs() - 1);
    render (*help, look, help->getWidth(), help->getHeight(), "view-help-reference");
}

} // namespace
} // namespace partiva::test
