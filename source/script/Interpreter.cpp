#include "Interpreter.h"

#include "Builtins.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace partiva
{

namespace
{
constexpr double failed = std::numeric_limits<double>::quiet_NaN();

inline bool isFiniteValue (double x) noexcept
{
    return std::fabs (x) <= std::numeric_limits<double>::max(); // false for NaN too
}

// The repeatable value of rand for one seed, call site and layer, in [0, 1).
inline double randomUnit (std::uint32_t seed, std::uint32_t instructionIndex, std::uint32_t layer) noexcept
{
    std::uint32_t h = seed ^ (instructionIndex * 0x85ebca6bu) ^ (layer * 0x9e3779b9u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return static_cast<double> (h) * (1.0 / 4294967296.0);
}

// The remainder with the sign of the divisor; a zero remainder keeps fmod's sign.
inline double floorModulo (double a, double b) noexcept
{
    double r = std::fmod (a, b);

    if (r != 0.0 && std::signbit (r) != std::signbit (b))
        r += b;

    return r;
}

// Jumps must move forward within the range. A target at the end means the function ended
// without a result; one at or before the jump itself (which the compiler never writes)
// could loop forever and overflow the stack. next is the index after the jump.
inline bool isForwardTarget (std::int32_t target, int next, int end) noexcept
{
    return static_cast<std::uint32_t> (target) - static_cast<std::uint32_t> (next)
         < static_cast<std::uint32_t> (end) - static_cast<std::uint32_t> (next);
}

// Runs a function from begin to its returnValue. With mayRunPastEnd false the caller has made
// sure that the range's last instruction returns, so the walk cannot leave the range but by
// a jump, and the test against end per instruction is left out.
template <bool mayRunPastEnd>
double execute (const CompiledScript& script, int begin, int end, const ScriptInputs& inputs,
                int layerIndex, std::uint32_t seed) noexcept
{
    double slots[slotCount];
    slots[0] = inputs.ltime;
    slots[1] = static_cast<double> (layerIndex);
    slots[2] = inputs.gtime;
    slots[3] = static_cast<double> (inputs.pitch);
    slots[4] = static_cast<double> (inputs.layers);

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
    int index = begin;

    // Every value pushed or computed adds x - x, which is 0 for a finite x and NaN otherwise,
    // so one test at the return replaces a branch per value. Stopping later than at the
    // first non-finite value changes nothing: the code has no side effects and the result
    // is NaN either way.
    double poison = 0.0;

    while (! mayRunPastEnd || index < end)
    {
        const Instruction& instruction = code[index++];

        switch (instruction.opcode)
        {
            case OpCode::pushConstant:
                *next++ = second;
                second = top;
                top = instruction.immediate;
                poison += top - top;
                break;

            case OpCode::loadSlot:
                *next++ = second;
                second = top;
                top = slots[instruction.operand];
                poison += top - top;
                break;

            case OpCode::storeSlot:
                slots[instruction.operand] = top;
                top = second;
                second = *--next;
                break;

            case OpCode::negate:
                top = -top;
                break;

            case OpCode::logicalNot:
                top = top == 0.0 ? 1.0 : 0.0;
                break;

            case OpCode::add:
                top = second + top;
                second = *--next;
                poison += top - top;
                break;

            case OpCode::subtract:
                top = second - top;
                second = *--next;
                poison += top - top;
                break;

            case OpCode::multiply:
                top = second * top;
                second = *--next;
                poison += top - top;
                break;

            case OpCode::divide:
                top = second / top;
                second = *--next;
                poison += top - top;
                break;

            case OpCode::floorDivide:
                top = std::floor (second / top);
                second = *--next;
                poison += top - top;
                break;

            case OpCode::modulo:
                top = floorModulo (second, top);
                second = *--next;
                poison += top - top;
                break;

            case OpCode::power:
                top = std::pow (second, top);
                second = *--next;
                poison += top - top;
                break;

            // Comparisons give 0 or 1 and cannot make a finite value non-finite.
            case OpCode::less:          top = second <  top ? 1.0 : 0.0; second = *--next; break;
            case OpCode::lessEqual:     top = second <= top ? 1.0 : 0.0; second = *--next; break;
            case OpCode::greater:       top = second >  top ? 1.0 : 0.0; second = *--next; break;
            case OpCode::greaterEqual:  top = second >= top ? 1.0 : 0.0; second = *--next; break;
            case OpCode::equal:         top = second == top ? 1.0 : 0.0; second = *--next; break;
            case OpCode::notEqual:      top = second != top ? 1.0 : 0.0; second = *--next; break;

            case OpCode::callBuiltin:
            {
                const Builtin& builtin = builtins[static_cast<std::size_t> (instruction.operand)];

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

                poison += top - top;
                break;
            }

            case OpCode::random:
            {
                const double r = randomUnit (randomSeed, static_cast<std::uint32_t> (index - 1),
                                             static_cast<std::uint32_t> (layerIndex));

                if (instruction.operand == 0)
                {
                    *next++ = second;
                    second = top;
                    top = r;
                }
                else
                {
                    top = second + (top - second) * r;
                    second = *--next;
                    poison += top - top;
                }

                break;
            }

            case OpCode::jump:
                if (! isForwardTarget (instruction.operand, index, end))
                    return failed;
                index = instruction.operand;
                break;

            case OpCode::jumpIfFalse:
            {
                const double condition = top;
                top = second;
                second = *--next;

                if (condition == 0.0)
                {
                    if (! isForwardTarget (instruction.operand, index, end))
                        return failed;
                    index = instruction.operand;
                }

                break;
            }

            case OpCode::andJump:
                if (top == 0.0)
                {
                    if (! isForwardTarget (instruction.operand, index, end))
                        return failed;
                    index = instruction.operand;
                }
                else
                {
                    top = second;
                    second = *--next;
                }
                break;

            case OpCode::orJump:
                if (top != 0.0)
                {
                    if (! isForwardTarget (instruction.operand, index, end))
                        return failed;
                    index = instruction.operand;
                }
                else
                {
                    top = second;
                    second = *--next;
                }
                break;

            case OpCode::returnValue:
                return poison == 0.0 ? top : failed;

            default:
                return failed;
        }
    }

    return failed;
}
} // namespace

bool scriptHasFunction (const CompiledScript& script, int parameterIndex) noexcept
{
    if (static_cast<unsigned> (parameterIndex) >= static_cast<unsigned> (parameterKindCount))
        return false;

    const auto& range = script.functions[static_cast<std::size_t> (parameterIndex)];
    return range.begin != range.end;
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
    if (! scriptHasFunction (script, parameterIndex))
        return fallback;

    const auto kind = static_cast<std::size_t> (parameterIndex);
    const double value = runBytecode (script, script.functions[kind], inputs, layerIndex, seed);

    if (! isFiniteValue (value))
    {
        if (invalid != nullptr)
            *invalid = true;

        return fallback;
    }

    const double minimum = parameterInfos[kind].minimum;
    const double maximum = parameterInfos[kind].maximum;

    if (value > maximum)
        return static_cast<float> (maximum);

    if (value < minimum)
        return static_cast<float> (minimum);

    return static_cast<float> (value);
}

} // namespace partiva
