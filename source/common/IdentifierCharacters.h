#pragma once

namespace partiva
{

// ASCII letters, digits and underscore: the character class of script identifiers, shared by the
// compiler and the editor's syntax colouring.
constexpr bool isIdentifierCharacter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace partiva
