/*
 * Shared helpers for the compiler tests. compile wraps compileScript into one result, and errorOf
 * and expectErrors reduce a script to its exact error text or the marker '<compiled>'. script and
 * function build source text, while isDefined, onlyDefinedRange, evaluate and listing inspect and
 * run the CompiledScript. A function counts as defined when its range is non-empty. listing
 * indexes its name table by the OpCode value, so that table must follow the enum's order.
 */
#pragma once

#include "BytecodeBuilders.h"
#include "script/Builtins.h"
#include "script/Interpreter.h"
#include "script/CompileScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace partiva::test
{

struct CompileResult
{
    bool ok = false;
    CompiledScript script;
    std::string error;
};

inline CompileResult compile (std::string_view text)
{
    CompileResult result;
    result.ok = compileScript (text, result.script, result.error);
    return result;
}

// The error text of a script that must fail, or a marker when it compiled.
inline std::string errorOf (std::string_view text)
{
    const auto result = compile (text);
    // '<compiled>' cannot be mistaken for a real message, since every failure text begins with
    // 'Line '.
    return result.ok ? std::string ("<compiled>") : result.error;
}

// A script that must fail with exactly this message.
struct ErrorCase
{
    std::string text;
    std::string error;
};

inline void expectErrors (const std::vector<ErrorCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (errorOf (c.text), c.error) << "script:\n" << c.text;
}

// Joins lines with line feeds.
inline std::string script (std::initializer_list<std::string_view> lines)
{
    std::string text;

    for (const auto line : lines)
        text.append (line).append ("\n");

    return text;
}

// A one-line body under a def line.
inline std::string function (std::string_view defLine, std::string_view statement)
{
    // Four spaces of indentation put the statement inside the def's body.
    return script ({ defLine, "    " + std::string (statement) });
}

inline bool isDefined (const CompiledScript& compiled, int parameterIndex)
{
    const auto& range = compiled.functions[(std::size_t) parameterIndex];
    // A range with begin equal to end, the default for a parameter nobody defined, means no
    // function.
    return range.begin != range.end;
}

// The range of the one function a script defines.
inline FunctionRange onlyDefinedRange (const CompiledScript& compiled)
{
    FunctionRange found;
    int count = 0;

    for (int index = 0; index < parameterKindCount; ++index)
    {
        if (isDefined (compiled, index))
        {
            found = compiled.functions[(std::size_t) index];
            ++count;
        }
    }

    // With no function or several, the expectation fails and the default or the last range found
    // is returned.
    EXPECT_EQ (count, 1) << "functions defined";
    return found;
}

inline double evaluate (const CompiledScript& compiled, int parameterIndex, int layer = 1, std::uint32_t seed = 1,
                        ScriptInputs inputs = {})
{
    // Defaults run layer 1 with seed 1 and default-constructed inputs; runBytecode takes them in
    // the order inputs, layer, seed.
    return runBytecode (compiled, compiled.functions[(std::size_t) parameterIndex], inputs, layer, seed);
}

// A readable listing of a function's code, one instruction per entry, jump targets absolute:
// "pushConstant 2 | loadSlot 1 | add | returnValue".
inline std::string listing (const CompiledScript& compiled, FunctionRange range)
{
    static constexpr const char* names[] = {
        "pushConstant", "loadSlot", "storeSlot", "negate", "logicalNot", "add", "subtract", "multiply",
        "divide", "floorDivide", "modulo", "power", "less", "lessEqual", "greater", "greaterEqual", "equal",
        "notEqual", "callBuiltin", "random", "jump", "jumpIfFalse", "andJump", "orJump", "returnValue"
    };

    std::string text;

    // Indices are absolute positions in the instruction array, so jump operands also print as
    // absolute targets.
    for (auto index = range.begin; index < range.end; ++index)
    {
        const auto& instruction = compiled.instructions[(std::size_t) index];
        const auto code = static_cast<int> (instruction.opcode);

        if (! text.empty())
            text += " | ";

        // An opcode beyond the 25 table entries prints as 'opcode' and its number instead of
        // reading past the array.
        text += code < 25 ? names[code] : "opcode" + std::to_string (code);

        switch (instruction.opcode)
        {
            case OpCode::pushConstant:
            {
                char number[32];
                // Seventeen significant digits tell any two doubles apart, and %g drops trailing
                // zeros, so 6.0 prints as '6'.
                std::snprintf (number, sizeof number, " %.17g", instruction.immediate);
                text += number;
                break;
            }

            case OpCode::loadSlot: case OpCode::storeSlot: case OpCode::callBuiltin: case OpCode::random:
            case OpCode::jump: case OpCode::jumpIfFalse: case OpCode::andJump: case OpCode::orJump:
                text += " " + std::to_string (instruction.operand);
                break;

            default:
                // Opcodes without an operand must carry zeros; anything else is flagged so that a
                // listing comparison fails.
                if (instruction.operand != 0 || instruction.immediate != 0.0)
                    text += " (stray operand)";
                break;
        }
    }

    return text;
}

inline std::string listing (const CompiledScript& compiled, int parameterIndex)
{
    return listing (compiled, compiled.functions[(std::size_t) parameterIndex]);
}

} // namespace partiva::test
