/*
 * Builds the instrument's window and undoes its hooks when it closes. The constructor styles the
 * labels, adds the children, listens to the mouse over every child, and then wires each control
 * group to callbacks that reach the processor or the editor's other methods. It then gives the
 * editor its size, pulls the processor's state, sets the resize limits and starts the polling
 * timer, in that order. The destructor stops the timer first and then removes each listener that
 * construction added. paint fills the background and draws the panel rectangles that the layout
 * computes.
 */
#include "Editor.h"

#include "Fonts.h"
#include "Palette.h"
#include "PanelStyle.h"
#include "RequestDetectableAutoRepeat.h"
#include "processor/FactoryPresets.h"
#include "processor/ParameterLayout.h"

#include <type_traits>

namespace partiva
{
namespace
{
constexpr float captionHeight = 13.0f;
constexpr float sectionTitleHeight = 15.0f;
constexpr float scriptTitleHeight = 17.0f;
constexpr float statusHeight = 12.0f;
constexpr float statusMinimumScale = 0.75f;
constexpr float productTitleHeight = 33.0f;
constexpr float codeHeight = 14.0f;
constexpr int scrollBarThickness = 9;
constexpr int wrappedLeftIndent = 6;
constexpr int wrappedTopIndent = 4;
constexpr int maximumSeedDigits = 10;
constexpr int timerHz = 30;

constexpr int layerCountBoxWidth = 32, layerCountBoxHeight = 24;
constexpr int outputBoxWidth = 48, outputBoxHeight = 24;
constexpr int knobBoxWidth = 64, knobBoxHeight = 18;

constexpr int lowestKeyboardNote = 36, highestKeyboardNote = 84;
constexpr float whiteKeyBrightness = 0.83f;

// The area of the product title; paint lays the title out only when the repainted region touches
// this area.
const juce::Rectangle<int> titleBox { 22, 12, 180, 43 };
} // namespace

Editor::Editor (Processor& processor)
    : juce::AudioProcessorEditor (processor), processorRef (processor)
{
    // The look is installed before any child is styled. The destructor detaches it again, because
    // the look is a member that is destroyed along with the editor.
    setLookAndFeel (&look);
    setResizable (true, true);

    styleLabels();
    addChildren();
    // Passing true makes the editor hear mouse events from all of its children as well as its own.
    // The destructor removes this listener.
    addMouseListener (this, true);

    setUpViewsAndDividers();
    setUpPresetControls();
    setUpParameterSliders();
    setUpWaveformControls();
    setUpScriptEditors();
    setUpScriptButtons();
    setUpKeyboard();

    // This runs after setUpParameterSliders, which has already built and styled the layer controls
    // it connects.
    attachLayerSliders();

    // When no script is active, the status label stays empty, as styleLabels left it.
    if (processorRef.isScriptActive())
        setStatus ("Script active.", false);

    // The script editors get their size before the refresh brings their text: JUCE's text editor
    // wraps whatever it holds at its width, and at no width a long line becomes one row per
    // character.
    setSize (initialWidth, initialHeight);
    refreshFromProcessor();

    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // The timer starts last, so its first callback finds every control built and already refreshed
    // once.
    startTimerHz (timerHz);
}

Editor::~Editor()
{
    // Stopping the timer first keeps any poll from running while the listeners and the look are
    // being taken away.
    stopTimer();

    // A closed editor wants no more snapshots.
    if (overviewShown)
        processorRef.setSpectrumMode (false, false);

    removeMouseListener (this);

    // This is the same list that setUpScriptEditors registered, so every key listener added is
    // removed.
    for (auto* component : keyListenedComponents())
        component->removeKeyListener (this);

    scriptDocument.removeListener (this);
    setLookAndFeel (nullptr);
}

void Editor::styleLabels()
{
    styleLabel (layersLabel, "Layers", palette::mutedText, captionHeight);
    styleLabel (outputLabel, "Output", palette::mutedText, captionHeight);
    styleLabel (waveformsLabel, "Shared waveforms", palette::text, sectionTitleHeight);
    styleLabel (layerLabel, "Layer 1", palette::text, sectionTitleHeight);
    styleLabel (scriptLabel, "Stack script", palette::text, scriptTitleHeight);
    styleLabel (seedLabel, "Seed", palette::mutedText, captionHeight);
    styleLabel (statusLabel, {}, palette::mutedText, statusHeight);
    // A long status message is squeezed down to 75% of its normal width before it gets cut off.
    statusLabel.setMinimumHorizontalScale (statusMinimumScale);
}

void Editor::addChildren()
{
    // The order is the z-order; no two of these overlap.
    for (auto* child : std::initializer_list<juce::Component*> {
             &layersLabel, &outputLabel, &layerCountSlider, &outputSlider, &waveformsLabel, &layerLabel,
             &waveEditor, &waveAButton, &waveBButton, &freehandButton, &pointsButton, &smoothButton, &shapeBox,
             &scriptLabel, &codeEditor, &applyButton, &detachButton, &wrapButton, &helpButton, &seedLabel,
             &codeViewButton, &seedEditor, &statusLabel, &keyboard, &spectrumButton, &layerOverview, &presetBox,
             &savePresetButton, &layerViewDivider, &scriptDivider, &controlsDivider })
        addAndMakeVisible (child);

    // These three start hidden. They appear only when other code makes them visible.
    addChildComponent (spectrumView);
    addChildComponent (spectrumDivider);
    addChildComponent (wrappedEditor);
}

void Editor::setUpViewsAndDividers()
{
    spectrumButton.setClickingTogglesState (true);
    spectrumButton.setTitle ("Spectrum");
    spectrumButton.setTooltip ("Show the newest note's additive partials");
    spectrumButton.setButtonText (spectrumButtonText (false));
    // The click has already flipped the toggle, so the new state decides whether the spectrum
    // shows.
    spectrumButton.onClick = [this] { setSpectrumVisible (spectrumButton.getToggleState()); };

    layerOverview.onSelect = [this] (int layer) { selectLayer (layer); };

    layerViewDivider.onMove = [this] (int delta) { layerViewDividerMoved (delta); };
    scriptDivider.onMove = [this] (int delta) { scriptDividerMoved (delta); };
    controlsDivider.onMove = [this] (int delta) { controlsDividerMoved (delta); };
    spectrumDivider.onMove = [this] (int delta) { spectrumDividerMoved (delta); };
}

void Editor::setUpPresetControls()
{
    presetBox.setTitle ("Load preset");
    presetBox.setTextWhenNothingSelected ("Load preset");
    const auto& presets = factoryPresets();
    // Factory items get ids from 1 because a JUCE combo box reserves 0 for "nothing selected". The
    // file item's id of 10000 sits past them.
    for (size_t i = 0; i < presets.size(); ++i)
        presetBox.addItem (presets[i].name, (int) i + 1);
    presetBox.addSeparator();
    presetBox.addItem ("Open preset file...", openPresetFileItemId);
    presetBox.onChange = [this] { presetBoxChanged(); };

    savePresetButton.setTooltip ("Save the current sound, waveforms, seed, and applied script");
    savePresetButton.onClick = [this] { openPresetChooser (true); };
}

void Editor::setUpParameterSliders()
{
    layerCountSlider.setSliderStyle (juce::Slider::IncDecButtons);
    layerCountSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, layerCountBoxWidth, layerCountBoxHeight);
    layerCountSlider.setTitle ("Active layer count");
    layerCountSlider.setRange (1.0, (double) maxLayers, 1.0);
    // If the layer count parameter is missing, the slider gets neither a parameter nor an
    // attachment.
    if (auto* layerCount = processorRef.parameters.getParameter (parameterId (ParameterIndex::layers, 0)))
    {
        layerCountSlider.parameter = layerCount;
        // The slider shows the effective count (refreshLayerOverview), never the raw parameter.
        layerCountAttachment = std::make_unique<juce::ParameterAttachment> (*layerCount, [] (float) {}, nullptr);
    }
    layerCountSlider.onDragStart = [this] { layerCountDragStarted(); };
    layerCountSlider.onValueChange = [this] { layerCountValueChanged(); };
    layerCountSlider.onDragEnd = [this] { layerCountDragEnded(); };

    outputSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    outputSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, outputBoxWidth, outputBoxHeight);
    outputSlider.setTitle ("Master output");
    const auto outputId = parameterId (ParameterIndex::output, 0);
    // The attachment keeps the slider and the output parameter in step both ways. The stored
    // parameter pointer is also available to the slider's menu and value texts.
    outputAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processorRef.parameters, outputId, outputSlider);
    outputSlider.parameter = processorRef.parameters.getParameter (outputId);
    setValueTextFunctions (outputSlider, ParameterIndex::output);

    installParameterMenu (layerCountSlider);
    installParameterMenu (outputSlider);

    // Control k takes the parameter kind at position k of layerControlOrder, since both arrays
    // have the same size.
    for (size_t k = 0; k < layerControls.size(); ++k)
        setUpLayerControl (layerControls[k], layerControlOrder[k]);
}

void Editor::setUpWaveformControls()
{
    // The slot is read when an edit arrives, so edits go to whichever of A (0) or B (1) is
    // selected at that moment.
    waveEditor.onChange = [this] (Waveform edited) { processorRef.setWaveform (waveformSlot, edited); };

    waveAButton.setTitle ("Edit waveform A");
    waveAButton.onClick = [this] { selectWaveformSlot (0); };
    waveBButton.setTitle ("Edit waveform B");
    waveBButton.setColour (juce::TextButton::buttonOnColourId, palette::secondaryAccent);
    waveBButton.onClick = [this] { selectWaveformSlot (1); };
    // Each of these three buttons changes the selected waveform through editWaveform, with a
    // different operation on the waveform.
    freehandButton.onClick = [this] { editWaveform ([] (Waveform& w) { setWaveformMode (w, (int) WaveformMode::freehand); }); };
    pointsButton.setTooltip ("Click to add an anchor. Drag to move it. Right-click to remove it.");
    pointsButton.onClick = [this] { editWaveform ([] (Waveform& w) { setWaveformMode (w, (int) WaveformMode::points); }); };
    smoothButton.setTooltip ("Apply one smoothing pass to this waveform");
    smoothButton.onClick = [this] { editWaveform ([] (Waveform& w) { smoothWaveform (w, 1); }); };

    shapeBox.setTextWhenNothingSelected ("Load shape");
    // The item ids start at 1 and follow WaveformShape's order, so sine is item 1 and square is
    // item 4.
    shapeBox.addItemList ({ "Sine", "Triangle", "Saw", "Square" }, 1);
    shapeBox.onChange = [this] { shapeBoxChanged(); };
}

