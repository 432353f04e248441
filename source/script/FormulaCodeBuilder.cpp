#include "FormulaCode.h"

#include "Builtins.h"
#include "FormulaOperationCode.h"
#include "InstructionCheck.h"
#include "ScriptArithmetic.h"
#include "common/ScriptInputSlots.h"

#include <cstring>

namespace partiva
{

namespace
{
using Code = FormulaOperationCode;

constexpr int maxLength = maxFunctionInstructions;

// Where a value lies while the function is re-encoded. The frame positions follow once every
// constant and invariant is counted: slots, constants, then the invariants and the stack
// depths in run's frame, the prelude's results in the prelude's.
enum class Place : std::uint8_t { slot, constant, invariant, depth, prelude };

struct Value
{
    Place place = Place::depth;
    std::uint16_t index = 0;

    bool operator== (const Value& other) const noexcept { return place == other.place && index == other.index; }
    bool operator!= (const Value& other) const noexcept { return ! (*this == other); }
};

constexpr std::uint16_t placeShift = 12;

std::uint16_t encode (Value value) noexcept
{
    return static_cast<std::uint16_t> ((static_cast<unsigned> (value.place) << placeShift) | value.index);
}

Value decode (std::uint16_t encoded) noexcept
{
    return { static_cast<Place> (encoded >> placeShift), static_cast<std::uint16_t> (encoded & ((1u << placeShift) - 1)) };
}

constexpr std::uint32_t bit (int slot) noexcept { return 1u << slot; }

constexpr std::uint32_t inputSlotBits = (1u << inputSlotCount) - 1;

// The operation of a bytecode that pops its operands and pushes one result.
Code computingCode (OpCode op, int operand) noexcept
{
    switch (op)
    {
        case OpCode::negate:        return Code::negate;
        case OpCode::logicalNot:    return Code::logicalNot;
        case OpCode::add:           return Code::add;
        case OpCode::subtract:      return Code::subtract;
        case OpCode::multiply:      return Code::multiply;
        case OpCode::divide:        return Code::divide;
        case OpCode::floorDivide:   return Code::floorDivide;
        case OpCode::modulo:        return Code::modulo;
        case OpCode::power:         return Code::power;
        case OpCode::less:          return Code::less;
        case OpCode::lessEqual:     return Code::lessEqual;
        case OpCode::greater:       return Code::greater;
        case OpCode::greaterEqual:  return Code::greaterEqual;
        case OpCode::equal:         return Code::equal;
        case OpCode::notEqual:      return Code::notEqual;
        case OpCode::random:        return operand == 0 ? Code::random : Code::randomRange;
        case OpCode::callBuiltin:
        {
            const int arity = builtins[static_cast<std::size_t> (operand)].arity;
            return arity == 1 ? Code::call1 : (arity == 2 ? Code::call2 : Code::call3);
        }
        default:                    return Code::fail;
    }
}

// How many values an instruction takes from the stack; jumps that keep their condition on one
// way count as taking it.
int operandCount (const Instruction& instruction) noexcept
{
    switch (instruction.opcode)
    {
        case OpCode::pushConstant:
        case OpCode::loadSlot:
        case OpCode::jump:
        case OpCode::returnValue:   return 0;
        case OpCode::storeSlot:
        case OpCode::negate:
        case OpCode::logicalNot:
        case OpCode::jumpIfFalse:
        case OpCode::andJump:
        case OpCode::orJump:        return 1;
        case OpCode::callBuiltin:   return builtins[static_cast<std::size_t> (instruction.operand)].arity;
        case OpCode::random:        return instruction.operand == 0 ? 0 : 2;
        default:                    return 2;
    }
}
} // namespace

// Turns one function's bytecode into a FormulaCode in three walks over it: what each
// instruction is and whether the compiler could have written it; the stack depth, the slots set
// on every way to each instruction and which instructions every evaluation runs; and then the
// operations, with a stack of the places where the values lie instead of the values.
class FormulaCodeBuilder
{
public:
    FormulaCodeBuilder (FormulaCode& out, const CompiledScript& s, FunctionRange range, bool invariants) noexcept
        : code (out), script (s), begin (range.begin), end (range.end), withInvariants (invariants)
    {
    }

