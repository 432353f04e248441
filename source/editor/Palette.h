#pragma once

#include <juce_graphics/juce_graphics.h>

namespace partiva::palette
{

// The editor's one colour scheme, fixed for the program's life and opaque throughout: nine shared
// colours, then the few that one view alone uses, by view and role.
inline const juce::Colour background { (juce::uint8) 13, (juce::uint8) 18, (juce::uint8) 24 };
inline const juce::Colour panel { (juce::uint8) 22, (juce::uint8) 30, (juce::uint8) 39 };
inline const juce::Colour control { (juce::uint8) 29, (juce::uint8) 40, (juce::uint8) 51 };
inline const juce::Colour outline { (juce::uint8) 46, (juce::uint8) 61, (juce::uint8) 75 };
inline const juce::Colour text { (juce::uint8) 232, (juce::uint8) 241, (juce::uint8) 238 };
inline const juce::Colour mutedText { (juce::uint8) 152, (juce::uint8) 174, (juce::uint8) 183 };
inline const juce::Colour accent { (juce::uint8) 176, (juce::uint8) 247, (juce::uint8) 55 };
inline const juce::Colour secondaryAccent { (juce::uint8) 116, (juce::uint8) 219, (juce::uint8) 232 };
inline const juce::Colour error { (juce::uint8) 255, (juce::uint8) 170, (juce::uint8) 125 };

namespace layerOverview
{
inline const juce::Colour cellOutline { (juce::uint8) 54, (juce::uint8) 69, (juce::uint8) 82 };
inline const juce::Colour negativeBar { (juce::uint8) 249, (juce::uint8) 86, (juce::uint8) 103 };
} // namespace layerOverview

namespace spectrumView
{
inline const juce::Colour background { (juce::uint8) 18, (juce::uint8) 25, (juce::uint8) 32 };
} // namespace spectrumView

// The script's token colours besides the shared text, accent and secondary accent.
namespace scriptTokens
{
inline const juce::Colour comment { (juce::uint8) 131, (juce::uint8) 157, (juce::uint8) 168 };
inline const juce::Colour number { (juce::uint8) 255, (juce::uint8) 181, (juce::uint8) 133 };
inline const juce::Colour punctuation { (juce::uint8) 171, (juce::uint8) 192, (juce::uint8) 198 };
} // namespace scriptTokens

} // namespace partiva::palette
