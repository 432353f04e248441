/*
 * Checks how the editor shows and reads slider values for each parameter kind, that texts reading
 * as NaN or infinity change nothing, that text boxes show the formatted value at once and after
 * another layer is selected, and what the right-click parameter menu and other pop-up menus do.
 * Each test builds its own EditorRig and drives the editor's controls through Access, then checks
 * the processor's plain parameter values or painted images. The three helpers look up a slider for
 * a kind, read its text box and take a menu's first item.
 */
#include "EditorTestRig.h"

#include "processor/PatchStateTestHelpers.h"
#include "processor/ProcessorTestAccess.h"

#include <cmath>
#include <functional>

namespace partiva::test
{
namespace
{
// The output slider sits apart from the layer knobs, so it is looked up on its own; every other
// kind goes through knobOf.
juce::Slider& sliderFor (Editor& e, ParameterIndex kind)
{
    return kind == ParameterIndex::output ? Access::outputSlider (e) : knobOf (e, kind);
}

// An empty text for a slider without a text box makes the comparison fail instead of dereferencing
// null.
juce::String textBoxTextOf (juce::Slider& slider)
{
    const auto* box = textBoxOf (slider);
    return box != nullptr ? box->getText() : juce::String();
}

// On an empty menu next() returns false and a default Item comes back, with empty text and no
// action, so the checks on the item fail rather than crash.
juce::PopupMenu::Item firstItem (const juce::PopupMenu& menu)
{
    juce::PopupMenu::MenuItemIterator items (menu);
    return items.next() ? items.getItem() : juce::PopupMenu::Item();
}
} // namespace

TEST (EditorSliderTexts, ValuesShowAndReadInTheirKindsForm)
{
    struct TextCase
    {
        ParameterIndex kind;
        double value;
        const char* text;
    };

    // Each kind has its own form: output and morph as percentages of 0..1 (0.125 gives "12.5%"),
    // pitch with three decimals and " st", times with three decimals and " s", sustain, gain and
    // pan with two decimals.
    const TextCase shown[] {
        { ParameterIndex::output, 0.7, "70%" },         { ParameterIndex::output, 0.125, "12.5%" },
        { ParameterIndex::output, 0.0, "0%" },          { ParameterIndex::layerMorph, 0.333333333, "33.3333%" },
        { ParameterIndex::pitch, 12.0, "12.000 st" },   { ParameterIndex::pitch, 0.0, "0.000 st" },
        { ParameterIndex::pitch, -0.01, "-0.010 st" },  { ParameterIndex::attack, 0.025, "0.025 s" },
        { ParameterIndex::decay, 0.22, "0.220 s" },     { ParameterIndex::release, 20.0, "20.000 s" },
        { ParameterIndex::sustain, 0.65, "0.65" },      { ParameterIndex::gain, 0.7, "0.70" },
        { ParameterIndex::pan, -1.0, "-1.00" },
    };

    // Reading takes the number with or without its unit and spaces; a text with no number in it,
    // such as "loud" or "left", reads as 0.
    const TextCase read[] {
        { ParameterIndex::output, 0.5, "50" },          { ParameterIndex::output, 0.5, "50%" },
        { ParameterIndex::output, 0.5, "  50 %" },      { ParameterIndex::output, 0.0, "loud" },
        { ParameterIndex::layerMorph, 0.25, "25%" },    { ParameterIndex::pitch, 3.5, "3.5 st" },
        { ParameterIndex::pitch, -12.0, "-12" },        { ParameterIndex::attack, 0.4, "0.4 s" },
        { ParameterIndex::sustain, 0.3, "0.3" },        { ParameterIndex::pan, 0.0, "left" },
    };

    EditorRig rig;
    for (const auto& c : shown)
        EXPECT_EQ (sliderFor (*rig.editor, c.kind).getTextFromValue (c.value), c.text) << (int) c.kind << " " << c.value;

    // A typed value still takes effect through the box.
    auto& pitch = sliderFor (*rig.editor, ParameterIndex::pitch);
    auto* pitchBox = textBoxOf (pitch);
    ASSERT_NE (pitchBox, nullptr);
    // The synchronous notification makes the slider parse the text and move the parameter before
    // the next line checks it.
    pitchBox->setText ("5.5 st", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (*rig.processor, "layer1_pitch"), 5.5f);

    for (const auto& c : read)
        EXPECT_DOUBLE_EQ (sliderFor (*rig.editor, c.kind).getValueFromText (c.text), c.value) << (int) c.kind << " " << c.text;
}

TEST (EditorSliderTexts, TextsThatReadAsNonFiniteNumbersChangeNothing)
{
    EditorRig rig;
    auto& e = *rig.editor;
    setPlainValue (*rig.processor, "layer1_gain", 0.4f);
    setPlainValue (*rig.processor, "output", 0.6f);

    // "1e999" overflows a double to infinity, so every text here reads as NaN or an infinity, with
    // or without a unit.
    for (auto* slider : { &sliderFor (e, ParameterIndex::gain), &sliderFor (e, ParameterIndex::output) })
        for (const auto* text : { "nan", "inf", "-inf", "1e999", "-1e999 s", "NaN %" })
        {
            SCOPED_TRACE (juce::String (slider->getTitle()) + ": " + text);
            const auto before = slider->getValue();
            // Reading a non-finite text gives back the slider's current value, so the slider's
            // value stays unchanged.
            EXPECT_EQ (slider->getValueFromText (text), before);

            // Typed into the text box, as the user would.
            auto* box = textBoxOf (*slider);
            ASSERT_NE (box, nullptr);
            box->setText (text, juce::sendNotificationSync);

            EXPECT_EQ (slider->getValue(), before);
        }

    EXPECT_FLOAT_EQ (plainValue (*rig.processor, "layer1_gain"), 0.4f);
    EXPECT_FLOAT_EQ (plainValue (*rig.processor, "output"), 0.6f);
    // The processor's own snapshot must also hold only finite values, not just the plain parameter
    // values checked above.
    const auto snapshot = ProcessorTestAccess::makeParameterSnapshot (*rig.processor);
    EXPECT_TRUE (std::isfinite (snapshot.output));
    EXPECT_TRUE (std::isfinite (snapshot.layerValue (0, ParameterIndex::gain)));
}

TEST (EditorSliderTexts, TextBoxesShowTheFormAtOnceAndAfterRebinding)
{
    EditorRig rig;
    auto& e = *rig.editor;
    EXPECT_EQ (textBoxTextOf (Access::outputSlider (e)), "70%");
    EXPECT_EQ (textBoxTextOf (Access::layerControl (e, 0).slider), "0.000 st");
    EXPECT_EQ (textBoxTextOf (Access::layerControl (e, 4).slider), "0.025 s");

    // The count is raised to 3 first so that a third layer exists for the slider to be bound to.
    setPlainValue (*rig.processor, "layer_count", 3.0f);
    setPlainValue (*rig.processor, "layer3_pitch", 7.0f);
    // Index 2 selects the third layer, so control 0 now shows layer3_pitch, set to 7 above.
    Access::selectLayer (e, 2);
    EXPECT_EQ (textBoxTextOf (Access::layerControl (e, 0).slider), "7.000 st");
    EXPECT_EQ (Access::layerControl (e, 0).slider.getTextFromValue (-2.5), "-2.500 st");
    // Rebinding keeps the kinds' own double-click values.
    EXPECT_EQ (Access::layerControl (e, 4).slider.getDoubleClickReturnValue(), (double) 0.025f);
    // The layer count keeps JUCE's whole-number text.
    EXPECT_EQ (textBoxTextOf (Access::layerCountSlider (e)), "3");
}

TEST (EditorParameterMenu, ResetToDefaultWhileUnlocked)
{
    EditorRig rig;
    auto& gain = Access::layerControl (*rig.editor, 2).slider;
    setPlainValue (*rig.processor, "layer1_gain", 0.2f);
    // The listener counts the gestures the processor reports, so the checks below can see whether
    // the reset came as a single gesture.
    HostListener host (*rig.processor);

    const auto item = firstItem (Access::parameterMenu (*rig.editor, gain));
    EXPECT_EQ (item.text, "Reset to default");
    EXPECT_TRUE (item.isEnabled);
    EXPECT_FALSE (item.isTicked);
    ASSERT_TRUE (item.action != nullptr);

    // The gain was 0.2; the reset brings it to its default 0.7 inside exactly one begin and one
    // end of a gesture.
    item.action();
    EXPECT_FLOAT_EQ (plainValue (*rig.processor, "layer1_gain"), 0.7f);
    EXPECT_EQ (host.gestureBegins.size(), 1u);
    EXPECT_EQ (host.gestureEnds, 1);
}

TEST (EditorParameterMenu, ChoiceAfterTheEditorClosedTouchesNothing)
{
    EditorRig rig;
    setPlainValue (*rig.processor, "output", 0.3f);
    // The item is copied out of the menu, so its action can still be called after the editor is
    // gone.
    const auto item = firstItem (Access::parameterMenu (*rig.editor, Access::outputSlider (*rig.editor)));

    // With the editor destroyed, the action must leave the output at 0.3.
    rig.editor.reset();
    item.action();
    EXPECT_FLOAT_EQ (plainValue (*rig.processor, "output"), 0.3f);
}

TEST (EditorParameterMenu, RightClickOpensTheMenuAlsoOnLockedSliders)
{
    EditorRig rig;
    auto& e = *rig.editor;
    rig.apply ("layers = 2\ndef gain(index):\n    return 0.4\n");

    // A slider with its callback set directly, and a knob locked by the script (few: menu windows
    // are slow to make on some systems).
    for (auto* slider : std::initializer_list<ParameterSlider*> { &Access::outputSlider (e), &Access::layerControl (e, 2).slider })
    {
        SCOPED_TRACE (slider->getTitle());
        // A right-button press and release should open the menu; dismissAllActiveMenus returns
        // true only when a menu was open.
        slider->mouseDown (makeMouseEvent (*slider, 5.0f, 5.0f, rightButton));
        slider->mouseUp (makeMouseEvent (*slider, 5.0f, 5.0f, rightButton));
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    }
}

TEST (EditorMenus, EveryPopUpMenuIsDrawnInThePalette)
{
    EditorRig rig;
    auto& e = *rig.editor;
    // The editor must be on the desktop for pop-up menus to open as desktop windows that the loop
    // below can find.
    rig.showOnDesktop();

    const auto rightClickAt = [] (juce::Component& component)
    {
        return makeMouseEvent (component, 10.0f, 10.0f, rightButton);
    };

    const struct
    {
        const char* menu;
        std::function<void()> open;
    } menus[] = {
        { "parameter menu", [&] {
              auto& knob = Access::layerControl (e, 2).slider;
              knob.mouseDown (rightClickAt (knob));
              knob.mouseUp (rightClickAt (knob));
          } },
        { "preset box", [&] { Access::presetBox (e).showPopup(); } },
        { "shape box", [&] { Access::shapeBox (e).showPopup(); } },
        { "code editor", [&] { Access::codeEditor (e).mouseDown (rightClickAt (Access::codeEditor (e))); } },
        { "seed field", [&] { Access::seedEditor (e).mouseDown (rightClickAt (Access::seedEditor (e))); } },
    };

    for (const auto& m : menus)
    {
        SCOPED_TRACE (m.menu);
        auto& desktop = juce::Desktop::getInstance();
        // The desktop's components before opening are recorded, so the menu window is the
        // component that was not there; if several are new, the last is kept.
        juce::Array<juce::Component*> before;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            before.add (desktop.getComponent (i));

        m.open();

        juce::Component* window = nullptr;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (! before.contains (desktop.getComponent (i)))
                window = desktop.getComponent (i);

        ASSERT_NE (window, nullptr) << "no menu window opened";
        // The menu window must use the editor's look and feel, not the default one.
        EXPECT_EQ (&window->getLookAndFeel(), &e.getLookAndFeel());
        // Inside the menu's border, clear of its items.
        const auto image = paintToImage (*window);
        // A pixel one in from the corner lies inside the border and clear of any item, so it shows
        // the menu's background colour.
        EXPECT_TRUE (hasColour (image, 1, 1, palette::panel));
        saveScreenshot (image, "menu-" + juce::String (m.menu).replaceCharacter (' ', '-'));

        // Closing the menu and handling its messages leaves no menu open before the next one is
        // opened.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        dispatchPendingMessages();
    }
}

} // namespace partiva::test