    // False when the code cannot be re-encoded; tooManyInvariants tells whether it can without them.
    bool build() noexcept
    {
        length = end - begin;

        if (! (checkInstructions() && traceStack() && emitOperations()))
            return false;

        // Both frames must fit: the prelude's results, or the invariants and the stack depths.
        const int frameEnd = slotCount + code.constantCount + (invariantCount + maxDepth > preludeResults ? invariantCount + maxDepth : preludeResults);

        if (frameEnd > FormulaCode::frameCapacity)
            return false;

        assemble();
        return true;
    }

    bool tooManyInvariants = false;

private:
    const Instruction& at (int i) const noexcept { return script.instructions[static_cast<std::size_t> (begin + i)]; }

    int jumpDestination (int i) const noexcept { return at (i).operand - begin; }

    // Anything the compiler cannot write, and constants that are not finite, make the whole
    // function go to runBytecode instead.
    bool checkInstructions() const noexcept
    {
        if (begin < 0 || end > maxInstructions || end <= begin || length > maxLength)
            return false;

        for (int i = 0; i < length; ++i)
            if (! isWellFormedInstruction (script, { begin, end }, begin + i)
                || (at (i).opcode == OpCode::pushConstant && ! isFiniteValue (at (i).immediate)))
                return false;

        return true;
    }

    // A way into instruction i (or the end, i == length) with the stack depth and the slots set.
    bool reach (int i, int depth, std::uint32_t set, bool byJump) noexcept
    {
        if (byJump)
            jumpedTo[i] = true;
        else
            fallsInto[i] = true;

        if (depthAt[i] < 0)
        {
            depthAt[i] = static_cast<std::int16_t> (depth);
            setAt[i] = set;
            return true;
        }

        setAt[i] &= set;
        return depthAt[i] == depth; // the compiler's code has one depth at every instruction
    }

    bool traceStack() noexcept
    {
        for (int i = 0; i <= length; ++i)
        {
            depthAt[i] = -1;
            jumpedTo[i] = false;
            fallsInto[i] = false;
        }

        depthAt[0] = 0;
        setAt[0] = inputSlotBits;
        int furthestJump = 0;
        bool returned = false;

        for (int i = 0; i < length; ++i)
        {
            alwaysRuns[i] = depthAt[i] >= 0 && ! returned && furthestJump <= i;

            if (depthAt[i] < 0)
                continue;

            const auto& instruction = at (i);
            const int depth = depthAt[i];
            const int taken = operandCount (instruction);

            if (depth < taken)
                return false;

            maxDepth = depth > maxDepth ? depth : maxDepth;
            std::uint32_t set = setAt[i];
            bool ok = true;

            switch (instruction.opcode)
            {
                case OpCode::returnValue:
                    returned = true;
                    break;

                case OpCode::jump:
                    ok = reach (jumpDestination (i), depth, set, true);
                    break;

                case OpCode::jumpIfFalse:
                    ok = reach (jumpDestination (i), depth - 1, set, true) && reach (i + 1, depth - 1, set, false);
                    break;

                case OpCode::andJump:
                case OpCode::orJump:
                    ok = reach (jumpDestination (i), depth, set, true) && reach (i + 1, depth - 1, set, false);
                    break;

                case OpCode::storeSlot:
                    set |= bit (instruction.operand);

                    if (! alwaysRuns[i])
                        storedConditionally |= bit (instruction.operand);

                    ok = reach (i + 1, depth - 1, set, false);
                    break;

                default: // every other instruction pushes one value
                    ok = reach (i + 1, depth - taken + 1, set, false);
                    break;
            }

            if (! ok)
                return false;

            if (isJumpOpCode (instruction.opcode))
            {
                const int destination = jumpDestination (i);
                furthestJump = destination > furthestJump ? destination : furthestJump;
            }
        }

        maxDepth = depthAt[length] > maxDepth ? depthAt[length] : maxDepth;
        return true;
    }

    //==============================================================================
    // Emission

    bool isInvariant (Value value) const noexcept
    {
        switch (value.place)
        {
            case Place::constant:
            case Place::prelude:    return true;
            case Place::slot:       return (value.index == indexSlot || value.index == layersSlot)
                                        && (slotsWritten & bit (value.index)) == 0;
            default:                return false;
        }
    }

