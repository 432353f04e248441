/*
 * Draws a small grip at the centre of the bar and turns mouse drags and arrow keys into signed
 * pixel movements passed to onMove. A press records the pointer's screen position across the bar.
 * Each drag event then reports only the change since the previous event, so the reported deltas
 * add up to the whole drag. Arrow keys move by arrowStep. Focus changes repaint, so the highlight
 * follows the keyboard focus as well as the mouse.
 */
#include "Divider.h"

#include "Palette.h"

namespace partiva
{
namespace
{
constexpr float gripLength = 27.0f;
constexpr float gripThickness = 2.0f;
constexpr float gripCornerSize = 1.0f;
// How much lighter than the outline colour the grip is drawn while it is neither hovered, dragged
// nor focused.
constexpr float gripRestBrightening = 0.35f;
} // namespace

Divider::Divider (bool isVertical, const juce::String& title)
    : vertical (isVertical)
{
    setTitle (title);
    setWantsKeyboardFocus (true);
    // The grip lights up while the mouse is over it or drags it, and while it has the focus.
    setRepaintsOnMouseActivity (true);
    setMouseCursor (vertical ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor);
}

int Divider::positionAcross (const juce::MouseEvent& event) const
{
    // Screen coordinates: the layout moves the divider while it is dragged, which would feed
    // back into local positions.
    const auto position = event.getScreenPosition();
    return vertical ? position.x : position.y;
}

void Divider::mouseDown (const juce::MouseEvent& event)
{
    lastPosition = positionAcross (event);
}

void Divider::mouseDrag (const juce::MouseEvent& event)
{
    const auto position = positionAcross (event);
    const auto delta = position - lastPosition;
    // Storing each position makes the deltas incremental: a press at 100 and drags to 105 and then
    // 103 report +5 and then -2.
    lastPosition = position;

    // Motion along the bar leaves the across position unchanged, so it reports nothing.
    if (delta != 0 && onMove)
        onMove (delta);
}

void Divider::paint (juce::Graphics& g)
{
    const auto gripWidth = vertical ? gripThickness : gripLength;
    const auto gripHeight = vertical ? gripLength : gripThickness;
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> grip (bounds.getX() + bounds.getWidth() * 0.5f - gripWidth * 0.5f,
                                       bounds.getY() + bounds.getHeight() * 0.5f - gripHeight * 0.5f,
                                       gripWidth, gripHeight);

    const auto highlighted = isMouseOverOrDragging (false) || hasKeyboardFocus (false);
    g.setColour (highlighted ? palette::secondaryAccent : palette::outline.brighter (gripRestBrightening));
    g.fillRoundedRectangle (grip, gripCornerSize);
}

bool Divider::keyPressed (const juce::KeyPress& key)
{
    // Without a handler the key is declined, so other key listeners can still take the arrows.
    if (! onMove)
        return false;

    const auto code = key.getKeyCode();
    // A vertical bar divides left from right, so left and right move it; a horizontal bar uses up
    // and down.
    const auto backKey = vertical ? juce::KeyPress::leftKey : juce::KeyPress::upKey;
    const auto forwardKey = vertical ? juce::KeyPress::rightKey : juce::KeyPress::downKey;

    if (code == backKey)
        onMove (-arrowStep);
    else if (code == forwardKey)
        onMove (arrowStep);
    else
        return false;

    return true;
}

void Divider::focusGained (FocusChangeType)
{
    repaint();
}

void Divider::focusLost (FocusChangeType)
{
    repaint();
}

} // namespace partiva
