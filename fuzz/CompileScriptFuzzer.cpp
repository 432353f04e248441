// Arbitrary bytes as script text: the compiler must never crash, hang or read out of bounds,
// and whatever it accepts must keep the invariants the interpreter relies on.
#include "script/Builtins.h"
#include "script/Interpreter.h"
#include "script/CompileScript.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
using namespace partiva;

// Aborting makes the fuzzer record the input as a crash.
void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "compiled script breaks an invariant: %s\n", what);
        std::abort();
    }
}

bool isJump (OpCode opcode)
{
    return opcode == OpCode::jump || opcode == OpCode::jumpIfFalse || opcode == OpCode::andJump || opcode == OpCode::orJump;
}

// Undefined functions (begin == end) are skipped. Every other range must lie inside the
// instruction array and be short enough, and each instruction's operand must fit its opcode.
void checkInvariants (const CompiledScript& script)
{
    for (const auto& range : script.functions)
    {
        if (range.begin == range.end)
            continue;

        require (range.begin >= 0 && range.begin < range.end && range.end <= maxInstructions, "range within the script");
        require (range.end - range.begin <= maxFunctionInstructions, "function of at most 144 instructions");

        for (auto index = range.begin; index < range.end; ++index)
        {
            const auto& instruction = script.instructions[(std::size_t) index];
            const auto operand = instruction.operand;

            // Compares numerically against returnValue, the highest enumerator, because the stored
            // byte could hold any value from 0 to 255.
            require (static_cast<int> (instruction.opcode) <= static_cast<int> (OpCode::returnValue), "known opcode");

            if (isJump (instruction.opcode))
                require (operand >= range.begin && operand <= range.end, "jump within its function");
            else if (instruction.opcode == OpCode::loadSlot || instruction.opcode == OpCode::storeSlot)
                require (operand >= 0 && operand < slotCount, "slot 0 to 18");
            else if (instruction.opcode == OpCode::callBuiltin)
                require (operand >= 0 && operand < builtinCount, "builtin row");
            else if (instruction.opcode == OpCode::random)
                require (operand == 0 || operand == 2, "rand argument count 0 or 2");
        }
    }
}

// Runs every function, undefined ones included, for 2 input sets times 3 layers (0, 1 and 40).
// That is 78 raw runs plus 78 clamped evaluations for each compiled script.
void evaluateEverything (const CompiledScript& script)
{
    const ScriptInputs inputSets[] = { { 0.0, 0.0, 60.0f, 1 }, { 1.25, 30.5, 71.5f, 40 } };

    for (const auto& inputs : inputSets)
    {
        for (const int layer : { 0, 1, 40 })
        {
            for (int index = 0; index < parameterKindCount; ++index)
            {
                const auto value = runBytecode (script, script.functions[(std::size_t) index], inputs, layer, 1);
                // A raw result may be NaN but never infinite.
                require (std::isnan (value) || std::isfinite (value), "a result is finite or NaN");

                bool invalid = false;
                const auto clamped = evaluateParameterFunction (script, index, inputs, layer, 1, 0.5f, &invalid);
                // After evaluateParameterFunction even NaN is ruled out.
                require (std::isfinite (clamped), "evaluated parameter is finite");
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    // Filled once with byte 0x5A and then kept for the rest of the process.
    static CompiledScript untouched;
    static bool patternReady = false;

    if (! patternReady)
    {
        std::memset (static_cast<void*> (&untouched), 0x5A, sizeof untouched);
        patternReady = true;
    }

    CompiledScript script;
    // Starting from the known pattern lets memcmp show whether a failed compile wrote anything at
    // all.
    std::memcpy (static_cast<void*> (&script), &untouched, sizeof script);
    std::string error;

    if (! compileScript (text, script, error))
    {
        // An rfind starting at position 0 only succeeds on a prefix match.
        require (error.rfind ("Line ", 0) == 0, "error text begins with \"Line \"");
        require (std::memcmp (&script, &untouched, sizeof script) == 0, "a failed compile leaves the script untouched");
        return 0;
    }

    require (error.empty(), "success empties the error");
    checkInvariants (script);
    evaluateEverything (script);
    return 0;
}