    // A value as run reads it: a prelude result becomes one of the invariants handed to run.
    Value forMain (Value value) noexcept
    {
        if (value.place != Place::prelude)
            return value;

        if (invariantOf[value.index] < 0)
        {
            if (invariantCount == FormulaCode::maxInvariants)
            {
                tooManyInvariants = true;
                return value;
            }

            code.invariantPositions[static_cast<std::size_t> (invariantCount)] = value.index;
            invariantOf[value.index] = static_cast<std::int16_t> (invariantCount++);
        }

        return { Place::invariant, static_cast<std::uint16_t> (invariantOf[value.index]) };
    }

    FormulaOperation& mainOperation (int k) noexcept { return code.operations[static_cast<std::size_t> (mainOrigin + k)]; }

    bool emitMain (Code operation, Value target, Value a = {}, Value b = {}, Value c = {}, int extra = 0, int builtin = 0) noexcept
    {
        if (mainCount == maxMain)
            return false;

        auto& o = mainOperation (mainCount++);
        o.code = static_cast<std::uint8_t> (operation);
        o.builtin = static_cast<std::uint8_t> (builtin);
        o.target = encode (target);
        o.a = encode (forMain (a));
        o.b = encode (forMain (b));
        o.c = encode (forMain (c));
        o.extra = static_cast<std::uint16_t> (extra);
        lastProducer = -1;
        return ! tooManyInvariants;
    }

    bool emitPrelude (Code operation, Value a = {}, Value b = {}, Value c = {}, int extra = 0, int builtin = 0) noexcept
    {
        if (preludeCount == maxLength || preludeResults == maxLength)
            return false;

        for (const auto operand : { a, b, c })
            if (operand.place == Place::slot && operand.index == layersSlot)
                code.preludeReadsLayerCount = true;

        auto& o = code.operations[static_cast<std::size_t> (preludeCount++)];
        o.code = static_cast<std::uint8_t> (operation);
        o.builtin = static_cast<std::uint8_t> (builtin);
        o.target = encode ({ Place::prelude, static_cast<std::uint16_t> (preludeResults) });
        o.a = encode (a);
        o.b = encode (b);
        o.c = encode (c);
        o.extra = static_cast<std::uint16_t> (extra);
        invariantOf[preludeResults] = -1;
        stack[depth++] = { Place::prelude, static_cast<std::uint16_t> (preludeResults++) };
        return true;
    }

    Value constant (double value) noexcept
    {
        for (int c = 0; c < code.constantCount; ++c)
            if (std::memcmp (&code.constants[static_cast<std::size_t> (c)], &value, sizeof (value)) == 0)
                return { Place::constant, static_cast<std::uint16_t> (c) };

        code.constants[static_cast<std::size_t> (code.constantCount)] = value;
        return { Place::constant, static_cast<std::uint16_t> (code.constantCount++) };
    }

    static Value depthValue (int position) noexcept { return { Place::depth, static_cast<std::uint16_t> (position) }; }

    // Moves a value into the place of its stack depth.
    bool settle (int position) noexcept
    {
        const auto value = stack[position];

        if (value == depthValue (position))
            return true;

        stack[position] = depthValue (position);
        return emitMain (Code::copy, depthValue (position), value);
    }

    // Where ways meet, every value must lie in the place of its depth.
    bool settleAll() noexcept
    {
        for (int p = 0; p < depth; ++p)
            if (! settle (p))
                return false;

        return true;
    }

    // A value of the stack that a slot still holds must be kept before the slot is written.
    bool keepReadsOf (int slot) noexcept
    {
        for (int p = 0; p < depth; ++p)
            if (stack[p] == Value { Place::slot, static_cast<std::uint16_t> (slot) } && ! settle (p))
                return false;

        return true;
    }

    // An operation that takes count values and pushes its result.
    bool compute (int i, Code operation, int count, int builtin = 0) noexcept
    {
        Value operands[3] {};
        bool invariant = withInvariants && alwaysRuns[i];

        for (int k = count - 1; k >= 0; --k)
        {
            operands[k] = stack[--depth];
            invariant = invariant && isInvariant (operands[k]);
        }

        const int extra = begin + i; // seeds rand

        if (invariant)
            return emitPrelude (operation, operands[0], operands[1], operands[2], extra, builtin);

        const auto result = depthValue (depth);

        if (! emitMain (operation, result, operands[0], operands[1], operands[2], extra, builtin))
            return false;

        stack[depth++] = result;
        lastProducer = mainCount - 1;
        return true;
    }

