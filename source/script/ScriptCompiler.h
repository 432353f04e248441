#pragma once

#include "common/CompiledScript.h"
#include "common/ScriptInputSlots.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace partiva
{

// One kept line of the script: comment cut, blanks trimmed, never empty.
struct SourceLine
{
    std::string_view text;
    std::int32_t indent = 0;      // characters before text on the physical line
    std::int32_t lineNumber = 0;  // 1-based physical line number
    bool done = false;            // compiled as a global constant in the first pass
};

// A global constant; every later use of its name compiles to its value.
struct GlobalVariable
{
    std::string_view name;
    double value = 0.0;
};

struct BinaryOperator
{
    std::string_view text;
    std::int32_t precedence;  // higher binds more tightly
    OpCode opcode;
};

extern const std::array<BinaryOperator, 15> binaryOperators;

// The error that ends a compilation; what() is "Line N: message".
class ScriptCompileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Space, tab and carriage return.
constexpr bool isScriptBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimScriptText (std::string_view text) noexcept;

// True when text starts with the keyword and no identifier character follows it.
bool beginsWithKeyword (std::string_view text, std::string_view keyword) noexcept;

// Whether a name may name a global constant or a local variable.
bool isValidScriptIdentifier (std::string_view name) noexcept;

// The state of one compilation. Every view points into the script text, which outlives it.
struct ScriptCompiler
{
    explicit ScriptCompiler (CompiledScript& scriptToFill) noexcept : output (scriptToFill) {}

    CompiledScript& output;
    std::vector<SourceLine> lines;
    std::vector<GlobalVariable> globals;
    std::uint64_t nextLine = 0;
    std::int32_t lineNumber = 1;
    std::int32_t codeSize = 0;
    std::int32_t functionStart = 0;
    std::array<std::string_view, partiva::slotCount> slotNames {};
    std::int32_t slotCount = 0;
    std::string_view token;
    std::string_view rest;
    double numberValue = 0.0;
    bool tokenIsNumber = false;
    bool randForbidden = false;
    bool legacyFunction = false;

    // Program structure
    void compileProgram (std::string_view text);
    void parseSeedStatement();
    void compileTopLevelAssignment (const SourceLine& line, bool layersPass);

    // Parameter functions and statements
    void compileFunctionDefinition();
    bool compileIndentedBlock (std::int32_t parentIndent, int depth);
    bool compileBlock (std::int32_t blockIndent, int depth);
    bool compileIfStatement (const SourceLine& line, int depth);
    void compileAssignment (const SourceLine& line);

    // Expressions and tokens
    void compileExpressionText (std::string_view text);
    void nextToken();
    void expectToken (std::string_view text);
    void parseBinary (int minimumPrecedence, int depth);
    void parseUnary (int depth);
    void parseCall (std::string_view name, int depth);

    // Primitives
    std::int32_t emit (OpCode opcode, std::int32_t operand = 0, double immediate = 0.0);
    [[noreturn]] void fail (std::string_view message) const;
    void resetSlots() noexcept;
    std::int32_t findSlot (std::string_view name) const noexcept;

    bool hasLineAt (std::uint64_t index) const noexcept { return index < lines.size(); }
};

} // namespace partiva
