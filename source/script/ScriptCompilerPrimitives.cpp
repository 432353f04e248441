/*
 * Text helpers and the compiler's shared primitives: trimming blanks, matching a keyword at the
 * start of a line, checking new names, appending instructions under size limits, raising errors
 * tagged with the current line, and looking up named slots. The slot table is reset to the input
 * slots before each function or constant, and findSlot searches only the first slotCount entries,
 * so a name bound in one function is never seen by the next.
 */
#include "ScriptCompiler.h"
#include "ScriptKeywords.h"
#include "common/IdentifierCharacters.h"

#include <algorithm>

namespace partiva
{

namespace
{
    // Besides the keywords: names the language gives a meaning of its own.
    constexpr std::array<std::string_view, 5> reservedNames { "time", "math", "True", "False", "seed" };

    bool isAsciiLetter (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
}

std::string_view trimScriptText (std::string_view text) noexcept
{
    std::size_t begin = 0;
    std::size_t end = text.size();

    // An all-blank text leaves begin equal to end, so an empty view is returned.
    while (begin < end && isScriptBlank (text[begin]))
        ++begin;

    while (end > begin && isScriptBlank (text[end - 1]))
        --end;

    return text.substr (begin, end - begin);
}

bool beginsWithKeyword (std::string_view text, std::string_view keyword) noexcept
{
    // substr clamps at the end, so a text shorter than the keyword simply differs; then the
    // keyword must end the text or be followed by a non-identifier character: 'if x' and 'if('
    // match, 'iffy' does not.
    if (text.substr (0, keyword.size()) != keyword)
        return false;

    return text.size() == keyword.size() || ! isIdentifierCharacter (text[keyword.size()]);
}

bool isValidScriptIdentifier (std::string_view name) noexcept
{
    // Only an ASCII letter or underscore may start a name; later characters follow
    // isIdentifierCharacter.
    if (name.empty() || ! (isAsciiLetter (name.front()) || name.front() == '_'))
        return false;

    if (! std::all_of (name.begin(), name.end(), isIdentifierCharacter))
        return false;

    // Input names, keywords and reservedNames are all refused.
    return findInputSlot (name) < 0 && ! isScriptKeyword (name)
        && std::find (reservedNames.begin(), reservedNames.end(), name) == reservedNames.end();
}

std::int32_t ScriptCompiler::emit (OpCode opcode, std::int32_t operand, double immediate)
{
    // Both the whole program and the current function, counted from functionStart, are capped;
    // fail throws, so nothing is written past either limit.
    if (codeSize == maxInstructions || codeSize - functionStart == maxFunctionInstructions)
        fail ("Formula is too large");

    output.instructions[(std::size_t) codeSize] = Instruction { opcode, operand, immediate };
    // The index of the new instruction is returned so callers can patch its operand later, as
    // jumps do.
    return codeSize++;
}

void ScriptCompiler::fail (std::string_view message) const
{
    std::string text = "Line " + std::to_string (lineNumber) + ": ";
    text.append (message);
    throw ScriptCompileError (text);
}

void ScriptCompiler::resetSlots() noexcept
{
    slotNames.fill ({});
    // Input slots stay reserved below inputSlotCount, but with their names cleared they are
    // unbound until a definition lists them.
    slotCount = inputSlotCount;
}

std::int32_t ScriptCompiler::findSlot (std::string_view name) const noexcept
{
    if (name.empty())
        return -1;

    for (std::int32_t slot = 0; slot < slotCount; ++slot)
        if (slotNames[(std::size_t) slot] == name)
            return slot;

    return -1;
}

} // namespace partiva