    bool load (int i, int slot) noexcept
    {
        if ((aliased & bit (slot)) != 0)
        {
            stack[depth++] = alias[slot];
            return true;
        }

        const Value source { Place::slot, static_cast<std::uint16_t> (slot) };

        if ((setAt[i] & bit (slot)) != 0)
        {
            stack[depth++] = source;
            return true;
        }

        // Not set on every way here: the local starts as NaN, and reading it must be checked.
        code.localsReadUnset |= bit (slot);
        const auto result = depthValue (depth);

        if (! emitMain (Code::copyChecked, result, source))
            return false;

        stack[depth++] = result;
        lastProducer = mainCount - 1;
        return true;
    }

    bool store (int i, int slot) noexcept
    {
        auto value = stack[--depth];

        // A slot that only ever gets values at instructions every evaluation runs can stand for
        // an invariant value it was given, without being written.
        if (withInvariants && alwaysRuns[i] && (storedConditionally & bit (slot)) == 0 && isInvariant (value))
        {
            if (value.place == Place::slot)
            {
                if (! emitPrelude (Code::copy, value))
                    return false;

                value = stack[--depth];
            }

            aliased |= bit (slot);
            alias[slot] = value;
            slotsWritten |= bit (slot);
            return true;
        }

        const int producer = lastProducer;
        const Value target { Place::slot, static_cast<std::uint16_t> (slot) };

        if (slot < inputSlotCount)
            code.writesInputSlots = true;

        aliased &= ~bit (slot);
        slotsWritten |= bit (slot);

        if (! keepReadsOf (slot))
            return false;

        // The operation that computed the value writes it to the slot itself; it produces the
        // top of the stack no more.
        if (producer >= 0 && producer == mainCount - 1 && value == depthValue (depth))
        {
            mainOperation (producer).target = encode (target);
            lastProducer = -1;
            return true;
        }

        return emitMain (Code::copy, target, value);
    }

    bool emitInstruction (int i) noexcept
    {
        const auto& instruction = at (i);
        const int operand = instruction.operand;

        switch (instruction.opcode)
        {
            case OpCode::pushConstant:
                stack[depth++] = constant (instruction.immediate);
                return true;

            case OpCode::loadSlot:
                return load (i, operand);

            case OpCode::storeSlot:
                return store (i, operand);

            case OpCode::negate:
                // Negating a constant is exact, so it is done here.
                if (stack[depth - 1].place == Place::constant)
                {
                    stack[depth - 1] = constant (-code.constants[stack[depth - 1].index]);
                    return true;
                }

                return compute (i, Code::negate, 1);

            case OpCode::logicalNot:
                return compute (i, Code::logicalNot, 1);

            case OpCode::callBuiltin:
                return compute (i, computingCode (instruction.opcode, operand), builtins[static_cast<std::size_t> (operand)].arity, operand);

            case OpCode::random:
                return compute (i, computingCode (instruction.opcode, operand), operand == 0 ? 0 : 2);

            case OpCode::jump:
                return settleAll() && emitMain (Code::jump, {}, {}, {}, {}, jumpDestination (i));

            case OpCode::jumpIfFalse:
            {
                const auto condition = stack[--depth];
                return settleAll() && emitMain (Code::jumpIfZero, {}, condition, {}, {}, jumpDestination (i));
            }

            case OpCode::andJump:
            case OpCode::orJump:
            {
                // The value stays where the ways meet when it decides, so it must lie there.
                if (! settleAll())
                    return false;

                --depth;
                const auto kind = instruction.opcode == OpCode::andJump ? Code::jumpIfZero : Code::jumpIfNotZero;
                return emitMain (kind, {}, depthValue (depth), {}, {}, jumpDestination (i));
            }

            case OpCode::returnValue:
                if (depth == 0)
                    return emitMain (Code::fail, {});

                return emitMain (Code::returnValue, {}, stack[depth - 1]);

            default:
                return compute (i, computingCode (instruction.opcode, operand), 2);
        }
    }

    bool emitOperations() noexcept
    {
        for (int i = 0; i <= length; ++i)
        {
            if (depthAt[i] < 0)
                continue;

            if (jumpedTo[i])
            {
                if (fallsInto[i] && ! settleAll())
                    return false;

                depth = depthAt[i];

                for (int p = 0; p < depth; ++p)
                    stack[p] = depthValue (p);

                lastProducer = -1;
            }

            mainAt[i] = static_cast<std::int16_t> (mainCount);

            // Running past the end, or jumping to it, ends without a result.
            if (i == length)
                return emitMain (Code::fail, {});

            if (! emitInstruction (i))
                return false;
        }

        return true;
    }

