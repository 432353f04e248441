/*
 * Reads numbers from patch texts as JUCE's string conversions would, but with integers built in
 * unsigned arithmetic and doubles rounded by std::from_chars. Both integer readers share one digit
 * loop, made at 32 and 64 bits. The double reader strips one sign itself before from_chars and
 * then puts it back.
 */
#include "StateNumbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace partiva
{

namespace
{
    template <typename UnsignedType>
    UnsignedType parseWrapping (const juce::String& text) noexcept
    {
        auto s = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *s == '-';

        if (negative)
            ++s;

        UnsignedType value = 0;

        for (;;)
        {
            const auto c = s.getAndAdvance();

            if (c < '0' || c > '9')
                break;

            // Digits build up modulo 2^N, so "4294967297" read at 32 bits gives 1. Any non-digit
            // ends the number, '+' included, so "+5" gives 0.
            value = (UnsignedType) (value * 10u + (UnsignedType) (c - '0'));
        }

        // For "-2147483648" the value is 2147483648u, and 0 minus it is 2147483648u again, which
        // the int32 cast makes -2147483648.
        return negative ? (UnsignedType) (UnsignedType (0) - value) : value;
    }
}

std::int32_t parseStateInt (const juce::String& text) noexcept
{
    return (std::int32_t) parseWrapping<std::uint32_t> (text);
}

std::int64_t parseStateLargeInt (const juce::String& text) noexcept
{
    return (std::int64_t) parseWrapping<std::uint64_t> (text);
}

double parseStateDouble (const juce::String& text) noexcept
{
    const auto* s = text.getCharPointer().findEndOfWhitespace().getAddress();
    const auto* end = text.getCharPointer().getAddress() + text.getNumBytesAsUTF8();
    const bool negative = *s == '-';

    if (negative || *s == '+')
        ++s;

    // One sign only, as in JUCE; from_chars would take a second minus.
    if (*s == '-' || *s == '+')
        return 0.0;

    double value = 0.0;
    const auto error = std::from_chars (s, end, value).ec;

    if (error == std::errc::result_out_of_range)
        return text.getDoubleValue(); // an infinity or zero, as JUCE rounds it

    if (error != std::errc())
        return 0.0;

    return negative ? -value : value;
}

std::int32_t readIntAttribute (const juce::XmlElement& element, juce::StringRef name, std::int32_t defaultValue)
{
    if (! element.hasAttribute (name))
        return defaultValue;

    return parseStateInt (element.getStringAttribute (name));
}

int truncateStateValue (double value) noexcept
{
    if (std::isnan (value))
        return 0;

    constexpr double limit = 1.0e6;
    // The value is limited before the cast, so 1e300 gives 1000000, and truncation gives -2 for
    // -2.7.
    return (int) std::trunc (juce::jlimit (-limit, limit, value));
}

} // namespace partiva
