/*
 * Tests ParameterSlider's lock, its handling of each mouse button, its middle-click reset of a
 * bound parameter, and how locking changes its text box, plus the defaults of a fresh
 * LayerControl. The fixture puts a 200 px horizontal slider with range 0 to 1, set to 0.5, inside
 * a parent that counts wheel events, and calls the slider's mouse and key handlers directly with
 * made-up events. A one-parameter processor reports gesture begin, value and gesture end to a
 * recording listener, so the tests can check that a reset sends exactly one gesture, in order.
 * Counters on the slider's drag and right-click callbacks show which actions reached JUCE's slider
 * behaviour.
 */
#include "ComponentTestSupport.h"

#include "editor/Palette.h"
#include "editor/ParameterSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>
#include <vector>

namespace partiva::test
{
namespace
{

// The smallest processor that gives a parameter a host: one float parameter, default 0.25.
class OneParameterProcessor : public juce::AudioProcessor
{
public:
    OneParameterProcessor()
    {
        // Range 0 to 1 with default 0.25, so a reset is seen as a move to 0.25.
        auto owned = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 0.25f);
        // The raw pointer is taken before ownership passes to the processor, which then keeps the
        // parameter alive as long as the pointer is used.
        gain = owned.get();
        addParameter (owned.release());
    }

    const juce::String getName() const override { return "OneParameter"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Seen through the base that the slider knows, whose value calls are public.
    juce::RangedAudioParameter* gain = nullptr;
};

// What the host hears of the parameter, in order.
struct HostRecorder : juce::AudioProcessorListener
{
    // Records the value as text, such as "value 0.25", so the events list can be compared as whole
    // strings.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override
    {
        events.push_back ("value " + juce::String (value));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { events.push_back ("begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { events.push_back ("end"); }

    std::vector<juce::String> events;
};

// Counts wheel events that reach the parent, which shows whether the slider passed a wheel
// movement up.
struct WheelRecorder : juce::Component
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelMoves; }
    int wheelMoves = 0;
};

juce::MouseWheelDetails wheelUp()
{
    juce::MouseWheelDetails wheel {};
    // A positive deltaY is an upward wheel step.
    wheel.deltaY = 0.5f;
    return wheel;
}

class ParameterSliderTest : public ::testing::Test
{
public:
    // The listener is attached in the constructor and removed in the destructor, so every test
    // hears the host events.
    ParameterSliderTest()
    {
        processor.addListener (&host);
        parent.setBounds (0, 0, 200, 20);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The range is set before the value, so 0.5 lies inside it; dontSendNotification keeps
        // that setup from firing callbacks.
        slider.setRange (0.0, 1.0);
        slider.setValue (0.5, juce::dontSendNotification);
        slider.setBounds (0, 0, 200, 20);
        slider.onDragStart = [this] { ++dragStarts; };
        slider.onDragEnd = [this] { ++dragEnds; };
        slider.onRightClick = [this] (const juce::MouseEvent&) { ++menus; };
        parent.addAndMakeVisible (slider);
    }

    ~ParameterSliderTest() override
    {
        processor.removeListener (&host);
    }

    void press (juce::ModifierKeys buttons, float x = 150.0f)
    {
        // The press lands at (x, 10), the vertical middle of the 20 px slider; x defaults to 150.
        slider.mouseDown (makeMouseEvent (slider, MouseAt { { x, 10.0f }, buttons }));
    }

    void drag (juce::ModifierKeys buttons, float x)
    {
        // The drag is reported as starting from the default press point (150, 10).
        slider.mouseDrag (makeMouseEvent (slider, MouseAt { { x, 10.0f }, buttons, 1, true, juce::Point<float> { 150.0f, 10.0f } }));
    }

    void release (bool dragged, float x = 150.0f)
    {
        // A release carries no buttons; dragged tells whether the mouse moved since the press.
        slider.mouseUp (makeMouseEvent (slider, MouseAt { { x, 10.0f }, noButton, 1, dragged, juce::Point<float> { 150.0f, 10.0f } }));
    }

