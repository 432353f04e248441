/*
 * Adapts the script compiler to JUCE strings, passing the text as UTF-8 bytes and turning the
 * compiler's error back into a JUCE string.
 */
#include "CompileScriptText.h"

#include "script/CompileScript.h"

#include <string>
#include <string_view>

namespace partiva
{

bool compileScriptText (const juce::String& text, CompiledScript& out, juce::String& error)
{
    std::string compileError;

    // The view spans exactly the counted bytes, without the terminating zero.
    if (! compileScript (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()), out, compileError))
    {
        error = juce::String::fromUTF8 (compileError.data(), (int) compileError.size());
        return false;
    }

    error.clear();
    return true;
}

} // namespace partiva
