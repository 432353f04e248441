#include "CompileScript.h"

#include "ScriptCompiler.h"

namespace partiva
{

bool compileScript (std::string_view text, CompiledScript& out, std::string& error)
{
    // Compiled into a script of our own, so that a failure leaves out exactly as it was.
    CompiledScript script;
    ScriptCompiler compiler (script);

    try
    {
        compiler.compileProgram (text);
    }
    catch (const ScriptCompileError& compileError)
    {
        error = compileError.what();
        return false;
    }

    out = script;
    error.clear();
    return true;
}

} // namespace partiva
