#pragma once

#include <cstdint>

namespace partiva
{

// The operations of a FormulaCode. Each names the bytecode operation whose double arithmetic it
// performs; "checked" results are recorded for the finiteness test at the end, as the bytecode
// interpreter records every value it pushes or computes.
enum class FormulaOperationCode : std::uint8_t
{
    copy,            // target = a (a value already checked, or a constant)
    copyChecked,     // target = a, checked: a local that may be read before it is set
    negate,
    logicalNot,
    add,             // checked, as every operation down to randomRange
    subtract,
    multiply,
    divide,
    floorDivide,
    modulo,
    power,
    call1,           // target = builtins[builtin] (a, 0, 0)
    call2,
    call3,
    randomRange,     // target = a + (b - a) * r
    less,            // comparisons give 0 or 1 and need no check
    lessEqual,
    greater,
    greaterEqual,
    equal,
    notEqual,
    random,          // target = r, which is always finite
    jump,            // continue at extra
    jumpIfZero,      // continue at extra when a is 0
    jumpIfNotZero,
    returnValue,     // the result is a, unless a checked value was not finite
    fail,            // the result is NaN
    endPrelude,      // 0, or NaN when a checked value was not finite
    count
};

} // namespace partiva
