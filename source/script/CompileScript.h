#pragma once

#include "common/CompiledScript.h"

#include <string>
#include <string_view>

namespace partiva
{

// Compiles a script's UTF-8 text. On success fills out, empties error and returns true;
// on failure stores "Line N: message" in error, leaves out untouched and returns false.
bool compileScript (std::string_view text, CompiledScript& out, std::string& error);

} // namespace partiva