    OneParameterProcessor processor;
    HostRecorder host;
    WheelRecorder parent;
    ParameterSlider slider;
    // Counters updated by the slider's callbacks and reset by the tests that read them.
    int dragStarts = 0, dragEnds = 0, menus = 0;
};

//==============================================================================
TEST_F (ParameterSliderTest, LockRefusesDragsWheelKeysAndDoubleClicks)
{
    // Each edit would move the slider away from 0.5 if it were allowed.
    const struct
    {
        const char* name;
        std::function<void (ParameterSliderTest&)> edit;
    } edits[] = {
        { "left drag", [] (ParameterSliderTest& t)
          {
              t.press (leftButton);
              t.drag (leftButton, 190.0f);
              t.release (true, 190.0f);
          } },
        { "wheel", [] (ParameterSliderTest& t) { t.slider.mouseWheelMove (makeMouseEvent (t.slider, 100.0f, 10.0f, noButton), wheelUp()); } },
        { "arrow key", [] (ParameterSliderTest& t) { t.slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey)); } },
        { "double click", [] (ParameterSliderTest& t)
          {
              t.slider.setDoubleClickReturnValue (true, 0.1);
              t.slider.mouseDoubleClick (makeMouseEvent (t.slider, MouseAt { { 100.0f, 10.0f }, leftButton, 2 }));
          } },
    };

