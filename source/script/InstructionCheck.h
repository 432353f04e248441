#pragma once

#include "common/CompiledScript.h"

namespace partiva
{

bool isJumpOpCode (OpCode op) noexcept;

// Whether the instruction at index at (absolute, within range) is one the compiler could write
// there: a known opcode, a slot 0 to 18, a row of builtins, a jump to a later instruction of
// the range or to its end. Constants are not judged.
bool isWellFormedInstruction (const CompiledScript& script, FunctionRange range, int at) noexcept;

} // namespace partiva
