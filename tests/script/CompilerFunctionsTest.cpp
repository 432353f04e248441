/*
 * Exercises how the script compiler reads def lines, argument lists, blocks and local names,
 * comparing either bytecode listings or the first error message through the shared test support.
 * Each def selects one parameter function from its name and argument list. The listings show which
 * slot each name loads from: time and ltime at 0, index at 1, gtime at 2, pitch at 3, layers at 4,
 * and locals numbered from 5 in the order they are first assigned. The string "<compiled>" is the
 * expected result for a script that compiles without error.
 */
#include "CompilerTestSupport.h"

namespace partiva::test
{
namespace
{

// The def-line pattern message is shared by every case below whose def line has the keyword but
// the wrong shape, including the long-line test at the end of the file.
const std::string expectedDef = "Expected 'def parameter(arguments):'";

// A def line must meet several rules: end at its colon with the body on later lines, use a
// lowercase name and one parenthesised list, put a space rather than a tab after def, and start at
// column zero, as the line-3 case shows. Text that does not begin with "def " falls back to the
// top-level statement error. A well-formed line still fails when its name is not a parameter, and
// layermorph is not a name a def can use.
TEST (CompilerFunctions, DefLinesThatDoNotMatchThePattern)
{
    expectErrors ({
        { "def pitch(index): return 1", "Line 1: " + expectedDef },
        { "def Pitch(index):\n    return 1", "Line 1: " + expectedDef },
        { "def pitch(index)\n    return 1", "Line 1: " + expectedDef },
        { "def pitch((index)):\n    return 1", "Line 1: " + expectedDef },
        { "def pitch(index)::\n    return 1", "Line 1: " + expectedDef },
        { "def\tpitch(index):\n    return 1", "Line 1: " + expectedDef },
        { "defpitch(index):\n    return 1", "Line 1: Expected a global assignment or parameter function" },
        { "def = 1", "Line 1: " + expectedDef },
        { "def", "Line 1: " + expectedDef },
        { "x = 1\n\n   def pitch(index):\n       return 1", "Line 3: " + expectedDef },
        { "def foo():\n    return 1", "Line 1: Unknown parameter 'foo'" },
        { "def layer_count():\n    return 1", "Line 1: Unknown parameter 'layer_count'" },
        { "def layermorph(index):\n    return 1", "Line 1: Unknown parameter 'layermorph'" },
    });
}

// Each row pairs a def line with the one parameter it must define. morph selects the global morph
// only when its list is exactly time, with any spacing inside the parentheses. An empty list,
// ltime or a second argument selects layerMorph instead. Other names keep their parameter whatever
// valid arguments they list, and ratio accepts time and index in either order.
TEST (CompilerFunctions, DefNamesSelectTheirParameter)
{
    struct Case { std::string defLine; int index; };

    for (const auto& c : std::vector<Case> {
             { "def layers():", ParameterIndex::layers },
             { "def layers(time):", ParameterIndex::layers },
             { "def morph(time):", ParameterIndex::morph },
             { "def morph(  time ):", ParameterIndex::morph },
             { "def morph(ltime):", ParameterIndex::layerMorph },
             { "def morph():", ParameterIndex::layerMorph },
             { "def morph(time, index):", ParameterIndex::layerMorph },
             { "def output():", ParameterIndex::output },
             { "def output(ltime, gtime, pitch):", ParameterIndex::output },
             { "def ratio(time, index):", ParameterIndex::ratio },
             { "def ratio(index, time):", ParameterIndex::ratio },
             { "def pitch(index):", ParameterIndex::pitch },
             { "def  pitch ( index ) :", ParameterIndex::pitch },
             { "def detune(gtime):", ParameterIndex::detune },
             { "def gain(index, pitch):", ParameterIndex::gain },
             { "def pan():", ParameterIndex::pan },
             { "def attack(time):", ParameterIndex::attack },
             { "def decay(ltime):", ParameterIndex::decay },
             { "def sustain(index):", ParameterIndex::sustain },
             { "def release(index):", ParameterIndex::release },
         })
    {
        const auto result = compile (function (c.defLine, "return 1"));
        ASSERT_TRUE (result.ok) << c.defLine << ": " << result.error;

        // Checks every parameter kind, so a def that also defined a second parameter would fail
        // here.
        for (int index = 0; index < parameterKindCount; ++index)
            EXPECT_EQ (isDefined (result.script, index), index == c.index) << c.defLine << " index " << index;

        // The body "return 1" becomes exactly two instructions in the selected function's range.
        EXPECT_EQ (listing (result.script, c.index), "pushConstant 1 | returnValue") << c.defLine;
    }
}

// The two morph defs do not collide because they select different parameters. The global one is
// evaluated with layer 0 and the per-layer one with layer 3, and each returns its own constant.
TEST (CompilerFunctions, BothMorphsInOneScript)
{
    const auto result = compile (script ({
        "def morph(time):", "    return 0.25",
        "def morph(index):", "    return 0.5",
    }));

    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (evaluate (result.script, ParameterIndex::morph, 0), 0.25);
    EXPECT_EQ (evaluate (result.script, ParameterIndex::layerMorph, 3), 0.5);
}

// Argument names are checked left to right and the first bad one is reported: an unknown or
// wrongly cased name, an empty name from a leading or doubled comma, or a repeat. time and ltime
// count as the same input, and the later spelling is the one named. A trailing comma gets its own
// message only when the names before it are valid. ratio rejects every list except time and index
// with a hint to use semitones, unless a listed name such as layers is invalid for it.
TEST (CompilerFunctions, ArgumentListErrors)
{
    const std::string ratioMessage = "Use pitch in semitones. A frequency multiplier r is 12 * log2(r) semitones";

    for (const auto& c : std::vector<ErrorCase> {
             { "def layers(ltime):", "Invalid argument 'ltime' for layers" },
             { "def layers(index):", "Invalid argument 'index' for layers" },
             { "def layers(time, time):", "Duplicate argument 'time'" },
             { "def output(index):", "Invalid argument 'index' for output" },
             { "def morph(time, gtime):", "<compiled>" },
             { "def morph(time, time):", "Duplicate argument 'time'" },
             { "def pitch(layers):", "Invalid argument 'layers' for pitch" },
             { "def pitch(foo):", "Invalid argument 'foo' for pitch" },
             { "def pitch(Index):", "Invalid argument 'Index' for pitch" },
             { "def pitch(, index):", "Invalid argument '' for pitch" },
             { "def pitch(index, index):", "Duplicate argument 'index'" },
             { "def pitch(time, ltime):", "Duplicate argument 'ltime'" },
             { "def pitch(ltime, time):", "Duplicate argument 'time'" },
             { "def pitch(index,):", "Expected an argument after ','" },
             { "def pitch(index, ):", "Expected an argument after ','" },
             { "def pitch(foo,):", "Invalid argument 'foo' for pitch" },
             { "def pitch(index,, time):", "Invalid argument '' for pitch" },
             { "def ratio(index):", ratioMessage },
             { "def ratio(time):", ratioMessage },
             { "def ratio(ltime, index):", ratioMessage },
             { "def ratio(time, index, pitch):", ratioMessage },
             { "def ratio():", ratioMessage },
             { "def ratio(time, layers):", "Invalid argument 'layers' for ratio" },
         })
    {
        const auto text = function (c.text, "return 1");
        const auto expected = c.error == "<compiled>" ? c.error : "Line 1: " + c.error;
        EXPECT_EQ (errorOf (text), expected) << c.text;
    }
}

// The duplicate is reported on the second definition's line. Definitions collide by selected
// parameter, not by argument list: pitch(index) and pitch(ltime) both define pitch, and
// morph(ltime) and morph() both define layerMorph. A top-level "layers = 2" already defines the
// layers parameter.
TEST (CompilerFunctions, DuplicateDefinitions)
{
    expectErrors ({
        { "def morph(time):\n    return 0\ndef morph(time):\n    return 1", "Line 3: Duplicate definition of 'morph'" },
        { "def morph(ltime):\n    return 0\n\ndef morph():\n    return 1", "Line 4: Duplicate definition of 'morph'" },
        { "def pitch(index):\n    return 1\ndef pitch(ltime):\n    return 2", "Line 3: Duplicate definition of 'pitch'" },
        { "layers = 2\ndef layers(time):\n    return 2", "Line 2: Duplicate definition of 'layers'" },
    });
}

// A body can read only the arguments its def lists, plus layers at slot 4, which pitch, output and
// morph(time) see without listing it. For pitch(ltime, gtime, pitch), the expression ltime + gtime
// + pitch loads slots 0, 2 and 3.
TEST (CompilerFunctions, ListedInputsAreTheOnlyVisibleInputs)
{
    struct Case { std::string defLine; std::string expression; std::string expected; };

    for (const auto& c : std::vector<Case> {
             { "def pitch(index):", "index + layers", "loadSlot 1 | loadSlot 4 | add | returnValue" },
             { "def pitch(time, index):", "time", "loadSlot 0 | returnValue" },
             { "def pitch(ltime, gtime, pitch):", "ltime + gtime + pitch",
               "loadSlot 0 | loadSlot 2 | add | loadSlot 3 | add | returnValue" },
             { "def output(pitch):", "pitch * layers", "loadSlot 3 | loadSlot 4 | multiply | returnValue" },
             { "def morph(time):", "layers", "loadSlot 4 | returnValue" },
         })
    {
        const auto result = compile (function (c.defLine, "return " + c.expression));
        ASSERT_TRUE (result.ok) << c.defLine << ": " << result.error;
        // Each case defines a different parameter, so the listing is taken over the script's one
        // defined range rather than a fixed parameter.
        EXPECT_EQ (listing (result.script, onlyDefinedRange (result.script)),
                   c.expected) << c.defLine;
    }

    // An input the def does not list stays unknown in the body, even where another def form would
    // supply it. time is unknown in pitch(ltime) although both names share slot 0. A layers
    // function cannot read layers, and output() cannot read index.
    expectErrors ({
        { function ("def pitch(index):", "return ltime"), "Line 2: Unknown name 'ltime'" },
        { function ("def pitch(index):", "return time"), "Line 2: Unknown name 'time'" },
        { function ("def pitch(index):", "return gtime"), "Line 2: Unknown name 'gtime'" },
        { function ("def pitch(index):", "return pitch"), "Line 2: Unknown name 'pitch'" },
        { function ("def pitch(time, index):", "return ltime"), "Line 2: Unknown name 'ltime'" },
        { function ("def pitch(ltime):", "return time"), "Line 2: Unknown name 'time'" },
        { function ("def layers():", "return layers"), "Line 2: Unknown name 'layers'" },
        { function ("def layers(time):", "return index"), "Line 2: Unknown name 'index'" },
        { function ("def output():", "return index"), "Line 2: Unknown name 'index'" },
    });
}

// A missing return is reported on the function's last line, not on the branch that lacks it. An if
// without else needs a return after it, and every elif and the else must return. A nested if
// without else inside a branch leaves that branch open. Statements after a return still compile,
// but an incomplete one fails with its own error.
TEST (CompilerFunctions, EveryPathMustReturn)
{
    const std::string missing = "The function needs a return value on every path";

    expectErrors ({
        { script ({ "def pitch(index):", "    x = 1" }), "Line 2: " + missing },
        { script ({ "def pitch(index):", "    if index > 1:", "        return 1" }), "Line 3: " + missing },
        { script ({ "def pitch(index):", "    if index > 1:", "        return 1", "    return 0" }), "<compiled>" },
        { script ({ "def pitch(index):", "    if index > 1:", "        return 1", "    else:", "        return 2" }), "<compiled>" },
        { script ({ "def pitch(index):", "    if index > 1:", "        return 1", "    elif index > 2:",
                    "        x = 1", "    else:", "        return 3" }), "Line 7: " + missing },
        { script ({ "def pitch(index):", "    if index > 1:", "        return 1", "    elif index > 2:",
                    "        return 2" }), "Line 5: " + missing },
        { script ({ "def pitch(index):", "    if index > 1:", "        if index > 2:", "            return 1",
                    "    else:", "        return 2" }), "Line 6: " + missing },
        { script ({ "def pitch(index):", "    if index > 1:", "        if index > 2:", "            return 1",
                    "        else:", "            return 3", "    else:", "        return 2" }), "<compiled>" },
        { script ({ "def pitch(index):", "    return 1", "    x = 2" }), "<compiled>" },
        { script ({ "def pitch(index):", "    return 1", "    x = " }), "Line 3: Expected a value" },
        { script ({ "def pitch(index):", "    return" }), "Line 2: Expected a value" },
    });
}

TEST (CompilerFunctions, BlocksAndIndentation)
{
    expectErrors ({
        { "def pitch(index):\nx = 1", "Line 1: Expected an indented block" },
        { "def pitch(index):", "Line 1: Expected an indented block" },
        { "def pitch(index):\n# comment only\n\n", "Line 1: Expected an indented block" },
        { script ({ "def pitch(index):", "    if index:", "    return 1" }), "Line 2: Expected an indented block" },
        { script ({ "def pitch(index):", "    if index:", "        return 1", "    else:" }), "Line 4: Expected an indented block" },
        { script ({ "def pitch(index):", "    if index:", "        return 1", "    elif index:", "    return 2" }),
          "Line 4: Expected an indented block" },
        { script ({ "def pitch(index):", "    x = 1", "      return x" }), "Line 3: Unexpected indentation" },
        { script ({ "def pitch(index):", "    if index:", "        return 1", "          x = 1", "    return 2" }),
          "Line 4: Unexpected indentation" },
        // A branch may use any deeper indentation of its own.
        { script ({ "def pitch(index):", "  if index:", "     return 1", "  return 2" }), "<compiled>" },
    });
}

// The colon must end an if or elif line, so a statement after it on the same line fails as a
// missing colon. Spaces before the colon, and parentheses with no space, are accepted. "else" must
// be followed directly by its colon: "else :" is not recognised, and "else: x = 1" reaches the
// assignment check. elif or else with no if before them fail as unknown statements, and names that
// merely start with a keyword are ordinary variables.
TEST (CompilerFunctions, IfAndElifLines)
{
    const std::string colon = "Expected ':' after the condition";
    const std::string statement = "Expected an assignment, if statement, or return";

    expectErrors ({
        { script ({ "def pitch(index):", "    if index > 1 :", "        return 1", "    return 0" }), "<compiled>" },
        { script ({ "def pitch(index):", "    if(index):", "        return 1", "    return(0)" }), "<compiled>" },
        { script ({ "def pitch(index):", "    if index > 1", "        return 1", "    return 0" }), "Line 2: " + colon },
        { script ({ "def pitch(index):", "    if", "        return 1", "    return 0" }), "Line 2: " + colon },
        { script ({ "def pitch(index):", "    if index: return 1", "    return 0" }), "Line 2: " + colon },
        { script ({ "def pitch(index):", "    if:", "        return 1", "    return 0" }), "Line 2: Expected a value" },
        { script ({ "def pitch(index):", "    if index:", "        return 1", "    elif index", "        return 2",
                    "    return 0" }), "Line 4: " + colon },
        { script ({ "def pitch(index):", "    if index:", "        return 1", "    elif:", "        return 2",
                    "    return 0" }), "Line 4: Expected a value" },
        { script ({ "def pitch(index):", "    if index:", "        return 1", "    elif nothing:", "        return 2",
                    "    return 0" }), "Line 4: Unknown name 'nothing'" },
        { script ({ "def pitch(index):", "    if index:", "        return 1", "    else :", "        return 2" }),
          "Line 4: " + statement },
        { script ({ "def pitch(index):", "    if index:", "        return 1", "    else: x = 1", "    return 2" }),
          "Line 4: Invalid variable name" },
        { script ({ "def pitch(index):", "    elif index:", "        return 1" }), "Line 2: " + statement },
        { script ({ "def pitch(index):", "    else:", "        return 1" }), "Line 2: " + statement },
        { script ({ "def pitch(index):", "    iffy = 2", "    returned = iffy", "    return returned" }), "<compiled>" },
        { script ({ "def pitch(index):", "    if index:", "        return 1", "    elifant = 2", "    return elifant" }), "<compiled>" },
    });
}

// Assignment targets must be new valid names. Input names such as time, index, layers and gtime
// are refused even when not listed, as are seed, True, dotted names and names starting with a
// digit. "<=" in place of "=" fails the name check, while "==" leaves the value empty. The value
// is compiled before the name is bound, so x = x + 1 fails when no global x exists.
TEST (CompilerFunctions, AssignmentNames)
{
    const std::string invalid = "Invalid variable name";

    expectErrors ({
        { function ("def pitch(index):", "x"), "Line 2: Expected an assignment, if statement, or return" },
        { function ("def pitch(index):", "1x = 2"), "Line 2: " + invalid },
        { function ("def pitch(index):", "time = 2"), "Line 2: " + invalid },
        { function ("def pitch(index):", "index = 2"), "Line 2: " + invalid },
        { function ("def pitch(index):", "layers = 2"), "Line 2: " + invalid },
        { function ("def pitch(ltime, index):", "ltime = 2"), "Line 2: " + invalid },
        { function ("def pitch(index):", "gtime = 2"), "Line 2: " + invalid },
        { function ("def pitch(index):", "seed = 2"), "Line 2: " + invalid },
        { function ("def pitch(index):", "True = 2"), "Line 2: " + invalid },
        { function ("def pitch(index):", "a.b = 2"), "Line 2: " + invalid },
        { function ("def pitch(index, pitch):", "pitch = 2"), "Line 2: " + invalid },
        { function ("def pitch(index):", "x <= 2"), "Line 2: " + invalid },
        { function ("def pitch(index):", "x == 2"), "Line 2: Expected a value" },
        { function ("def pitch(index):", "x = 1 = 3"), "Line 2: Unexpected token '='" },
        { function ("def pitch(index):", "x = x + 1"), "Line 2: Unknown name 'x'" },
    });
}

// Locals take slots from 5 in order of first assignment: y takes 5, x takes 6 and z takes 7. Only
// from its own assignment on does x name the local, so the earlier "y = x" reads the global 5,
// inlined as pushConstant 5. The jumpIfFalse operand 10 is absolute: pitch starts at instruction 0
// because the global takes none, and instruction 10 is the loadSlot 5 after the if.
TEST (CompilerFunctions, LocalVariablesTakeSlotsInTextOrder)
{
    const auto result = compile (script ({
        "x = 5",
        "def pitch(index):",
        "    y = x",
        "    x = 1",
        "    if index > 1:",
        "        z = 2",
        "    y = y + z",
        "    return x + y",
    }));

    ASSERT_TRUE (result.ok) << result.error;
    // With index 2 the steps run y = 5, x = 1, z = 2, y = 5 + 2 = 7, and the result is 1 + 7 = 8.
    // With index 1 the if is skipped and slot 7 is read unset.
    EXPECT_EQ (listing (result.script, ParameterIndex::pitch),
               "pushConstant 5 | storeSlot 5 | pushConstant 1 | storeSlot 6 | loadSlot 1 | pushConstant 1 | greater"
               " | jumpIfFalse 10 | pushConstant 2 | storeSlot 7 | loadSlot 5 | loadSlot 7 | add | storeSlot 5"
               " | loadSlot 6 | loadSlot 5 | add | returnValue");

    // A local read on a path that never set it makes the evaluation fail.
    EXPECT_EQ (evaluate (result.script, ParameterIndex::pitch, 2), 8.0);
    EXPECT_TRUE (std::isnan (evaluate (result.script, ParameterIndex::pitch, 1)));

    // The right side is compiled while x still names the global, so it folds to pushConstant 2
    // before x becomes the local in slot 5.
    const auto readsGlobal = compile (script ({ "x = 2", "def pitch(index):", "    x = x + 1", "    return x" }));
    ASSERT_TRUE (readsGlobal.ok) << readsGlobal.error;
    EXPECT_EQ (listing (readsGlobal.script, ParameterIndex::pitch),
               "pushConstant 2 | pushConstant 1 | add | storeSlot 5 | loadSlot 5 | returnValue");
}

TEST (CompilerFunctions, FunctionsStartWithFreshSlots)
{
    const auto result = compile (script ({
        "def pitch(index):", "    a = 1", "    return a",
        "def gain(index):", "    b = 2", "    return b",
    }));

    ASSERT_TRUE (result.ok) << result.error;
    // gain's first local reuses slot 5, the slot that a took in pitch, because slot numbering
    // restarts with each def.
    EXPECT_EQ (listing (result.script, ParameterIndex::gain), "pushConstant 2 | storeSlot 5 | loadSlot 5 | returnValue");

    EXPECT_EQ (errorOf (script ({ "def pitch(index):", "    a = 1", "    return a", "def gain(index):", "    return a" })),
               "Line 5: Unknown name 'a'");
}

TEST (CompilerFunctions, LocalNamedPitch)
{
    // gain does not list pitch, so pitch is free as a local name and takes slot 5 rather than
    // input slot 3. The second assignment stores back into that same slot.
    const auto result = compile (script ({ "def gain(index):", "    pitch = index * 2", "    pitch = pitch + 1", "    return pitch" }));
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (listing (result.script, ParameterIndex::gain),
               "loadSlot 1 | pushConstant 2 | multiply | storeSlot 5 | loadSlot 5 | pushConstant 1 | add | storeSlot 5"
               " | loadSlot 5 | returnValue");
}

TEST (CompilerFunctions, LegacyFunctionsMayAssignLegacyNames)
{
    // With the argument list (time, index), pitch may assign ltime, gtime, seed, def and layers.
    // The first four become locals in slots 5 to 8, while layers stores into its own slot 4, and
    // time still loads slot 0.
    const auto result = compile (script ({
        "def pitch(time, index):",
        "    ltime = 1",
        "    gtime = 2",
        "    seed = 3",
        "    def = 4",
        "    layers = 5",
        "    return ltime + gtime + seed + def + layers + time",
    }));

    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (listing (result.script, ParameterIndex::pitch),
               "pushConstant 1 | storeSlot 5 | pushConstant 2 | storeSlot 6 | pushConstant 3 | storeSlot 7"
               " | pushConstant 4 | storeSlot 8 | pushConstant 5 | storeSlot 4"
               " | loadSlot 5 | loadSlot 6 | add | loadSlot 7 | add | loadSlot 8 | add | loadSlot 4 | add"
               " | loadSlot 0 | add | returnValue");

    // In the legacy layers function slot 4 is unnamed, so layers becomes a local.
    const auto layersFunction = compile (script ({ "def layers(time):", "    layers = 3", "    return layers" }));
    ASSERT_TRUE (layersFunction.ok) << layersFunction.error;
    EXPECT_EQ (listing (layersFunction.script, ParameterIndex::layers), "pushConstant 3 | storeSlot 5 | loadSlot 5 | returnValue");

    // output(time) may also assign layers, and it stores into slot 4 directly rather than into a
    // new local.
    const auto output = compile (script ({ "def output(time):", "    layers = 2", "    return layers" }));
    ASSERT_TRUE (output.ok) << output.error;
    EXPECT_EQ (listing (output.script, ParameterIndex::output), "pushConstant 2 | storeSlot 4 | loadSlot 4 | returnValue");

    // Other argument lists refuse these names: pitch(time) alone, pitch(time, index, gtime) and
    // output(time, pitch). Arguments that are listed stay unassignable even in the (time, index)
    // form.
    expectErrors ({
        { function ("def pitch(time):", "ltime = 1"), "Line 2: Invalid variable name" },
        { function ("def pitch(time, index, gtime):", "ltime = 1"), "Line 2: Invalid variable name" },
        { function ("def output(time, pitch):", "seed = 1"), "Line 2: Invalid variable name" },
        { function ("def pitch(time, index):", "time = 1"), "Line 2: Invalid variable name" },
        { function ("def pitch(time, index):", "index = 1"), "Line 2: Invalid variable name" },
    });
}

// Very long def lines must not exhaust the stack. A 15000-character argument is still reported
// whole, and 7000 spaces on each side of the name are accepted. 15000 spaces inside the
// parentheses, with text after the colon, still end in the def-line pattern error.
TEST (CompilerFunctions, LongDefLinesAreMatchedWithoutExhaustingTheStack)
{
    const auto longArgument = std::string (15000, 'x');
    EXPECT_EQ (errorOf (function ("def pitch(" + longArgument + "):", "return 1")),
               "Line 1: Invalid argument '" + longArgument + "' for pitch");

    const auto spaced = compile (function ("def" + std::string (7000, ' ') + "pitch" + std::string (7000, ' ') + "(index):", "return 1"));
    // Only the first 80 characters of the error are printed if this fails, since the script is
    // over 14000 characters long.
    EXPECT_TRUE (spaced.ok) << spaced.error.substr (0, 80);

    EXPECT_EQ (errorOf (function ("def pitch(" + std::string (15000, ' ') + "index):x", "return 1")), "Line 1: " + expectedDef);
}

} // namespace
} // namespace partiva::test
