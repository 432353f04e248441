#pragma once

#include <juce_graphics/juce_graphics.h>

namespace partiva::palette
{

// The editor's one colour scheme: nine opaque colours, fixed for the program's life.
inline const juce::Colour background { (juce::uint8) 13, (juce::uint8) 18, (juce::uint8) 24 };
inline const juce::Colour panel { (juce::uint8) 22, (juce::uint8) 30, (juce::uint8) 39 };
inline const juce::Colour control { (juce::uint8) 29, (juce::uint8) 40, (juce::uint8) 51 };
inline const juce::Colour outline { (juce::uint8) 46, (juce::uint8) 61, (juce::uint8) 75 };
inline const juce::Colour text { (juce::uint8) 232, (juce::uint8) 241, (juce::uint8) 238 };
inline const juce::Colour mutedText { (juce::uint8) 152, (juce::uint8) 174, (juce::uint8) 183 };
inline const juce::Colour accent { (juce::uint8) 176, (juce::uint8) 247, (juce::uint8) 55 };
inline const juce::Colour secondaryAccent { (juce::uint8) 116, (juce::uint8) 219, (juce::uint8) 232 };
inline const juce::Colour error { (juce::uint8) 255, (juce::uint8) 170, (juce::uint8) 125 };

} // namespace partiva::palette
