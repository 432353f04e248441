#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace partiva
{

// Integer readings of patch texts. They give what JUCE's getIntValue and getLargeIntValue give
// (leading white space, an optional minus, then decimal digits, wrapping on overflow), but
// compute in unsigned arithmetic, so that a hostile text such as "-2147483648" cannot overflow.
std::int32_t parseStateInt (const juce::String& text) noexcept;
std::int64_t parseStateLargeInt (const juce::String& text) noexcept;

// getIntAttribute with the reading above.
std::int32_t readIntAttribute (const juce::XmlElement& element, juce::StringRef name, std::int32_t defaultValue);

// A stored number truncated toward zero, as a layer count is read; NaN gives 0 and values
// beyond a million are limited, so that the conversion is always defined.
int truncateStateValue (double value) noexcept;

} // namespace partiva
