// GCC 12 reports a false "maybe uninitialized" inside <regex> when building with sanitizers.
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC diagnostic pop
#endif

#include "ScriptCompiler.h"


namespace partiva
{

namespace
{
    constexpr int maxBlockDepth = 32;

    // libstdc++ matches recursively, one stack frame per character, unless it is asked for
    // its polynomial matcher: a long def line would otherwise overflow the stack.
   #if defined (__GLIBCXX__)
    constexpr auto patternFlags = std::regex::ECMAScript | std::regex_constants::__polynomial;
   #else
    constexpr auto patternFlags = std::regex::ECMAScript;
   #endif

    const std::regex& defLinePattern()
    {
        // A name of lower-case letters, digits and underscores not starting with a digit, then an
        // argument list with no parentheses and a final colon; spaces may follow def and sit
        // before the list or the colon, so 'def morph (time) :' matches. The pattern is built
        // once, on the first call.
        static const std::regex pattern (R"(def +([a-z_][a-z_0-9]*) *\(([^()]*)\) *:)", patternFlags);
        return pattern;
    }

    bool matchDefLine (std::string_view text, std::string_view& name, std::string_view& arguments)
    {
        std::cmatch match;

        try
        {
            if (! std::regex_match (text.data(), text.data() + text.size(), match, defLinePattern()))
                return false;
        }
        catch (const std::regex_error&)
        {
            // Some libraries give up on very long lines with an error instead of a result.
            return false;
        }

        // std::cmatch holds pointers into the matched range, so both views point into text.
        name = std::string_view (match[1].first, (std::size_t) match[1].length());
        arguments = std::string_view (match[2].first, (std::size_t) match[2].length());
        return true;
    }

