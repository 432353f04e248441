#include "ParameterSlider.h"

#include "Palette.h"

namespace partiva
{
namespace
{
constexpr float lockedTextAlpha = 0.7f;

bool isPlainLeftPress (const juce::ModifierKeys& modifiers)
{
    return modifiers.isLeftButtonDown() && ! modifiers.isRightButtonDown();
}
} // namespace

void ParameterSlider::setLocked (bool shouldBeLocked)
{
    if (shouldBeLocked == locked)
        return;

    locked = shouldBeLocked;
    setTextBoxIsEditable (! locked);
    setColour (juce::Slider::textBoxTextColourId, palette::text.withMultipliedAlpha (locked ? lockedTextAlpha : 1.0f));
    repaint();
}

void ParameterSlider::resetToDefault()
{
    if (locked || parameter == nullptr)
        return;

    const auto defaultValue = parameter->getDefaultValue();

    // Written as a negated equality so that a NaN on either side counts as a difference.
    if (! (parameter->getValue() == defaultValue))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (defaultValue);
        parameter->endChangeGesture();
    }
}

void ParameterSlider::mouseDown (const juce::MouseEvent& event)
{
    rightPressed = event.mods.isRightButtonDown();
    leftDragActive = isPlainLeftPress (event.mods) && ! locked;

    if (event.mods.isMiddleButtonDown())
        resetToDefault();
    else if (leftDragActive)
        juce::Slider::mouseDown (event);
}

void ParameterSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (leftDragActive && ! locked)
        juce::Slider::mouseDrag (event);
}

void ParameterSlider::mouseUp (const juce::MouseEvent& event)
{
    const auto rightClick = rightPressed && ! event.mouseWasDraggedSinceMouseDown();
    rightPressed = false;

    // A drag that began unlocked still ends through the slider, so JUCE closes its gesture.
    if (leftDragActive)
    {
        leftDragActive = false;
        juce::Slider::mouseUp (event);
    }

    if (rightClick && onRightClick)
        onRightClick (event);
}

void ParameterSlider::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (! locked && isPlainLeftPress (event.mods))
        juce::Slider::mouseDoubleClick (event);
}

void ParameterSlider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Swallowed while locked: a parent's scrolling must not take over the wheel either.
    if (! locked)
        juce::Slider::mouseWheelMove (event, wheel);
}

bool ParameterSlider::keyPressed (const juce::KeyPress& key)
{
    return ! locked && juce::Slider::keyPressed (key);
}

} // namespace partiva
