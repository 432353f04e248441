/*
 * Checks the fixed parameter table and the constants beside it: where row ids sit relative to
 * their ParameterIndex values, which layer controls appear and in what order, exact float defaults
 * and limits, the identifier character test over every byte value, and the state of a
 * default-constructed CompiledScript.
 */
#include "common/CompiledScript.h"
#include "common/IdentifierCharacters.h"
#include "common/ParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace partiva
{

TEST (ParameterTable, MorphLookupFromRowZeroFindsTheGlobalMorph)
{
    // Two rows carry the id "morph", since layerMorph does too, as a later test checks. A search
    // from the start must meet the global morph first.
    const auto row = std::find_if (parameterInfos.begin(), parameterInfos.end(),
                                   [] (const ParameterInfo& info) { return std::strcmp (info.id, "morph") == 0; });
    EXPECT_EQ (row - parameterInfos.begin(), ParameterIndex::morph);
}

TEST (ParameterTable, LayerControlOrderShowsNeitherRatioNorDetune)
{
    const auto& order = layerControlOrder;
    EXPECT_EQ (std::count (order.begin(), order.end(), ParameterIndex::ratio), 0);
    EXPECT_EQ (std::count (order.begin(), order.end(), ParameterIndex::detune), 0);
    EXPECT_EQ (order.front(), ParameterIndex::pitch);
    EXPECT_EQ (order.back(), ParameterIndex::release);
}

TEST (ParameterTable, DefaultsAreTheNearestFloats)
{
    // These compare exactly against float literals: each stored value must be the float nearest
    // its decimal.
    EXPECT_EQ (parameterInfos[ParameterIndex::output].defaultValue, 0.7f);
    EXPECT_EQ (parameterInfos[ParameterIndex::attack].defaultValue, 0.025f);
    EXPECT_EQ (parameterInfos[ParameterIndex::release].maximum, 20.0f);
    EXPECT_STREQ (parameterInfos[ParameterIndex::layerMorph].id, "morph");
}

TEST (ParameterTable, IdentifierCharactersAreAsciiLettersDigitsAndUnderscore)
{
    for (int c = 0; c < 256; ++c)
    {
        // Where char is signed, values 128 to 255 become negative, so those bytes are tested as
        // well.
        const auto ch = static_cast<char> (c);
        const bool expected = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        EXPECT_EQ (isIdentifierCharacter (ch), expected) << c;
    }
}

TEST (CompiledScriptRecord, FreshScriptDefinesNothing)
{
    const CompiledScript script;
    for (const auto& range : script.functions)
        EXPECT_EQ (range.begin, range.end);
    EXPECT_FALSE (script.hasSeed);
    // Even the entry at 1535 holds the zero default: pushConstant with immediate 0.0.
    EXPECT_EQ (script.instructions[1535].opcode, OpCode::pushConstant);
    EXPECT_EQ (script.instructions[1535].immediate, 0.0);
}

} // namespace partiva
