// Placeholder until the compiler lands.
#include "ScriptCompiler.h"
namespace partiva
{
bool compileScript (std::string_view text, CompiledScript& out, std::string& error)
{
    // Text of only spaces, tabs and line breaks compiles to an empty script and clears the error.
    if (text.find_first_not_of (" \t\r\n") == std::string_view::npos) { out = CompiledScript {}; error.clear(); return true; }
    error = "Line 1: compiler not built yet";
    return false;
}
}
