/*
 * Unit tests for the compiler's lowest-level helpers: trimming text, spotting a keyword at the
 * start of text, checking identifiers, the order of the input-name and binary-operator tables,
 * slot lookup around resets, and the instruction limits and line-numbered errors raised by emit
 * and fail. The slot and emit tests do not compile any text. They set ScriptCompiler's public
 * fields (slotNames, slotCount, functionStart, codeSize, lineNumber) directly, so each limit can
 * be reached without writing a large script.
 */
#include "CompilerTestSupport.h"

#include "script/ScriptCompiler.h"

namespace partiva::test
{
namespace
{

TEST (CompilerPrimitives, TrimRemovesSpacesTabsAndCarriageReturns)
{
    EXPECT_EQ (trimScriptText (" \tx\r"), "x");
    EXPECT_EQ (trimScriptText ("a b"), "a b");
    // Only spaces, tabs and carriage returns are trimmed, so a line feed stops trimming: the
    // leading carriage return goes, but the line feed and the space after it stay.
    EXPECT_EQ (trimScriptText ("\r\n x"), "\n x");
    EXPECT_TRUE (trimScriptText (" \t\r ").empty());
    EXPECT_TRUE (trimScriptText ("").empty());

    // The result is a view into the same text.
    const std::string_view text = "  abc  ";
    EXPECT_EQ (trimScriptText (text).data(), text.data() + 2);
}

TEST (CompilerPrimitives, KeywordNeedsANonIdentifierCharacterAfterIt)
{
    struct Case { std::string_view text; std::string_view keyword; bool begins; };

    // A keyword matches only when the text ends right after it or the next character cannot
    // continue an identifier. A letter, digit or underscore after it means no match, and the
    // comparison is case sensitive, as 'Seed(3)' shows.
    for (const auto& c : std::vector<Case> {
             { "seed(3)", "seed", true },
             { "seed (3)", "seed", true },
             { "seed=3", "seed", true },
             { "seed", "seed", true },
             { "seed.x", "seed", true },
             { "seeds = 2", "seed", false },
             { "seed_x = 1", "seed", false },
             { "seed9", "seed", false },
             { "see", "seed", false },
             { "Seed(3)", "seed", false },
             { "def pitch", "def", true },
             { "define", "def", false },
             { "if(x):", "if", true },
             { "iffy", "if", false },
             { "return(1)", "return", true },
             { "returned", "return", false },
         })
        EXPECT_EQ (beginsWithKeyword (c.text, c.keyword), c.begins) << c.text;
}

TEST (CompilerPrimitives, IdentifiersForGlobalsAndLocals)
{
    // Builtin names such as rand, pi, sin and e are accepted, and so is 'Time', because reserved
    // words are matched case sensitively. 'ifx' and 'layers2' only begin with reserved words.
    for (const auto* name : { "_a1", "rand", "pi", "sin", "e", "x", "Time", "_", "layers2", "ifx" })
        EXPECT_TRUE (isValidScriptIdentifier (name)) << name;

    // Rejected: empty text, a leading digit, punctuation or spaces, every input name, True and
    // False, math, seed, every keyword, and a name made of bytes outside ASCII.
    for (const auto* name : { "", "1a", "a.b", "a-b", "a b", "time", "ltime", "index", "gtime", "pitch", "layers",
                              "True", "False", "math", "seed", "if", "else", "elif", "return", "def", "and", "or", "not",
                              "\xc3\xa9t\xc3\xa9" })
        EXPECT_FALSE (isValidScriptIdentifier (name)) << name;
}

TEST (CompilerPrimitives, TablesInTheirOrder)
{
    EXPECT_EQ (inputNames, (std::array<std::string_view, 5> { "ltime", "index", "gtime", "pitch", "layers" }));

    ASSERT_EQ (binaryOperators.size(), 15u);
    EXPECT_EQ (binaryOperators.front().text, "or");
    EXPECT_EQ (binaryOperators.back().text, "**");

    for (const auto& row : binaryOperators)
    {
        const int code = static_cast<int> (row.opcode);
        // Comparisons are the opcodes from less to notEqual, and exactly they have precedence 4.
        // Every other row must be an arithmetic opcode (values 5 to 11, add through power in the
        // listing's name table) or one of the and/or short-circuit jumps.
        const bool comparison = row.opcode >= OpCode::less && row.opcode <= OpCode::notEqual;
        EXPECT_EQ (row.precedence == 4, comparison) << row.text;
        EXPECT_TRUE (comparison || (code >= 5 && code <= 11) || row.opcode == OpCode::andJump || row.opcode == OpCode::orJump)
            << row.text;
    }
}

TEST (CompilerPrimitives, SlotsAreUnnamedAfterAReset)
{
    CompiledScript script;
    ScriptCompiler compiler (script);

    // Before the first resetSlots nothing is named, so even an input name is not found.
    EXPECT_EQ (compiler.findSlot ("ltime"), -1);

    compiler.resetSlots();
    // A reset reserves the five input slots but leaves their names empty, so findSlot returns -1
    // for every input name and for the empty name.
    EXPECT_EQ (compiler.slotCount, 5);

    for (const auto name : inputNames)
        EXPECT_EQ (compiler.findSlot (name), -1) << name;

    EXPECT_EQ (compiler.findSlot (""), -1);

    compiler.slotNames[1] = "index";
    compiler.slotNames[5] = "x";
    compiler.slotCount = 6;
    compiler.slotNames[6] = "ghost"; // beyond slotCount: not in use
    EXPECT_EQ (compiler.findSlot ("index"), 1);
    EXPECT_EQ (compiler.findSlot ("x"), 5);
    // findSlot searches only the first slotCount entries, so a name stored at or beyond slotCount
    // is never found.
    EXPECT_EQ (compiler.findSlot ("ghost"), -1);

    // A second reset forgets names set above slot 4 as well as those in the input slots.
    compiler.resetSlots();
    EXPECT_EQ (compiler.findSlot ("x"), -1);
    EXPECT_EQ (compiler.findSlot ("index"), -1);
}

TEST (CompilerPrimitives, EmitEnforcesBothInstructionLimits)
{
    CompiledScript script;
    ScriptCompiler compiler (script);
    compiler.lineNumber = 12;

    // A function starting at 10 with 10 instructions already emitted reaches the per-function
    // limit of 144 at index 153.
    compiler.functionStart = 10;
    compiler.codeSize = 10;

    // emit returns the index it wrote to, which is codeSize before the call: 10, 11, and so on up
    // to 153.
    for (int i = 0; i < 144; ++i)
        EXPECT_EQ (compiler.emit (OpCode::pushConstant, 0, i), 10 + i);

    // The third argument lands in the immediate field; the last push carried i = 143.
    EXPECT_EQ (script.instructions[153].immediate, 143.0);

    try
    {
        compiler.emit (OpCode::add);
        FAIL() << "the 145th instruction of a function was accepted";
    }
    catch (const ScriptCompileError& error)
    {
        EXPECT_STREQ (error.what(), "Line 12: Formula is too large");
    }

    // The refused emit does not advance codeSize, which stays one past the last accepted
    // instruction.
    EXPECT_EQ (compiler.codeSize, 154);

    // This function holds only 35 instructions, well under 144, so the second throw comes from the
    // script-wide limit. That limit accepts index 1535 but not 1536.
    compiler.functionStart = 1500;
    compiler.codeSize = 1535;
    EXPECT_EQ (compiler.emit (OpCode::jump, 7), 1535);
    EXPECT_EQ (script.instructions[1535].opcode, OpCode::jump);
    EXPECT_EQ (script.instructions[1535].operand, 7);
    EXPECT_THROW (compiler.emit (OpCode::returnValue), ScriptCompileError);
}

TEST (CompilerPrimitives, FailNamesTheCurrentLine)
{
    CompiledScript script;
    ScriptCompiler compiler (script);

    EXPECT_THROW ({
        try { compiler.fail ("Something"); }
        catch (const ScriptCompileError& error) { EXPECT_STREQ (error.what(), "Line 1: Something"); throw; }
    }, ScriptCompileError);

    compiler.lineNumber = 10203;
    try { compiler.fail ("Other"); }
    catch (const ScriptCompileError& error) { EXPECT_STREQ (error.what(), "Line 10203: Other"); }
}

} // namespace
} // namespace partiva::test
