#pragma once

#include "common/CompiledScript.h"

#include <vector>

namespace partiva
{

// Hand-written bytecode for the interpreter's tests.
using Code = std::vector<Instruction>;

inline Instruction push (double value)               { return { OpCode::pushConstant, 0, value }; }
inline Instruction load (int slot)                   { return { OpCode::loadSlot, slot, 0.0 }; }
inline Instruction store (int slot)                  { return { OpCode::storeSlot, slot, 0.0 }; }
inline Instruction op (OpCode code, int operand = 0) { return { code, operand, 0.0 }; }
inline Instruction ret()                             { return op (OpCode::returnValue); }

} // namespace partiva
