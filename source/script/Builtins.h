#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace partiva
{

using BuiltinFunction = double (*) (double, double, double);

struct Builtin
{
    const char* name;
    std::int32_t arity;
    BuiltinFunction function;
    const char* signature;
    const char* help;
};

constexpr int builtinCount = 45;

extern const std::array<Builtin, builtinCount> builtins;

// The opening of the help window's Reference page (541 characters).
extern const std::string_view referenceIntroduction;

// The Reference page: the introduction, then one line per builtin.
std::string scriptReferenceText();

} // namespace partiva
