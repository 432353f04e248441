#include "EditorTestRig.h"

#include <cstdint>
#include <functional>

namespace partiva::test
{
namespace
{

// A left click at the centre of a component, delivered to its window as the window system's
// button events are.
void clickThroughWindow (juce::Component& target)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    const auto send = [&] (juce::ModifierKeys buttons)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    send (noButton);
    send (leftButton);
    send (noButton);
}

} // namespace

// A click into a text field of an unfocused editor window focuses the field at once, and the
// window's own focus event arrives later. That event must leave the focus in the field: it used to
// hand it back to the button pressed before the window lost the focus, so typed keys went to that
// button and Return applied the script again.
TEST (EditorFocus, AClickKeepsTheFocusWhenTheWindowsFocusEventComesLater)
{
   #if JUCE_WINDOWS
    // Windows hands a window its focus message within the call that focuses it, so none comes
    // late; and under Wine the Windows test programs share one display, where another program's
    // window can take the focus at any moment.
    GTEST_SKIP() << "a window's focus event comes late on X11 only";
   #endif

    struct Target
    {
        const char* name;
        std::function<juce::Component& (Editor&)> field;
        bool wrap;
        juce::juce_wchar typed;
        std::function<juce::String (Editor&)> text;
        bool returnSetsSeed;
    };

    const Target targets[] {
        { "code editor", [] (Editor& e) -> juce::Component& { return Access::codeEditor (e); }, false, 'q',
          [] (Editor& e) { return Access::scriptDocument (e).getAllContent(); }, false },
        { "wrapped editor", [] (Editor& e) -> juce::Component& { return Access::wrappedEditor (e); }, true, 'q',
          [] (Editor& e) { return Access::wrappedEditor (e).getText(); }, false },
        { "seed field", [] (Editor& e) -> juce::Component& { return Access::seedEditor (e); }, false, '7',
          [] (Editor& e) { return Access::seedEditor (e).getText(); }, true },
    };

    // One editor window for all cases: windows are slow to make on some systems.
    EditorRig rig;
    rig.showOnDesktop();
    auto& e = *rig.editor;
    auto& window = *e.getPeer();
    auto& apply = Access::applyButton (e);
    rig.setScript ("layers = 2\n");

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.name);
        if (Access::wrapButton (e).getToggleState() != target.wrap)
            click (Access::wrapButton (e));
        auto& field = target.field (e);

        clickThroughWindow (apply);
        dispatchPendingMessages();
        ASSERT_TRUE (apply.hasKeyboardFocus (false));
        const auto seed = rig.processor->getSeed();
        // A short seed in the field, so that it takes one more digit.
        Access::seedEditor (e).setText ("5", juce::dontSendNotification);

        // The window loses the focus to another program's window (the host's, say) and gets it
        // back with a click into the field, which focuses the field before the window system's
        // focus event for the window arrives. The window system's focus-out and focus-in events
        // reach the window as these two calls of its peer.
        window.handleFocusLoss();
        ASSERT_FALSE (e.hasKeyboardFocus (true));
        clickThroughWindow (field);
        ASSERT_TRUE (field.hasKeyboardFocus (false));
        window.handleFocusGain();

        EXPECT_TRUE (field.hasKeyboardFocus (false));
        EXPECT_FALSE (apply.hasKeyboardFocus (false));

        // Keys reach the field, and Return does not apply the script once more: the seed stays,
        // but for the seed field's own Return, which applies the seed typed into it.
        const auto before = target.text (e);
        EXPECT_TRUE (pressKey (e, juce::KeyPress (target.typed, juce::ModifierKeys(), target.typed)));
        dispatchPendingMessages();
        EXPECT_EQ (target.text (e).length(), before.length() + 1);
        EXPECT_TRUE (target.text (e).containsChar (target.typed));
        const auto expectedSeed = target.returnSetsSeed ? (std::uint32_t) Access::seedEditor (e).getText().getLargeIntValue() : seed;
        pressKey (e, plainReturn);
        dispatchPendingMessages();
        EXPECT_EQ (rig.processor->getSeed(), expectedSeed);

        // Back to the script as it was.
        juce::Component::unfocusAllComponents();
        if (Access::wrapButton (e).getToggleState())
            click (Access::wrapButton (e));
        rig.setScript ("layers = 2\n");
    }
}

} // namespace partiva::test
