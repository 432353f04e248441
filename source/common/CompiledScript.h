#pragma once

#include "ParameterTable.h"

#include <array>
#include <cstdint>

namespace partiva
{

// The bytecode operations. "a" is the value below the top of the stack, "b" the top.
enum class OpCode : std::uint8_t
{
    pushConstant = 0,
    loadSlot = 1,
    storeSlot = 2,
    negate = 3,
    logicalNot = 4,
    add = 5,
    subtract = 6,
    multiply = 7,
    divide = 8,
    floorDivide = 9,
    modulo = 10,
    power = 11,
    less = 12,
    lessEqual = 13,
    greater = 14,
    greaterEqual = 15,
    equal = 16,
    notEqual = 17,
    callBuiltin = 18,
    random = 19,
    jump = 20,
    jumpIfFalse = 21,
    andJump = 22,
    orJump = 23,
    returnValue = 24
};

struct Instruction
{
    OpCode opcode = OpCode::pushConstant;
    std::int32_t operand = 0;   // slot, builtin row, absolute jump target or rand argument count
    double immediate = 0.0;     // the constant of pushConstant
};

// Instruction range of one compiled function, end exclusive; begin == end means undefined.
struct FunctionRange
{
    std::int32_t begin = 0;
    std::int32_t end = 0;
};

constexpr int maxInstructions = 1536;
constexpr int maxFunctionInstructions = 144;
constexpr int slotCount = 19;      // inputs (ScriptInputSlots.h), then locals

struct CompiledScript
{
    std::array<Instruction, maxInstructions> instructions {};
    std::array<FunctionRange, parameterKindCount> functions {}; // index 0: the layers assignment
    std::uint32_t seed = 0;    // meaningful only while hasSeed is set
    bool hasSeed = false;
};

struct ScriptInputs
{
    double ltime = 0.0;         // seconds since the voice's note-on
    double gtime = 0.0;         // seconds rendered since the engine was prepared
    float pitch = 60.0f;        // MIDI note plus pitch bend in semitones
    std::int32_t layers = 1;    // the layer count in effect
};

} // namespace partiva