void Editor::setUpScriptEditors()
{
    // Lines end in a bare newline on every platform.
    scriptDocument.setNewLineCharacters ("\n");

    codeEditor.setFont (codeFont (codeHeight));
    // Passing true makes the tab key insert spaces, indentWidth of them per step.
    codeEditor.setTabSize (indentWidth, true);
    codeEditor.setLineNumbersShown (true);
    codeEditor.setScrollbarThickness (scrollBarThickness);
    codeEditor.setColour (juce::CodeEditorComponent::backgroundColourId, palette::background);
    codeEditor.setColour (juce::CodeEditorComponent::defaultTextColourId, palette::text);
    codeEditor.setColour (juce::CodeEditorComponent::lineNumberBackgroundId, palette::panel);
    codeEditor.setColour (juce::CodeEditorComponent::lineNumberTextId, palette::mutedText);
    codeEditor.setColour (juce::CodeEditorComponent::highlightColourId, textSelectionColour());
    codeEditor.setTitle ("Stack script");

    // The text comes with the first refresh (which also clears the undo history, so that undo
    // cannot take the loaded script away again), after the code editor's settings and the
    // editor's size: each of them made it read its visible lines again, for a long line a while.
    scriptDocument.addListener (this);

    codeViewButton.setTitle ("Show code only");
    codeViewButton.setTooltip ("Expand the script editor");
    codeViewButton.setClickingTogglesState (true);
    codeViewButton.onClick = [this] { setCodeOnly (codeViewButton.getToggleState()); };

    styleTextEditor (wrappedEditor);
    wrappedEditor.setFont (codeFont (codeHeight));
    // The second true turns on word wrap, which is what this view exists for.
    wrappedEditor.setMultiLine (true, true);
    wrappedEditor.setReturnKeyStartsNewLine (true);
    wrappedEditor.setIndents (wrappedLeftIndent, wrappedTopIndent);
    wrappedEditor.setScrollBarThickness (scrollBarThickness);
    wrappedEditor.setTitle ("Wrapped stack script");
    wrappedEditor.onTextChange = [this] { syncWrappedText(); };

    wrapButton.setTooltip ("Wrap long lines in the script editor");
    wrapButton.onClick = [this] { wrapButtonClicked(); };

    // Registering on the editor, both script views and the seed box lets the editor's keyPressed
    // see keys such as Ctrl or Cmd + Enter, whichever of these has the focus.
    for (auto* component : keyListenedComponents())
        component->addKeyListener (this);
}

