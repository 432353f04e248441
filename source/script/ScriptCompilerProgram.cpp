/*
 * Compiles a whole script into output: the text is split into trimmed, comment-free lines, an
 * optional seed statement is read from the first one, and two passes run over the rest. The first
 * pass evaluates each unindented line that is neither a def nor the layers assignment as a global
 * constant, by compiling it, running it once and keeping only its value. The second pass compiles
 * the layers assignment and each def in text order, skipping lines the first pass marked done.
 * nextLine is the cursor that parseSeedStatement, compileFunctionDefinition and the block
 * compilers all advance.
 */
#include "ScriptCompiler.h"

#include "Interpreter.h"

#include <cmath>

namespace partiva
{

namespace
{
    constexpr std::size_t maxScriptBytes = 16000;
    constexpr std::size_t maxGlobals = 64;
}

void ScriptCompiler::compileProgram (std::string_view text)
{
    if (text.size() > maxScriptBytes)
        fail ("Script exceeds 16,000 characters");

    // Cut every line first, so that a tab in any indentation is reported before anything else.
    std::int32_t number = 0;

    for (std::size_t start = 0; start < text.size();)
    {
        ++number;
        const auto newline = text.find ('\n', start);
        const auto end = newline == std::string_view::npos ? text.size() : newline;
        auto physical = text.substr (start, end - start);
        start = end + 1;

        // find gives npos when there is no '#', and substr (0, npos) keeps the whole line;
        // otherwise everything from the first '#' on is dropped.
        physical = physical.substr (0, physical.find ('#'));
        const auto trimmed = trimScriptText (physical);

        if (trimmed.empty())
            continue;

        // Both views share one buffer, so the pointer difference counts the leading blanks: '  x =
        // 1' gives an indent of 2.
        const auto indent = static_cast<std::size_t> (trimmed.data() - physical.data());

        if (physical.substr (0, indent).find ('\t') != std::string_view::npos)
        {
            lineNumber = number;
            fail ("Indent using spaces");
        }

        // The stored views refer into the caller's text, so lines is only usable while that text
        // lives.
        lines.push_back ({ trimmed, static_cast<std::int32_t> (indent), number, false });
    }

    // Only the first non-blank line can be the seed statement; a seed anywhere else reaches
    // compileTopLevelAssignment and fails there.
    if (! lines.empty() && beginsWithKeyword (lines.front().text, "seed"))
        parseSeedStatement();

    // Pass 1: global constants, so that every function may use all of them.
    for (auto index = nextLine; index < lines.size(); ++index)
    {
        auto& line = lines[index];

        // Indented lines are left for pass 2, where any line not consumed by a def fails as
        // unexpected indentation.
        if (line.indent != 0 || beginsWithKeyword (line.text, "def") || beginsWithKeyword (line.text, "layers"))
            continue;

        compileTopLevelAssignment (line, false);
        line.done = true;
    }

    // Pass 2: the layers assignment and the functions, in text order.
    while (hasLineAt (nextLine))
    {
        const auto& line = lines[nextLine];

        if (line.done)
        {
            ++nextLine;
        }
        else if (beginsWithKeyword (line.text, "def"))
        {
            compileFunctionDefinition();
        }
        else
        {
            // Any other unfinished line is treated as the layers assignment; nextLine moves first
            // because compileTopLevelAssignment does not advance it.
            ++nextLine;
            compileTopLevelAssignment (line, true);
        }
    }
}

void ScriptCompiler::parseSeedStatement()
{
    const auto& line = lines[nextLine++];
    lineNumber = line.lineNumber;

    // Skips the four letters of 'seed': 'seed(7)' leaves '(7)', the shortest accepted argument.
    const auto argument = trimScriptText (line.text.substr (4));

    if (line.indent != 0 || argument.size() < 3 || argument.front() != '(' || argument.back() != ')')
        fail ("Use seed(integer) at the top of the script");

    auto digits = trimScriptText (argument.substr (1, argument.size() - 2));

    if (! digits.empty() && digits.front() == '+')
        digits.remove_prefix (1);

    constexpr auto outOfRange = "Seed must be an integer from 0 to 4,294,967,295";

    if (digits.empty())
        fail (outOfRange);

    std::uint64_t value = 0;

    for (const char c : digits)
    {
        if (c < '0' || c > '9')
            fail (outOfRange);

        // Checking after every digit keeps value below 4294967295 * 10 + 9, far from 64-bit
        // overflow; '4294967296' fails on its last digit.
        value = value * 10 + static_cast<std::uint64_t> (c - '0');

        if (value > 4294967295u)
            fail (outOfRange);
    }

    output.seed = static_cast<std::uint32_t> (value);
    output.hasSeed = true;
}

void ScriptCompiler::compileTopLevelAssignment (const SourceLine& line, bool layersPass)
{
    lineNumber = line.lineNumber;

    if (line.indent != 0)
        fail ("Unexpected indentation");

    if (beginsWithKeyword (line.text, "seed"))
        fail ("Put seed(integer) once at the top of the script");

    const auto equals = line.text.find ('=');

    if (equals == std::string_view::npos)
        fail ("Expected a global assignment or parameter function");

    const auto name = trimScriptText (line.text.substr (0, equals));
    const auto expression = line.text.substr (equals + 1);

    // Pass 2 accepts only the name layers; pass 1 needs a valid identifier.
    if (layersPass ? name != "layers" : ! isValidScriptIdentifier (name))
        fail ("Invalid global variable name");

    // No input is bound here: constants and the layers assignment cannot read the inputs.
    resetSlots();
    // emit's per-function cap counts from here.
    functionStart = codeSize;

    if (layersPass)
    {
        auto& layersRange = output.functions[ParameterIndex::layers];

        // A non-empty range means layers was already compiled.
        if (layersRange.begin != layersRange.end)
            fail ("Duplicate definition of 'layers'");

        compileExpressionText (expression);
        emit (OpCode::returnValue);
        layersRange = { functionStart, codeSize };
        return;
    }

    randForbidden = true;
    compileExpressionText (expression);
    emit (OpCode::returnValue);

    const ScriptInputs inputs { 0.0, 0.0, 60.0f, 1 };
    // The constant runs once with fixed inputs; only the resulting number is kept.
    const auto value = runBytecode (output, { functionStart, codeSize }, inputs, 0, 0);

    // The constant's code is dropped; clear it so the place is reused from a clean state.
    for (auto index = functionStart; index < codeSize; ++index)
        output.instructions[(std::size_t) index] = Instruction {};

    randForbidden = false;
    // Rewinding codeSize lets the next constant or function reuse the same place.
    codeSize = functionStart;

    if (! std::isfinite (value))
        fail ("Global variable must evaluate to a finite number");

    if (globals.size() == maxGlobals)
        fail ("Too many global variables");

    // Duplicates are found only after the value has been computed, so a repeated name still runs
    // its expression first.
    for (const auto& global : globals)
        if (global.name == name)
            fail ("Duplicate global variable '" + std::string (name) + "'");

    globals.push_back ({ name, value });
}

} // namespace partiva
