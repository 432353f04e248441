/*
 * Compiles expression text into stack bytecode by precedence climbing. nextToken splits rest into
 * numbers, dotted names, two-character operators or single characters. parseBinary reads an
 * operand through parseUnary and folds in binary operators of sufficient precedence. parseUnary
 * resolves constants, signs, not, parentheses, locals, globals, named constants and calls, while
 * parseCall matches rand or a builtin by name and argument count. token and rest are shared state:
 * every parse step expects token to hold the next unread token.
 */
#include "ScriptCompiler.h"
#include "common/IdentifierCharacters.h"

#include "Builtins.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace partiva
{

// parseBinary treats precedence 4 as a comparison, which may not chain, and makes **
// right-associative; and/or compile to short-circuit jumps.
const std::array<BinaryOperator, 15> binaryOperators { {
    { "or",  1, OpCode::orJump },
    { "and", 2, OpCode::andJump },
    { "<",   4, OpCode::less },
    { "<=",  4, OpCode::lessEqual },
    { ">",   4, OpCode::greater },
    { ">=",  4, OpCode::greaterEqual },
    { "==",  4, OpCode::equal },
    { "!=",  4, OpCode::notEqual },
    { "+",   5, OpCode::add },
    { "-",   5, OpCode::subtract },
    { "*",   6, OpCode::multiply },
    { "/",   6, OpCode::divide },
    { "//",  6, OpCode::floorDivide },
    { "%",   6, OpCode::modulo },
    { "**",  8, OpCode::power },
} };

namespace
{
    // Each nested parseBinary adds one level, so text nested 32 deep fails instead of recursing
    // further.
    constexpr int maxExpressionDepth = 32;
    constexpr int comparisonPrecedence = 4;
    // Sits between and and the comparisons, so not a < b negates the whole comparison.
    constexpr int notPrecedence = 3;
    // Sits between * and **, so -2 ** 2 parses as -(2 ** 2) = -4.
    constexpr int signPrecedence = 7;
    constexpr int maxCallArguments = 3;

    struct NamedConstant
    {
        std::string_view name;
        double value;
    };

    constexpr std::array<NamedConstant, 8> namedConstants { {
        { "pi",       3.141592653589793 },
        { "math.pi",  3.141592653589793 },
        { "tau",      6.283185307179586 },
        { "math.tau", 6.283185307179586 },
        { "e",        2.718281828459045 },
        { "math.e",   2.718281828459045 },
        { "True",     1.0 },
        { "False",    0.0 },
    } };

    constexpr std::array<std::string_view, 6> twoCharacterOperators { "**", "//", "==", "!=", "<=", ">=" };

    bool isDigit (char c) noexcept             { return c >= '0' && c <= '9'; }
    bool isIdentifierStart (char c) noexcept   { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

    // The length of the number at the start of text: digits, an optional fraction, an optional exponent.
    std::size_t scanNumber (std::string_view text) noexcept
    {
        // An exponent marker is taken even without digits after it; readNumber then judges the
        // whole text, e.g. 1.5e-3x gives length 6.
        std::size_t length = 0;
        const auto takeDigits = [&] { while (length < text.size() && isDigit (text[length])) ++length; };

        takeDigits();

        if (length < text.size() && text[length] == '.')
        {
            ++length;
            takeDigits();
        }

        if (length < text.size() && (text[length] == 'e' || text[length] == 'E'))
        {
            ++length;

            if (length < text.size() && (text[length] == '+' || text[length] == '-'))
                ++length;

            takeDigits();
        }

        return length;
    }

    // Reads the whole text as a double the way a stream in the classic locale does.
    bool readNumber (std::string_view text, double& value)
    {
        std::istringstream stream { std::string (text) };
        // The classic locale keeps '.' as the decimal point whatever the global locale is.
        stream.imbue (std::locale::classic());

        if (! (stream >> value))
            return false;

        // Fails unless every character was consumed and the value is finite, so trailing text or
        // an overflowing literal is refused.
        return stream.peek() == std::char_traits<char>::eof() && std::isfinite (value);
    }

    // Returns null for tokens such as ')' or ',' or an empty token, which ends parseBinary's loop.
    const BinaryOperator* findBinaryOperator (std::string_view text) noexcept
    {
        for (const auto& row : binaryOperators)
            if (row.text == text)
                return &row;

        return nullptr;
    }
}

void ScriptCompiler::compileExpressionText (std::string_view text)
{
    rest = text;
    nextToken();
    parseBinary (1, 0);

    // Leftover text such as the 2 in '1 2' is refused.
    if (! token.empty())
        fail ("Unexpected token '" + std::string (token) + "'");
}

void ScriptCompiler::nextToken()
{
    rest = trimScriptText (rest);
    token = {};
    tokenIsNumber = false;

    // An empty token marks the end of the text; parse loops stop on it.
    if (rest.empty())
        return;

    const char first = rest.front();
    std::size_t length = 1;

    // A leading '.' starts a number, so .5 reads as 0.5.
    if (isDigit (first) || first == '.')
    {
        length = scanNumber (rest);

        if (! readNumber (rest.substr (0, length), numberValue))
            fail ("Invalid number");

        tokenIsNumber = true;
    }
    else if (isIdentifierStart (first))
    {
        // Dots belong to names, so math.pi is a single token.
        while (length < rest.size() && (isIdentifierCharacter (rest[length]) || rest[length] == '.'))
            ++length;
    }
    else
    {
        // At most one entry can match the first two characters; otherwise the token is one
        // character.
        for (const auto op : twoCharacterOperators)
            if (rest.substr (0, 2) == op)
                length = 2;
    }

    token = rest.substr (0, length);
    rest.remove_prefix (length);
}

void ScriptCompiler::expectToken (std::string_view text)
{
    if (token != text)
        fail ("Expected '" + std::string (text) + "'");

    nextToken();
}

// Operators whose precedence is at least minimumPrecedence fold into the left operand; the right
// operand uses a higher minimum, so 8 - 3 - 2 is (8 - 3) - 2 = 3.
void ScriptCompiler::parseBinary (int minimumPrecedence, int depth)
{
    if (depth >= maxExpressionDepth)
        fail ("Expression is nested too deeply");

    parseUnary (depth);

    bool afterComparison = false;

    for (;;)
    {
        const auto* op = findBinaryOperator (token);

        if (op == nullptr || op->precedence < minimumPrecedence)
            return;

        const bool isComparison = op->precedence == comparisonPrecedence;

        // 1 < x < 3 fails; an operator of other precedence between comparisons resets the flag.
        if (isComparison && afterComparison)
            fail ("Join comparisons with 'and'");

        afterComparison = isComparison;
        nextToken();

        if (op->opcode == OpCode::andJump || op->opcode == OpCode::orJump)
        {
            // Short circuit: the jump keeps the deciding value and skips the right operand.
            const auto jump = emit (op->opcode);
            parseBinary (op->precedence + 1, depth + 1);
            // codeSize is now the index after the right operand, so the jump skips it, keeping the
            // deciding value (the 0 in 0 and x) as the result.
            output.instructions[(std::size_t) jump].operand = codeSize;
        }
        else
        {
            const bool rightAssociative = op->opcode == OpCode::power;
            // ** parses its right side at its own precedence, so 2 ** 3 ** 2 is 2 ** 9 = 512.
            parseBinary (rightAssociative ? op->precedence : op->precedence + 1, depth + 1);
            emit (op->opcode);
        }
    }
}

void ScriptCompiler::parseUnary (int depth)
{
    if (tokenIsNumber)
    {
        emit (OpCode::pushConstant, 0, numberValue);
        nextToken();
        return;
    }

    const auto name = token;
    // The name is consumed first, so token now shows whether a '(' follows and makes it a call.
    nextToken();

    if (name == "+" || name == "-" || name == "not")
    {
        parseBinary (name == "not" ? notPrecedence : signPrecedence, depth + 1);

        // A unary + emits nothing.
        if (name == "-")
            emit (OpCode::negate);
        else if (name == "not")
            emit (OpCode::logicalNot);

        return;
    }

    if (name == "(")
    {
        parseBinary (1, depth + 1);
        expectToken (")");
        return;
    }

    // An empty name means the text ended where a value was expected; operators and stray
    // characters fail here too.
    if (name.empty() || ! isIdentifierStart (name.front()))
        fail ("Expected a value");

    if (token == "(")
    {
        parseCall (name, depth);
        return;
    }

    // Locals are searched before globals, and globals before named constants, so a local named e
    // hides the constant.
    if (const auto slot = findSlot (name); slot >= 0)
    {
        emit (OpCode::loadSlot, slot);
        return;
    }

    for (const auto& global : globals)
    {
        if (global.name == name)
        {
            emit (OpCode::pushConstant, 0, global.value);
            return;
        }
    }

    for (const auto& constant : namedConstants)
    {
        if (constant.name == name)
        {
            emit (OpCode::pushConstant, 0, constant.value);
            return;
        }
    }

    fail ("Unknown name '" + std::string (name) + "'");
}

void ScriptCompiler::parseCall (std::string_view name, int depth)
{
    expectToken ("(");

    int argumentCount = 0;

    if (token != ")")
    {
        for (;;)
        {
            parseBinary (1, depth + 1);
            ++argumentCount;

            if (token != ",")
                break;

            nextToken();

            // A comma after the third argument fails before a fourth is parsed.
            if (argumentCount == maxCallArguments)
                fail ("Functions take up to three arguments");
        }
    }

    expectToken (")");

    // rand with 0 or 2 arguments becomes a random instruction with the count as operand; other
    // counts fall through to the builtin search.
    if (name == "rand" && (argumentCount == 0 || argumentCount == 2))
    {
        if (randForbidden)
            fail ("Use rand() in a parameter function or the layers assignment");

        emit (OpCode::random, argumentCount);
        return;
    }

    // math.name and name find the same builtin.
    if (name.substr (0, 5) == "math.")
        name.remove_prefix (5);

    for (std::size_t row = 0; row < builtins.size(); ++row)
    {
        if (name == builtins[row].name && builtins[row].arity == argumentCount)
        {
            // The row index is the operand the interpreter uses to look up builtins.
            emit (OpCode::callBuiltin, static_cast<std::int32_t> (row));
            return;
        }
    }

    fail ("Unknown function or wrong number of arguments for '" + std::string (name) + "'");
}

} // namespace partiva
