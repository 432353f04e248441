/*
 * Tests Divider, a bar that reports movements across itself through onMove. Arrow keys of its own
 * orientation report steps of 8. Mouse drags report the change in the pointer's whole screen
 * position, so a bar moved by the layout during a drag does not skew later steps. DraggedDivider
 * imitates the editor's layout by moving the divider from inside onMove, and it converts screen
 * positions at the moment each event is built. The tests also check title, focus, cursor, the
 * centred grip's colours and the repaints asked for when hover or focus change. lastPosition is
 * read directly as the last screen position across the bar that was pressed or dragged to.
 */
#include "ComponentTestSupport.h"

#include "editor/Divider.h"
#include "editor/Palette.h"

#include <functional>
#include <vector>

namespace partiva::test
{
namespace
{

TEST (Divider, ConstructionSetsTitleFocusAndCursorByOrientation)
{
    for (const auto vertical : { true, false })
    {
        SCOPED_TRACE (vertical ? "vertical" : "horizontal");
        Divider divider (vertical, "Resize layer view");
        EXPECT_EQ (divider.vertical, vertical);
        EXPECT_EQ (divider.getTitle(), "Resize layer view");
        EXPECT_TRUE (divider.getWantsKeyboardFocus());
        // A new divider starts at position 0 with no callback set.
        EXPECT_EQ (divider.lastPosition, 0);
        EXPECT_FALSE (divider.onMove);
        // A vertical bar moves sideways, so it shows the left-right cursor; a horizontal bar shows
        // the up-down one.
        EXPECT_TRUE (divider.getMouseCursor() == juce::MouseCursor (vertical ? juce::MouseCursor::LeftRightResizeCursor
                                                                              : juce::MouseCursor::UpDownResizeCursor));
    }
}

TEST (Divider, ArrowKeysOfItsOrientationStepEightPixelsWhateverTheModifiers)
{
    // No modifiers, Shift alone, and Ctrl with Alt: the step must stay 8 under each.
    const juce::ModifierKeys modifiers[] = { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::shiftModifier),
                                             juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier) };
    const struct
    {
        bool vertical;
        int keyCode;
        int move;  // 0: the key is not used
    } cases[] = {
        { true, juce::KeyPress::leftKey, -8 },  { true, juce::KeyPress::rightKey, 8 },
        { true, juce::KeyPress::upKey, 0 },     { true, juce::KeyPress::downKey, 0 },
        { false, juce::KeyPress::upKey, -8 },   { false, juce::KeyPress::downKey, 8 },
        { false, juce::KeyPress::leftKey, 0 },  { false, juce::KeyPress::rightKey, 0 },
        { true, juce::KeyPress::returnKey, 0 }, { false, 'a', 0 },
    };

    for (const auto& c : cases)
    {
        for (const auto& mods : modifiers)
        {
            SCOPED_TRACE (juce::String (c.vertical ? "vertical, " : "horizontal, ") + juce::KeyPress (c.keyCode, mods, 0).getTextDescription());
            Divider divider (c.vertical, "Divider");
            std::vector<int> moves;
            divider.onMove = [&moves] (int delta) { moves.push_back (delta); };

            // keyPressed returns true only when it reported a move, so unused keys stay free for
            // other handlers.
            EXPECT_EQ (divider.keyPressed (juce::KeyPress (c.keyCode, mods, 0)), c.move != 0);
            // Exactly one callback per press, carrying the signed step, e.g. -8 for left on a
            // vertical bar.
            EXPECT_EQ (moves, c.move != 0 ? std::vector<int> { c.move } : std::vector<int> {});
        }
    }
}

TEST (Divider, WithoutACallbackArrowKeysAreNotUsedAndDragsAreHarmless)
{
    Divider divider (true, "Divider");
    divider.setBounds (10, 0, 8, 100);
    // Without onMove even an arrow of the bar's own orientation is reported as unused.
    EXPECT_FALSE (divider.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));

    divider.mouseDown (makeMouseEvent (divider, 4.0f, 50.0f));
    divider.mouseDrag (makeMouseEvent (divider, 20.0f, 50.0f));
    // The drag is tracked anyway: with no parent the bar's screen x is its bounds x, so local 20
    // plus 10 gives 30.
    EXPECT_EQ (divider.lastPosition, 30);
}

//==============================================================================
// A divider in a window at an offset, moved by its "layout" after every reported step as the
// editor's layout does. Mouse positions are given on the screen and converted to the divider's
// coordinates at the moment of each event.
struct DraggedDivider
{
    explicit DraggedDivider (bool vertical) : divider (vertical, "Divider")
    {
        // The window is never put on the desktop, yet the conversion in at() still adds its offset
        // of (100, 200).
        window.setBounds (100, 200, 400, 400);
        divider.setBounds (vertical ? juce::Rectangle<int> (150, 0, 8, 400) : juce::Rectangle<int> (0, 150, 400, 8));
        window.addAndMakeVisible (divider);
        // Moving the divider by each reported delta shifts its local coordinates under the mouse,
        // as the editor's layout does.
        divider.onMove = [this] (int delta)
        {
            moves.push_back (delta);
            divider.setTopLeftPosition (divider.getPosition() + (divider.vertical ? juce::Point<int> (delta, 0) : juce::Point<int> (0, delta)));
        };
    }

    juce::MouseEvent at (juce::Point<float> screen)
    {
        // Converting here, after the previous event's move, gives the local point the divider
        // would really receive.
        return makeMouseEvent (divider, divider.getLocalPoint (nullptr, screen).x, divider.getLocalPoint (nullptr, screen).y);
    }