    //==============================================================================
    // The prelude, its end, then run's operations moved up behind it, with every place turned
    // into its frame position and every jump into its operation's index.
    void assemble() noexcept
    {
        const int preludeFrame = slotCount + code.constantCount;
        const int mainStart = preludeCount + 1;

        const auto position = [&] (std::uint16_t encoded) -> std::uint16_t
        {
            const auto value = decode (encoded);

            switch (value.place)
            {
                case Place::slot:       return value.index;
                case Place::constant:   return static_cast<std::uint16_t> (slotCount + value.index);
                case Place::invariant:
                case Place::prelude:    return static_cast<std::uint16_t> (preludeFrame + value.index);
                case Place::depth:      return static_cast<std::uint16_t> (preludeFrame + invariantCount + value.index);
            }

            return 0;
        };

        const auto place = [&] (FormulaOperation& o)
        {
            o.target = position (o.target);
            o.a = position (o.a);
            o.b = position (o.b);
            o.c = position (o.c);
        };

        for (int k = 0; k < preludeCount; ++k)
            place (code.operations[static_cast<std::size_t> (k)]);

        FormulaOperation finish;
        finish.code = static_cast<std::uint8_t> (Code::endPrelude);
        code.operations[static_cast<std::size_t> (preludeCount)] = finish;

        for (int k = 0; k < mainCount; ++k)
        {
            auto o = mainOperation (k);
            place (o);
            const auto kind = static_cast<Code> (o.code);

            if (kind == Code::jump || kind == Code::jumpIfZero || kind == Code::jumpIfNotZero)
                o.extra = static_cast<std::uint16_t> (mainStart + mainAt[o.extra]);

            code.operations[static_cast<std::size_t> (mainStart + k)] = o;   // never above where it was
        }

        for (int j = 0; j < invariantCount; ++j)
        {
            auto& source = code.invariantPositions[static_cast<std::size_t> (j)];
            source = position (encode ({ Place::prelude, source }));
        }

        code.mainBegin = static_cast<std::int16_t> (mainStart);
        code.invariants = static_cast<std::int16_t> (invariantCount);
    }

    // Run's operations are written behind the room of the longest prelude and its end.
    static constexpr int mainOrigin = maxLength + 1;
    static constexpr int maxMain = FormulaCode::maxOperations - mainOrigin;
    static_assert (maxMain >= 2 * maxLength + 1, "room for an operation and a copy per instruction, and the end");

    FormulaCode& code;
    const CompiledScript& script;
    const int begin;
    const int end;
    const bool withInvariants;
    int length = 0;

    // Per instruction, and for the end of the range at index length.
    // Only the entries up to length are used; each walk sets them before it reads them.
    std::int16_t depthAt[maxLength + 1];
    std::uint32_t setAt[maxLength + 1];
    bool jumpedTo[maxLength + 1];
    bool fallsInto[maxLength + 1];
    bool alwaysRuns[maxLength];
    std::int16_t mainAt[maxLength + 1];
    int maxDepth = 0;
    std::uint32_t storedConditionally = 0;

    // The stack of places, and what the slots stand for.
    Value stack[maxLength + 1];
    int depth = 0;
    Value alias[slotCount];
    std::uint32_t aliased = 0;
    std::uint32_t slotsWritten = 0;

    int mainCount = 0;
    int lastProducer = -1;
    int preludeCount = 0;
    int preludeResults = 0;
    std::int16_t invariantOf[maxLength];
    int invariantCount = 0;
};

bool FormulaCode::build (const CompiledScript& script, FunctionRange range, bool withLayerInvariants) noexcept
{
    // Only what the builder counts on starts afresh; it overwrites the arrays as far as it uses them.
    ready = false;
    localsReadUnset = 0;
    writesInputSlots = false;
    mainBegin = 0;
    constantCount = 0;
    invariants = 0;
    preludeReadsLayerCount = false;
    hasOwnSeed = script.hasSeed;
    ownSeed = script.seed;

    FormulaCodeBuilder builder (*this, script, range, withLayerInvariants);
    ready = builder.build();

    if (! ready && withLayerInvariants && builder.tooManyInvariants)
        return build (script, range, false);

    return ready;
}

} // namespace partiva