    for (const auto locked : { false, true })
    {
        for (const auto& e : edits)
        {
            SCOPED_TRACE (juce::String (e.name) + (locked ? ", locked" : ", unlocked"));
            // Lock and value are reset on every pass so one edit's result does not carry into the
            // next.
            slider.setLocked (locked);
            slider.setValue (0.5, juce::dontSendNotification);
            parent.wheelMoves = 0;

            e.edit (*this);

            // Unlocked, each edit must change the value; locked, none may.
            if (locked)
                EXPECT_EQ (slider.getValue(), 0.5);
            else
                EXPECT_NE (slider.getValue(), 0.5);

            // A locked slider swallows the wheel: a scrolling parent must not take it over.
            EXPECT_EQ (parent.wheelMoves, 0);
            EXPECT_FALSE (slider.leftDragActive);
        }
    }
}

TEST_F (ParameterSliderTest, LockedSliderLeavesKeysToItsParents)
{
    const juce::KeyPress up (juce::KeyPress::upKey);
    // Unlocked, the slider handles the key itself; locked, it reports the key unhandled so a
    // parent may take it.
    EXPECT_TRUE (slider.keyPressed (up));

    slider.setLocked (true);
    EXPECT_FALSE (slider.keyPressed (up));
}

TEST_F (ParameterSliderTest, DoubleClickResetsOnlyForAPlainLeftClick)
{
    slider.setDoubleClickReturnValue (true, 0.1);

    const juce::ModifierKeys leftAndRight (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier);
    for (const auto buttons : { rightButton, leftAndRight, middleButton })
    {
        slider.mouseDoubleClick (makeMouseEvent (slider, MouseAt { { 100.0f, 10.0f }, buttons, 2 }));
        // The right, left-and-right and middle double clicks all leave the value at 0.5; only the
        // plain left double click below returns it to 0.1.
        EXPECT_EQ (slider.getValue(), 0.5);
    }

    slider.mouseDoubleClick (makeMouseEvent (slider, MouseAt { { 100.0f, 10.0f }, leftButton, 2 }));
    EXPECT_EQ (slider.getValue(), 0.1);
}

TEST_F (ParameterSliderTest, RightClickOpensTheMenuOnReleaseUnlessDragged)
{
    const juce::ModifierKeys leftAndRight (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier);

    // A menu comes only from a right press released without a drag, whether locked or not; a left
    // click never opens one.
    const struct
    {
        const char* name;
        juce::ModifierKeys buttons;
        bool locked;
        bool dragged;
        int menus;
    } cases[] = {
        { "right click", rightButton, false, false, 1 },
        { "right click on a locked slider", rightButton, true, false, 1 },
        { "dragged right click", rightButton, false, true, 0 },
        { "dragged right click on a locked slider", rightButton, true, true, 0 },
        { "left and right together", leftAndRight, false, false, 1 },
        { "left click", leftButton, false, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        slider.setLocked (c.locked);
        slider.setValue (0.5, juce::dontSendNotification);
        menus = dragStarts = 0;

        press (c.buttons);
        EXPECT_EQ (menus, 0);
        // rightPressed is set on the press exactly when the right button is down, and every
        // release clears it.
        EXPECT_EQ (slider.rightPressed, c.buttons.isRightButtonDown());

        if (c.dragged)
            drag (c.buttons, 190.0f);

        // An undragged release happens where the press was, at 150.
        release (c.dragged, c.dragged ? 190.0f : 150.0f);
        EXPECT_EQ (menus, c.menus);
        EXPECT_FALSE (slider.rightPressed);
        EXPECT_FALSE (slider.leftDragActive);

        // Only the plain left press reaches the slider and moves it.
        EXPECT_EQ (slider.getValue() != 0.5, c.buttons == leftButton);
        EXPECT_EQ (dragStarts, c.buttons == leftButton ? 1 : 0);
    }

    // With no right-click callback, a right press and release must still clear rightPressed.
    slider.onRightClick = nullptr;
    slider.setLocked (false);
    press (rightButton);
    release (false);
    EXPECT_FALSE (slider.rightPressed);
}

TEST_F (ParameterSliderTest, LeftPressWithTheRightButtonStartsNoDrag)
{
    const juce::ModifierKeys leftAndRight (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier);
    // Pressing far left at 20 would move the value if a left drag had started, which it must not
    // while the right button is held.
    press (leftAndRight, 20.0f);
    EXPECT_FALSE (slider.leftDragActive);
    EXPECT_TRUE (slider.rightPressed);

    drag (leftAndRight, 30.0f);
    EXPECT_EQ (slider.getValue(), 0.5);
    EXPECT_EQ (dragStarts, 0);
}

TEST_F (ParameterSliderTest, LockingDuringADragRefusesTheRestButStillEndsTheDrag)
{
    press (leftButton, 150.0f);
    ASSERT_EQ (dragStarts, 1);
    const auto pressedValue = slider.getValue();

    // Locking after the drag has begun must freeze the value at what the press set.
    slider.setLocked (true);
    drag (leftButton, 190.0f);
    EXPECT_EQ (slider.getValue(), pressedValue);

    release (true, 190.0f);
    // The drag end is still reported once, so drag starts and ends stay paired.
    EXPECT_EQ (dragEnds, 1);
    EXPECT_FALSE (slider.leftDragActive);
}

//==============================================================================
TEST_F (ParameterSliderTest, MiddleClickResetsTheParameterWithOneGesture)
{
    // NaN never equals the default, so a parameter holding NaN counts as changed and is reset.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto defaultValue = processor.gain->getDefaultValue();

    const struct
    {
        const char* name;
        juce::ModifierKeys buttons;
        bool bound;
        bool locked;
        float startValue;
        bool resets;
    } cases[] = {
        { "changed parameter", middleButton, true, false, 0.8f, true },
        { "middle with the left button held", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::middleButtonModifier), true, false, 0.8f, true },
        { "parameter holding NaN", middleButton, true, false, nan, true },
        { "already at the default", middleButton, true, false, defaultValue, false },
        { "locked slider", middleButton, true, true, 0.8f, false },
        { "no parameter bound", middleButton, false, false, 0.8f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Sets the parameter directly, without going through the slider.
        processor.gain->setValue (c.startValue);
        // Checks that NaN survived setValue, since the NaN case depends on it.
        ASSERT_EQ (std::isnan (processor.gain->getValue()), std::isnan (c.startValue));
        // Binds or unbinds the parameter for the case; unbound, a middle click does nothing.
        slider.parameter = c.bound ? processor.gain : nullptr;
        slider.setLocked (c.locked);
        host.events.clear();
        dragStarts = 0;
        const auto valueBefore = processor.gain->getValue();

        press (c.buttons);
        release (false);

        if (c.resets)
        {
            // A reset is one gesture: begin, the default value, end.
            EXPECT_EQ (host.events, (std::vector<juce::String> { "begin", "value " + juce::String (defaultValue), "end" }));
            EXPECT_EQ (processor.gain->getValue(), defaultValue);
        }
        else
        {
            EXPECT_TRUE (host.events.empty());
            EXPECT_EQ (processor.gain->getValue(), valueBefore);
        }

        // The middle click is the reset and nothing else: the slider itself neither moves nor drags.
        EXPECT_EQ (slider.getValue(), 0.5);
        EXPECT_EQ (dragStarts, 0);
        EXPECT_EQ (menus, 0);
    }
}

TEST_F (ParameterSliderTest, MiddlePressWithTheLeftButtonResetsButNeverDrags)
{
    // An earlier left drag leaves JUCE's own drag state behind in the slider.
    press (leftButton, 150.0f);
    drag (leftButton, 160.0f);
    release (true, 160.0f);
    // After the left drag, value and counters are restored so only the middle press is measured.
    slider.setValue (0.5, juce::dontSendNotification);
    dragStarts = dragEnds = 0;
    slider.parameter = processor.gain;
    processor.gain->setValue (0.8f);

    const juce::ModifierKeys leftAndMiddle (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::middleButtonModifier);
    // The left button is held with the middle and dragged far left to 20, which would move the
    // slider if a drag took hold.
    press (leftAndMiddle, 150.0f);
    drag (leftAndMiddle, 20.0f);
    release (true, 20.0f);

    EXPECT_EQ (processor.gain->getValue(), processor.gain->getDefaultValue());
    EXPECT_EQ (slider.getValue(), 0.5);
    EXPECT_EQ (dragStarts, 0);
    EXPECT_EQ (dragEnds, 0);
}

TEST_F (ParameterSliderTest, ResetToDefaultIsRefusedWhileLocked)
{
    processor.gain->setValue (0.8f);
    slider.parameter = processor.gain;

    slider.setLocked (true);
    // While locked, resetToDefault leaves the parameter alone and sends the host nothing.
    slider.resetToDefault();
    EXPECT_FLOAT_EQ (processor.gain->getValue(), 0.8f);
    EXPECT_TRUE (host.events.empty());

    slider.setLocked (false);
    slider.resetToDefault();
    EXPECT_EQ (processor.gain->getValue(), processor.gain->getDefaultValue());
    // Unlocked, the reset sends begin, value and end.
    EXPECT_EQ (host.events.size(), 3u);
}

//==============================================================================
TEST_F (ParameterSliderTest, LockMakesTheTextBoxReadOnlyAndItsTextTranslucent)
{
    // A 48 px text box at the right, not read-only, so it starts editable.
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 20);
    ASSERT_TRUE (slider.isTextBoxEditable());

    for (const auto locked : { true, false })
    {
        SCOPED_TRACE (locked ? "locked" : "unlocked");
        slider.setLocked (locked);
        EXPECT_EQ (slider.locked, locked);
        EXPECT_EQ (slider.isTextBoxEditable(), ! locked);

        const auto colour = slider.findColour (juce::Slider::textBoxTextColourId);
        EXPECT_EQ (colour.withAlpha ((juce::uint8) 255).getARGB(), palette::text.getARGB());
        // Locked, text alpha is 0.7 of full, 178.5 out of 255, within one step.
        EXPECT_NEAR (colour.getAlpha(), locked ? 0.7 * 255 : 255, 1.0);

        const auto* textBox = textBoxOf (slider);
        ASSERT_NE (textBox, nullptr);
        // The text box label must carry the same colour as the slider's text-box colour.
        EXPECT_EQ (textBox->findColour (juce::Label::textColourId).getARGB(), colour.getARGB());
        EXPECT_EQ (textBox->isEditableOnSingleClick() || textBox->isEditableOnDoubleClick(), ! locked);
    }
}

TEST_F (ParameterSliderTest, EqualLockCallsRepaintOnlyOnce)
{
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 20);
    // The slider takes ownership of the counter, which counts the repaints that reach the slider's
    // cached image.
    auto* counter = new RepaintCounter();
    slider.setCachedComponentImage (counter);

    for (const auto locked : { true, false })
    {
        SCOPED_TRACE (locked ? "locked" : "unlocked");
        counter->repaints = 0;
        slider.setLocked (locked);
        // A real change of lock state repaints at least once.
        EXPECT_GT (counter->repaints, 0);

        counter->repaints = 0;
        slider.setLocked (locked);
        // Setting the same lock state again must not repaint.
        EXPECT_EQ (counter->repaints, 0);
    }
}

TEST (LayerControl, StartsWithAnUnboundUnlockedSliderAndAnEmptyLabel)
{
    LayerControl control;
    EXPECT_EQ (control.slider.parameter, nullptr);
    EXPECT_FALSE (control.slider.locked);
    EXPECT_FALSE (control.slider.leftDragActive);
    EXPECT_FALSE (control.slider.rightPressed);
    EXPECT_FALSE (control.slider.onRightClick);
    EXPECT_TRUE (control.label.getName().isEmpty());
    EXPECT_TRUE (control.label.getText().isEmpty());
}

} // namespace
} // namespace partiva::test
