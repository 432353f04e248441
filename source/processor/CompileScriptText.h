#pragma once

#include "common/CompiledScript.h"

#include <juce_core/juce_core.h>

namespace partiva
{

// compileScript for a JUCE text: its UTF-8 bytes are compiled into out. On failure error holds
// the compiler's "Line N: message" and out is untouched; on success error is cleared.
bool compileScriptText (const juce::String& text, CompiledScript& out, juce::String& error);

} // namespace partiva