    juce::Component window;
    Divider divider;
    std::vector<int> moves;
};

TEST (Divider, DragReportsScreenMovementAcrossTheBarUnaffectedByItsOwnMoves)
{
    for (const auto vertical : { true, false })
    {
        SCOPED_TRACE (vertical ? "vertical" : "horizontal");
        DraggedDivider d (vertical);
        const auto across = [vertical] (float position, float along)
        {
            return vertical ? juce::Point<float> (position, along) : juce::Point<float> (along, position);
        };

        d.divider.mouseDown (d.at (across (354.0f, 300.0f)));
        // From the press at 354: 364 reports +10, 349 reports -15, 349 again reports nothing, 354
        // reports +5.
        for (const auto position : { 364.0f, 349.0f, 349.0f, 354.0f })
            d.divider.mouseDrag (d.at (across (position, 300.0f)));

        EXPECT_EQ (d.moves, (std::vector<int> { 10, -15, 5 }));
        // The last drag position becomes the new reference, so a later drag steps from 354.
        EXPECT_EQ (d.divider.lastPosition, 354);

        // Movement along the bar is not a movement across it.
        d.moves.clear();
        // Only the coordinate along the bar changes, so nothing is reported.
        d.divider.mouseDrag (d.at (across (354.0f, 330.0f)));
        EXPECT_TRUE (d.moves.empty());
    }
}

TEST (Divider, DragOfLessThanAScreenPixelReportsNothing)
{
    DraggedDivider d (true);
    d.divider.mouseDown (d.at ({ 354.0f, 300.0f }));
    // 354.3 and then 353.7 both round to 354, the pressed position, so nothing is reported.
    d.divider.mouseDrag (d.at ({ 354.3f, 300.0f }));
    d.divider.mouseDrag (d.at ({ 353.7f, 300.0f }));
    EXPECT_TRUE (d.moves.empty());

    // Every press starts afresh: only the drag after it counts.
    d.divider.mouseDown (d.at ({ 380.0f, 300.0f }));
    // Measured from the new press at 380, not from 354: 383 gives +3.
    d.divider.mouseDrag (d.at ({ 383.0f, 300.0f }));
    EXPECT_EQ (d.moves, std::vector<int> { 3 });
}

//==============================================================================
TEST (Divider, GripIsCentredAndLitWhenFocused)
{
    // The resting grip is the outline colour brightened by 0.35.
    const auto restColour = palette::outline.brighter (0.35f);

    const struct
    {
        bool vertical;
        int width, height;
        juce::Point<int> inside[2];
        juce::Point<int> outside[4];
    } cases[] = {
        // 2 x 27 px around (4, 50): columns 3 and 4, rows 36.5 to 63.5.
        { true, 8, 100, { { 3, 50 }, { 4, 40 } }, { { 2, 50 }, { 5, 50 }, { 3, 35 }, { 4, 64 } } },
        { false, 100, 8, { { 50, 3 }, { 40, 4 } }, { { 50, 2 }, { 50, 5 }, { 35, 3 }, { 64, 4 } } },
    };

    for (const auto& c : cases)
    {
        for (const auto focused : { false, true })
        {
            SCOPED_TRACE (juce::String (c.vertical ? "vertical" : "horizontal") + (focused ? ", focused" : ""));
            Divider divider (c.vertical, "Divider");
            divider.setSize (c.width, c.height);
            FocusWindow window (divider);

            if (focused)
            {
                // ASSERT: without focus the lit-colour check would be meaningless, so the case
                // stops.
                ASSERT_TRUE (takeKeyboardFocus (divider));
            }

            const auto image = paintToImage (divider);
            for (const auto& p : c.inside)
                EXPECT_TRUE (hasColour (image, p.x, p.y, focused ? palette::secondaryAccent : restColour));

            for (const auto& p : c.outside)
                EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();
        }
    }
}

TEST (Divider, GripRepaintsWhenTheMouseOrTheFocusComesAndGoes)
{
    Divider divider (true, "Divider");
    divider.setSize (10, 100);
    FocusWindow window (divider);
    // Its invalidate calls only count, so every repaint the divider or its children ask for shows
    // as an increment.
    auto* counter = new RepaintCounter();
    divider.setCachedComponentImage (counter); // owned by the divider from here

    // The peer exists only because FocusWindow put the window on the desktop; moves fed through it
    // reach JUCE's own hover tracking.
    auto* peer = window.window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto moveMouseTo = [peer] (juce::Point<float> position)
    {
        // Empty modifiers make this a plain move with no button held.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    // Each change of what the grip's colour follows asks for a repaint.
    const struct
    {
        const char* change;
        std::function<void()> make;
        bool lit;
    } steps[] = {
        { "mouse enters", [&] { moveMouseTo ({ 5.0f, 50.0f }); }, true },
        { "mouse leaves", [&] { moveMouseTo ({ 200.0f, 50.0f }); }, false },
        { "focus gained", [&] { divider.grabKeyboardFocus(); }, true },
        { "focus lost", [&] { divider.giveAwayKeyboardFocus(); }, false },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.change);
        // Reset per step, so each step must itself ask for a repaint.
        counter->repaints = 0;
        step.make();
        // Confirms the step really changed what the grip follows, hover or focus, before its
        // repaint is counted.
        EXPECT_EQ (divider.isMouseOverOrDragging (false) || divider.hasKeyboardFocus (false), step.lit);
        EXPECT_GT (counter->repaints, 0);
    }
}

} // namespace
} // namespace partiva::test
