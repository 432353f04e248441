#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace partiva
{

// The toggle between the full script editor and code only: a rounded face with four corner
// marks, the corners of a wide frame ("expand") when off and of a small inverted one ("collapse")
// when on. Its text is never drawn.
class CodeViewButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    ~CodeViewButton() override = default;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

} // namespace partiva
