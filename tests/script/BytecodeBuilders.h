#pragma once

#include "common/CompiledScript.h"
#include "script/Builtins.h"
#include "script/InstructionCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace partiva
{

// Hand-written bytecode for the interpreter's tests.
using Code = std::vector<Instruction>;

inline constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

inline Instruction push (double value)               { return { OpCode::pushConstant, 0, value }; }
inline Instruction load (int slot)                   { return { OpCode::loadSlot, slot, 0.0 }; }
inline Instruction store (int slot)                  { return { OpCode::storeSlot, slot, 0.0 }; }
inline Instruction op (OpCode code, int operand = 0) { return { code, operand, 0.0 }; }
inline Instruction ret()                             { return op (OpCode::returnValue); }

// The row of the builtin of that name and arity; row 0 after the failure, so that code built
// with it still calls a builtin.
inline int builtinRow (std::string_view name, int arity)
{
    for (int row = 0; row < builtinCount; ++row)
        if (name == builtins[(size_t) row].name && builtins[(size_t) row].arity == arity)
            return row;

    ADD_FAILURE() << "no builtin " << name << "/" << arity;
    return 0;
}

inline Instruction call (std::string_view name, int arity) { return op (OpCode::callBuiltin, builtinRow (name, arity)); }

// Places code, written as if it began at instruction 0 (its jumps' targets too), at an offset
// of a script and returns its range.
inline FunctionRange placeCode (CompiledScript& script, const Code& code, int at = 0)
{
    for (size_t i = 0; i < code.size(); ++i)
    {
        auto instruction = code[i];

        if (isJumpOpCode (instruction.opcode))
            instruction.operand += at;

        script.instructions[(size_t) at + i] = instruction;
    }

    return { at, at + (int) code.size() };
}

// The same value bit for bit, so -0 is told from +0; any NaN matches any NaN.
inline ::testing::AssertionResult sameValue (double actual, double expected)
{
    if ((std::isnan (actual) && std::isnan (expected)) || std::memcmp (&actual, &expected, sizeof (actual)) == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << ::testing::PrintToString (actual) << " instead of "
                                         << ::testing::PrintToString (expected);
}

} // namespace partiva
