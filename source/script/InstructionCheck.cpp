/*
 * Checks single compiled instructions against the limits the interpreter depends on: slot and
 * builtin operands in range, no opcode past returnValue, and jumps only forward. isJumpOpCode
 * picks which operands are jump targets.
 */
#include "InstructionCheck.h"

#include "Builtins.h"

namespace partiva
{

bool isJumpOpCode (OpCode op) noexcept
{
    return op == OpCode::jump || op == OpCode::jumpIfFalse || op == OpCode::andJump || op == OpCode::orJump;
}

bool isWellFormedInstruction (const CompiledScript& script, FunctionRange range, int at) noexcept
{
    const auto& instruction = script.instructions[static_cast<std::size_t> (at)];
    const auto operand = instruction.operand;

    switch (instruction.opcode)
    {
        case OpCode::loadSlot:
        case OpCode::storeSlot:     return operand >= 0 && operand < slotCount;
        case OpCode::callBuiltin:   return operand >= 0 && operand < builtinCount;
        default:
            if (static_cast<int> (instruction.opcode) > static_cast<int> (OpCode::returnValue))
                return false;

            // A jump at 10 in a range ending at 20 may target 11 to 20.
            return ! isJumpOpCode (instruction.opcode) || (operand > at && operand <= range.end);
    }
}

} // namespace partiva
