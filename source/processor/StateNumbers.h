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

// The number at the start of a patch text, read as JUCE's getDoubleValue reads it (leading white
// space, an optional sign, "nan" and "inf", anything after the number ignored, 0 without one),
// but correctly rounded on every platform: JUCE's own reading on MinGW can miss the last digit,
// and then a value the processor wrote would not read back as it was.
double parseStateDouble (const juce::String& text) noexcept;

// getIntAttribute with the reading above.
std::int32_t readIntAttribute (const juce::XmlElement& element, juce::StringRef name, std::int32_t defaultValue);

// A stored number truncated toward zero, as a layer count is read; NaN gives 0 and values
// beyond a million are limited, so that the conversion is always defined.
int truncateStateValue (double value) noexcept;

} // namespace partiva
