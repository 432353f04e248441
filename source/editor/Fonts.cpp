#include "Fonts.h"

#include <initializer_list>

namespace partiva
{
namespace
{
// The first of the wanted typefaces that is installed, else the fallback.
juce::String firstInstalled (std::initializer_list<const char*> wanted, const juce::String& fallback)
{
    const auto installed = juce::Font::findAllTypefaceNames();

    for (const auto* name : wanted)
        if (installed.contains (name, true))
            return name;

    return fallback;
}

const juce::String& uiTypefaceName()
{
    static const auto name = firstInstalled ({ "Segoe UI" }, juce::Font::getDefaultSansSerifFontName());
    return name;
}

// JUCE's default monospaced typeface is a name that some platforms map to a proportional font
// when they lack it (Wine does), so known monospaced typefaces come first.
const juce::String& codeTypefaceName()
{
    static const auto name = firstInstalled ({ "Consolas", "DejaVu Sans Mono", "Liberation Mono", "Courier New" },
                                             juce::Font::getDefaultMonospacedFontName());
    return name;
}
} // namespace

juce::Font uiFont (float height, int styleFlags)
{
    return juce::Font (uiTypefaceName(), height, styleFlags);
}

juce::Font codeFont (float height)
{
    return juce::Font (codeTypefaceName(), height, juce::Font::plain);
}

} // namespace partiva