void Editor::setUpScriptButtons()
{
    applyButton.setColour (juce::TextButton::buttonColourId, palette::accent);
    applyButton.setColour (juce::TextButton::textColourOffId, palette::background);
    applyButton.setTooltip ("Apply the script (Ctrl or Cmd + Enter)");
    applyButton.onClick = [this] { applyEditorScript(); };

    detachButton.onClick = [this] { detachButtonClicked(); };

    helpButton.setTitle ("Script syntax help");
    helpButton.onClick = [this] { showHelp(); };

    // The seed box accepts digits only, up to ten of them.
    seedEditor.setInputRestrictions (maximumSeedDigits, "0123456789");
    seedEditor.setTitle ("Random seed");
    seedEditor.setText (juce::String (processorRef.getSeed()), false);
    seedEditor.onReturnKey = [this] { applySeedText(); };
    // A typed seed is applied both on Return and when the box loses focus.
    seedEditor.onFocusLost = [this] { applySeedText(); };
}

void Editor::setUpKeyboard()
{
    keyboard.setAvailableRange (lowestKeyboardNote, highestKeyboardNote);
    keyboard.setLowestVisibleKey (lowestKeyboardNote);
    // The keys name their notes as the spectrum's title does.
    keyboard.setOctaveForMiddleC (middleCOctave);
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, palette::text.withBrightness (whiteKeyBrightness));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, palette::background);
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, palette::accent);
    keyboard.setTitle ("Audition keyboard");
    // A held computer key's repeats then come as presses alone, which the keyboard takes for the
    // key still down.
    requestDetectableAutoRepeat();

    // The keyboard polls the shared state on a 20 Hz timer of its own to redraw keys that MIDI
    // or the mouse moved; the editor's timer does that with the rest of its polling instead
    // (Editor::followKeyboardState), which spares a timer's wake-ups while nothing plays. The
    // timer is a private base, so reaching it takes an explicit conversion.
    static_assert (std::is_base_of_v<juce::Timer, juce::MidiKeyboardComponent>);
    ((juce::Timer&) keyboard).stopTimer();
}

std::array<juce::Component*, 4> Editor::keyListenedComponents()
{
    return { this, &codeEditor, &wrappedEditor, &seedEditor };
}

std::array<juce::Component*, 21> Editor::mainViewComponents()
{
    return { &layersLabel, &outputLabel, &layerCountSlider, &outputSlider, &waveformsLabel, &layerLabel,
             &waveEditor, &waveAButton, &waveBButton, &freehandButton, &pointsButton, &smoothButton, &shapeBox,
             &keyboard, &spectrumButton, &layerOverview, &presetBox, &savePresetButton, &layerViewDivider,
             &scriptDivider, &controlsDivider };
}

void Editor::setUpLayerControl (LayerControl& control, ParameterIndex kind)
{
    // parameterInfos is indexed by the parameter kind. Its name labels the knob, and its default
    // value is used for the double-click reset.
    const auto& info = parameterInfos[(size_t) kind];
    const juce::String name (info.name);

    styleLabel (control.label, name, palette::mutedText, captionHeight);
    control.label.setJustificationType (juce::Justification::centred);

    // JUCE builds a slider's value box from the colours its parents give it when the text box
    // style is set, so the knob joins the editor first and its box takes the palette.
    auto& slider = control.slider;
    addAndMakeVisible (slider);
    slider.setTitle (name);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, knobBoxWidth, knobBoxHeight);
    // A double-click puts the knob back to the parameter's default value.
    slider.setDoubleClickReturnValue (true, (double) info.defaultValue);
    installParameterMenu (slider);

    // Only the pitch knob gets a tooltip, which explains its unit.
    if (kind == ParameterIndex::pitch)
        slider.setTooltip ("Relative pitch in semitones. A value of 1 moves up one half-step.");

    addAndMakeVisible (control.label);
}

void Editor::paint (juce::Graphics& g)
{
    g.fillAll (palette::background);

    // In code-only mode the title and the waveform and layer panels are not drawn; only the script
    // panel remains.
    if (! codeOnly)
    {
        // Laying the title out costs more than the frequent small repaints of the views.
        if (g.clipRegionIntersects (titleBox))
        {
            g.setColour (palette::text);
            g.setFont (uiFont (productTitleHeight, juce::Font::bold));
            g.drawText ("Partiva", titleBox, juce::Justification::centredLeft, true);
        }
        drawPanel (g, waveformPanel);
        drawPanel (g, layerControlsPanel);
    }

    drawPanel (g, scriptPanel);
}

} // namespace partiva
