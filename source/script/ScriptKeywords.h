#pragma once

#include <array>
#include <string_view>

namespace partiva
{

// The words that open a statement or join a condition. The compiler refuses them as names of
// constants and variables; the script editor colours them as keywords.
constexpr std::array<std::string_view, 8> scriptKeywords { "def", "return", "if", "elif", "else", "and", "or", "not" };

constexpr bool isScriptKeyword (std::string_view word) noexcept
{
    for (const auto keyword : scriptKeywords)
        if (keyword == word)
            return true;

    return false;
}

} // namespace partiva
