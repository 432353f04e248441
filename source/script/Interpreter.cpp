#include "Interpreter.h"

#include "Builtins.h"
#include "ScriptArithmetic.h"
#include "ThreadedDispatch.h"
#include "common/ScriptInputSlots.h"

#include <cmath>
#include <cstddef>

namespace partiva
{

namespace
{
constexpr double failed = failedEvaluation;

// Jumps must move forward within the range. A target at the end means the function ended
// without a result; one at or before the jump itself (which the compiler never writes)
// could loop forever and overflow the stack. next is the index after the jump.
inline bool isForwardTarget (std::int32_t target, int next, int end) noexcept
{
    return static_cast<std::uint32_t> (target) - static_cast<std::uint32_t> (next)
         < static_cast<std::uint32_t> (end) - static_cast<std::uint32_t> (next);
}

PARTIVA_BEGIN_LABEL_ADDRESSES

// Runs a function from begin to its returnValue. With mayRunPastEnd false the caller has made
// sure that the range's last instruction returns, so the walk cannot leave the range but by
// a jump, and the test against end per instruction is left out.
template <bool mayRunPastEnd>
PARTIVA_KEEP_DISPATCH_APART double execute (const CompiledScript& script, int begin, int end, const ScriptInputs& inputs,
                int layerIndex, std::uint32_t seed) noexcept
{
    double slots[slotCount];
    loadInputSlots (slots, inputs, layerIndex);

    // Locals start as NaN, so reading one that no assignment has set fails the evaluation.
    for (int slot = inputSlotCount; slot < slotCount; ++slot)
        slots[slot] = failed;

    // The two topmost values live in registers, the rest in the array, so that an operand
    // pushed just before its operator never makes a round trip through memory. Both start
    // as NaN placeholders, which the first pushes move into the array; returning from an
    // empty stack therefore fails too. Every instruction runs at most once (jumps only go
    // forward), so a range of at most maxFunctionInstructions cannot overflow the array.
    double below[maxFunctionInstructions];
    double* next = below;
    double top = failed;
    double second = failed;

    const std::uint32_t randomSeed = script.hasSeed ? script.seed : seed;
    const Instruction* const code = script.instructions.data();
    const Instruction* const stop = code + end;
    const Instruction* at = code + begin;
    const Instruction* instruction = nullptr;

    // Every value pushed or computed is recorded, so one test at the return replaces a branch
    // per value. Stopping later than at the first non-finite value changes nothing: the code
    // has no side effects and the result is NaN either way.
    std::uint64_t nonFinite = 0;

    // The instruction a jump leads to, or null when isForwardTarget refuses its target.
    const auto jumpTarget = [&] (const Instruction* jump) noexcept -> const Instruction*
    {
        const auto following = static_cast<int> (jump - code) + 1;
        return isForwardTarget (jump->operand, following, end) ? code + jump->operand : nullptr;
    };

#if PARTIVA_THREADED_DISPATCH
    #define PARTIVA_I8 &&invalid, &&invalid, &&invalid, &&invalid, &&invalid, &&invalid, &&invalid, &&invalid
    #define PARTIVA_I64 PARTIVA_I8, PARTIVA_I8, PARTIVA_I8, PARTIVA_I8, PARTIVA_I8, PARTIVA_I8, PARTIVA_I8, PARTIVA_I8

    // Indexed by every possible opcode byte, so an unknown one needs no range test.
    static const void* const handlers[256] = {
        &&pushConstant, &&loadSlot, &&storeSlot, &&negate, &&logicalNot, &&add, &&subtract,
        &&multiply, &&divide, &&floorDivide, &&modulo, &&power, &&less, &&lessEqual, &&greater,
        &&greaterEqual, &&equal, &&notEqual, &&callBuiltin, &&random, &&jump, &&jumpIfFalse,
        &&andJump, &&orJump, &&returnValue,
        &&invalid, &&invalid, &&invalid, &&invalid, &&invalid, &&invalid, &&invalid, // 25 to 31
        PARTIVA_I8, PARTIVA_I8, PARTIVA_I8, PARTIVA_I8,                             // 32 to 63
        PARTIVA_I64, PARTIVA_I64, PARTIVA_I64                                       // 64 to 255
    };

    #undef PARTIVA_I64
    #undef PARTIVA_I8

    #define PARTIVA_NEXT                                                                  \
        do {                                                                              \
            if (mayRunPastEnd && at >= stop)                                              \
                return failed;                                                            \
            instruction = at++;                                                           \
            goto *handlers[static_cast<std::uint8_t> (instruction->opcode)];              \
        } while (false)
#else
    #define PARTIVA_NEXT goto dispatch
#endif

    // A jump to target, or a failed evaluation when the target is not allowed.
    #define PARTIVA_JUMP                                                                  \
        do {                                                                              \
            at = jumpTarget (instruction);                                                \
            if (at == nullptr)                                                            \
                return failed;                                                            \
        } while (false)

#if PARTIVA_THREADED_DISPATCH
    PARTIVA_NEXT;
#else
dispatch:
    if (mayRunPastEnd && at >= stop)
        return failed;

    instruction = at++;

    switch (instruction->opcode)
    {
        case OpCode::pushConstant:  goto pushConstant;
        case OpCode::loadSlot:      goto loadSlot;
        case OpCode::storeSlot:     goto storeSlot;
        case OpCode::negate:        goto negate;
        case OpCode::logicalNot:    goto logicalNot;
        case OpCode::add:           goto add;
        case OpCode::subtract:      goto subtract;
        case OpCode::multiply:      goto multiply;
        case OpCode::divide:        goto divide;
        case OpCode::floorDivide:   goto floorDivide;
        case OpCode::modulo:        goto modulo;
        case OpCode::power:         goto power;
        case OpCode::less:          goto less;
        case OpCode::lessEqual:     goto lessEqual;
        case OpCode::greater:       goto greater;
        case OpCode::greaterEqual:  goto greaterEqual;
        case OpCode::equal:         goto equal;
        case OpCode::notEqual:      goto notEqual;
        case OpCode::callBuiltin:   goto callBuiltin;
        case OpCode::random:        goto random;
        case OpCode::jump:          goto jump;
        case OpCode::jumpIfFalse:   goto jumpIfFalse;
        case OpCode::andJump:       goto andJump;
        case OpCode::orJump:        goto orJump;
        case OpCode::returnValue:   goto returnValue;
        default:                    goto invalid;
    }
#endif

pushConstant:
    *next++ = second;
    second = top;
    top = instruction->immediate;
    nonFinite |= nonFiniteBits (top);
    PARTIVA_NEXT;

loadSlot:
    *next++ = second;
    second = top;
    top = slots[instruction->operand];
    nonFinite |= nonFiniteBits (top);
    PARTIVA_NEXT;

storeSlot:
    slots[instruction->operand] = top;
    top = second;
    second = *--next;
    PARTIVA_NEXT;

negate:
    top = -top;
    PARTIVA_NEXT;

logicalNot:
    top = top == 0.0 ? 1.0 : 0.0;
    PARTIVA_NEXT;

add:
    top = second + top;
    second = *--next;
    nonFinite |= nonFiniteBits (top);
    PARTIVA_NEXT;

subtract:
    top = second - top;
    second = *--next;
    nonFinite |= nonFiniteBits (top);
    PARTIVA_NEXT;

multiply:
    top = second * top;
    second = *--next;
    nonFinite |= nonFiniteBits (top);
    PARTIVA_NEXT;

divide:
    top = second / top;
    second = *--next;
    nonFinite |= nonFiniteBits (top);
    PARTIVA_NEXT;

floorDivide:
    top = std::floor (second / top);
    second = *--next;
    nonFinite |= nonFiniteBits (top);
    PARTIVA_NEXT;

modulo:
    top = floorModulo (second, top);
    second = *--next;
    nonFinite |= nonFiniteBits (top);
    PARTIVA_NEXT;

power:
    top = std::pow (second, top);
    second = *--next;
    nonFinite |= nonFiniteBits (top);
    PARTIVA_NEXT;

// Comparisons give 0 or 1 and cannot make a finite value non-finite.
less:          top = second <  top ? 1.0 : 0.0; second = *--next; PARTIVA_NEXT;
lessEqual:     top = second <= top ? 1.0 : 0.0; second = *--next; PARTIVA_NEXT;
greater:       top = second >  top ? 1.0 : 0.0; second = *--next; PARTIVA_NEXT;
greaterEqual:  top = second >= top ? 1.0 : 0.0; second = *--next; PARTIVA_NEXT;
equal:         top = second == top ? 1.0 : 0.0; second = *--next; PARTIVA_NEXT;
notEqual:      top = second != top ? 1.0 : 0.0; second = *--next; PARTIVA_NEXT;

callBuiltin:
    {
        const Builtin& builtin = builtins[static_cast<std::size_t> (instruction->operand)];

        if (builtin.arity == 1)
        {
            top = builtin.function (top, 0.0, 0.0);
        }
        else if (builtin.arity == 2)
        {
            top = builtin.function (second, top, 0.0);
            second = *--next;
        }
        else
        {
            const double first = *--next;
            top = builtin.function (first, second, top);
            second = *--next;
        }

        nonFinite |= nonFiniteBits (top);
    }
    PARTIVA_NEXT;

random:
    {
        const double r = randomUnit (randomSeed, static_cast<std::uint32_t> (instruction - code),
                                     static_cast<std::uint32_t> (layerIndex));

        if (instruction->operand == 0)
        {
            *next++ = second;
            second = top;
            top = r;
        }
        else
        {
            top = second + (top - second) * r;
            second = *--next;
            nonFinite |= nonFiniteBits (top);
        }
    }
    PARTIVA_NEXT;

jump:
    PARTIVA_JUMP;
    PARTIVA_NEXT;

jumpIfFalse:
    {
        const double condition = top;
        top = second;
        second = *--next;

        if (condition == 0.0)
            PARTIVA_JUMP;
    }
    PARTIVA_NEXT;

andJump:
    if (top == 0.0)
    {
        PARTIVA_JUMP;
    }
    else
    {
        top = second;
        second = *--next;
    }
    PARTIVA_NEXT;

orJump:
    if (top != 0.0)
    {
        PARTIVA_JUMP;
    }
    else
    {
        top = second;
        second = *--next;
    }
    PARTIVA_NEXT;

returnValue:
    return allFinite (nonFinite) ? top : failed;

invalid:
    return failed;

    #undef PARTIVA_JUMP
    #undef PARTIVA_NEXT
}

PARTIVA_END_LABEL_ADDRESSES
} // namespace

namespace
{
// Kept apart from the exported function so that the engine's most common case, a kind
// without a formula, stays a few instructions inside evaluateParameterFunction.
inline bool hasFunction (const CompiledScript& script, int parameterIndex) noexcept
{
    if (static_cast<unsigned> (parameterIndex) >= static_cast<unsigned> (parameterKindCount))
        return false;

    const auto& range = script.functions[static_cast<std::size_t> (parameterIndex)];
    return range.begin != range.end;
}
} // namespace

bool scriptHasFunction (const CompiledScript& script, int parameterIndex) noexcept
{
    return hasFunction (script, parameterIndex);
}

double runBytecode (const CompiledScript& script, FunctionRange range, const ScriptInputs& inputs,
                    int layerIndex, std::uint32_t seed) noexcept
{
    const int begin = range.begin;
    const int end = range.end;

    // Compiled functions always lie within the code and span at most the stack's size;
    // any other range (or an empty one) is refused before anything is read.
    if (begin < 0 || end > maxInstructions || end <= begin || end - begin > maxFunctionInstructions)
        return failed;

    // Nearly every compiled function ends in a return; only dead code behind the last one
    // makes the end test necessary.
    if (script.instructions[static_cast<std::size_t> (end - 1)].opcode == OpCode::returnValue)
        return execute<false> (script, begin, end, inputs, layerIndex, seed);

    return execute<true> (script, begin, end, inputs, layerIndex, seed);
}

float evaluateParameterFunction (const CompiledScript& script, int parameterIndex, const ScriptInputs& inputs,
                                 int layerIndex, std::uint32_t seed, float fallback, bool* invalid) noexcept
{
    if (! hasFunction (script, parameterIndex))
        return fallback;

    const auto kind = static_cast<std::size_t> (parameterIndex);
    return parameterValue (parameterIndex, runBytecode (script, script.functions[kind], inputs, layerIndex, seed),
                           fallback, invalid);
}

} // namespace partiva