    int findParameterIndex (std::string_view name, std::string_view arguments)
    {
        // morph with exactly (time) selects the morph kind; any other argument list selects
        // layerMorph.
        if (name == "morph")
            return trimScriptText (arguments) == "time" ? ParameterIndex::morph : ParameterIndex::layerMorph;

        for (int index = 0; index < parameterKindCount; ++index)
            if (name == parameterInfos[(std::size_t) index].id)
                return index;

        return -1;
    }
}

void ScriptCompiler::compileFunctionDefinition()
{
    const auto& line = lines[nextLine++];
    lineNumber = line.lineNumber;

    std::string_view name, argumentText;

    if (line.indent != 0 || ! matchDefLine (line.text, name, argumentText))
        fail ("Expected 'def parameter(arguments):'");

    const auto parameterIndex = findParameterIndex (name, argumentText);

    if (parameterIndex < 0)
        fail ("Unknown parameter '" + std::string (name) + "'");

    const auto& existing = output.functions[(std::size_t) parameterIndex];

    if (existing.begin != existing.end)
        fail ("Duplicate definition of '" + std::string (name) + "'");

    functionStart = codeSize;
    resetSlots();

    // Every function but layers sees the layers input without listing it, which is why listing
    // layers is refused below.
    if (parameterIndex != ParameterIndex::layers)
        slotNames[layersSlot] = inputNames[layersSlot];

    auto remaining = trimScriptText (argumentText);

    while (! remaining.empty())
    {
        const auto comma = remaining.find (',');
        const auto argument = trimScriptText (remaining.substr (0, comma));
        // 'time' names the ltime input, but the slot keeps the text 'time', which the legacy check
        // reads.
        const auto inputName = argument == "time" ? inputNames[ltimeSlot] : argument;
        const auto slot = findInputSlot (inputName);

        // Refused: a name that is no input, layers itself, index for kinds ordered before ratio,
        // and anything but time for the layers function.
        if (slot < 0 || argument == "layers"
            || (argument == "index" && parameterIndex < ParameterIndex::ratio)
            || (parameterIndex == ParameterIndex::layers && argument != "time"))
            fail ("Invalid argument '" + std::string (argument) + "' for " + std::string (name));

        // Two names for one input collide here: '(time, ltime)' fails on ltime, since both map to
        // the same slot.
        if (! slotNames[(std::size_t) slot].empty())
            fail ("Duplicate argument '" + std::string (argument) + "'");

        slotNames[(std::size_t) slot] = argument;

        if (comma == std::string_view::npos)
            break;

        remaining = trimScriptText (remaining.substr (comma + 1));

        // A trailing comma, as in '(time,)', leaves nothing after it.
        if (remaining.empty())
            fail ("Expected an argument after ','");
    }

    // The legacy form lists exactly (time), or (time, index) for the per-layer kinds.
    const bool perLayer = parameterIndex >= ParameterIndex::ratio;
    // 'def ratio(time, index):' is legacy; adding pitch or gtime to it is not.
    legacyFunction = slotNames[ltimeSlot] == "time"
                     && slotNames[gtimeSlot].empty() && slotNames[pitchSlot].empty()
                     && (perLayer ? slotNames[indexSlot] == "index" : slotNames[indexSlot].empty());

    if (parameterIndex == ParameterIndex::ratio && ! legacyFunction)
        fail ("Use pitch in semitones. A frequency multiplier r is 12 * log2(r) semitones");

    // The body starts deeper than the def at indent 0.
    if (! compileIndentedBlock (0, 0))
        fail ("The function needs a return value on every path");

    // The range covers only this function's code, from functionStart to the current end.
    output.functions[(std::size_t) parameterIndex] = { functionStart, codeSize };
}

bool ScriptCompiler::compileIndentedBlock (std::int32_t parentIndent, int depth)
{
    // Each if adds one level, so nesting deeper than maxBlockDepth fails before recursion grows
    // further.
    if (depth >= maxBlockDepth)
        fail ("Too many nested statements");

    // The first line's deeper indent becomes the block's indent, which all its lines must then
    // match.
    if (hasLineAt (nextLine) && lines[nextLine].indent > parentIndent)
        return compileBlock (lines[nextLine].indent, depth);

    // fail throws, so control never leaves this function without a result.
    fail ("Expected an indented block");
}

bool ScriptCompiler::compileBlock (std::int32_t blockIndent, int depth)
{
    bool returns = false;

    // The first shallower line ends the block and is left for the enclosing one.
    while (hasLineAt (nextLine) && lines[nextLine].indent >= blockIndent)
    {
        const auto& line = lines[nextLine++];
        lineNumber = line.lineNumber;

        // A line deeper than the block but not inside an if body lands here.
        if (line.indent != blockIndent)
            fail ("Unexpected indentation");

        if (beginsWithKeyword (line.text, "if"))
        {
            // An if counts as returning only when it has an else and every branch returns.
            if (compileIfStatement (line, depth))
                returns = true;
        }
        else if (beginsWithKeyword (line.text, "return"))
        {
            // substr (6) skips 'return'; beginsWithKeyword already ensured no identifier character
            // follows it.
            compileExpressionText (line.text.substr (6));
            emit (OpCode::returnValue);
            // Statements after a return are still compiled.
            returns = true;
        }
        else
        {
            compileAssignment (line);
        }
    }

    return returns;
}

bool ScriptCompiler::compileIfStatement (const SourceLine& line, int depth)
{
    // The text after the keyword, which must end with the colon; returns the condition.
    const auto conditionOf = [this] (std::string_view afterKeyword)
    {
        if (afterKeyword.empty() || afterKeyword.back() != ':')
            fail ("Expected ':' after the condition");

        return afterKeyword.substr (0, afterKeyword.size() - 1);
    };

    // substr (2) skips 'if'; the condition is left on the stack for jumpIfFalse.
    compileExpressionText (conditionOf (line.text.substr (2)));
    // The target is unknown yet; it is patched when the next branch or the end of the statement is
    // reached.
    auto pendingFalseJump = emit (OpCode::jumpIfFalse);
    bool everyBranchReturns = compileIndentedBlock (line.indent, depth + 1);
    bool hasElse = false;
    std::vector<std::int32_t> endJumps;

    while (hasLineAt (nextLine) && lines[nextLine].indent == line.indent)
    {
        const auto& branchLine = lines[nextLine];
        // Only the exact text 'else:' is an else; 'else :' ends the if and then fails in the
        // enclosing block as an assignment.
        const bool isElse = branchLine.text == "else:";

        if (! isElse && ! beginsWithKeyword (branchLine.text, "elif"))
            break;

        // Emitted before the branch line is taken: a failure here names the previous branch's last line.
        endJumps.push_back (emit (OpCode::jump));
        // The previous condition's false jump now lands on this branch's condition or else body.
        output.instructions[(std::size_t) pendingFalseJump].operand = codeSize;

        ++nextLine;
        lineNumber = branchLine.lineNumber;

        if (isElse)
        {
            const bool branchReturns = compileIndentedBlock (line.indent, depth + 1);
            everyBranchReturns = everyBranchReturns && branchReturns;
            hasElse = true;
            // Nothing may follow an else in the same statement.
            break;
        }

        compileExpressionText (conditionOf (branchLine.text.substr (4)));
        pendingFalseJump = emit (OpCode::jumpIfFalse);
        const bool branchReturns = compileIndentedBlock (line.indent, depth + 1);
        everyBranchReturns = everyBranchReturns && branchReturns;
    }

    if (! hasElse)
        output.instructions[(std::size_t) pendingFalseJump].operand = codeSize;

    for (const auto jump : endJumps)
        output.instructions[(std::size_t) jump].operand = codeSize;

    // Without an else some path falls through, so the statement cannot guarantee a return.
    return hasElse && everyBranchReturns;
}

void ScriptCompiler::compileAssignment (const SourceLine& line)
{
    const auto equals = line.text.find ('=');

    if (equals == std::string_view::npos)
        fail ("Expected an assignment, if statement, or return");

    const auto name = trimScriptText (line.text.substr (0, equals));

    // A function that does not list pitch may use the name for a local variable.
    const bool localPitch = name == "pitch" && slotNames[pitchSlot].empty();
    // Legacy functions may reuse these names as locals.
    const bool legacyName = legacyFunction
                            && (name == "ltime" || name == "gtime" || name == "layers" || name == "seed" || name == "def");

    if (! isValidScriptIdentifier (name) && ! localPitch && ! legacyName)
        fail ("Invalid variable name");

    // The right-hand side comes first, so a new variable cannot read itself.
    compileExpressionText (line.text.substr (equals + 1));

    // An existing slot, including a listed input, is overwritten by the store.
    auto slot = findSlot (name);

    if (slot < 0)
    {
        // partiva::slotCount is the namespace-wide capacity, not the member of the same name.
        if (slotCount == partiva::slotCount)
            fail ("Too many variables in this function");

        slot = slotCount++;
        slotNames[(std::size_t) slot] = name;
    }

    emit (OpCode::storeSlot, slot);
}

} // namespace partiva
