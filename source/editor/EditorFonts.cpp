/*
 * Builds the editor's fonts from a preferred typeface if the system has it, else the platform
 * default; each name is looked up once, on first use, and reused for every later font.
 */
#include "EditorFonts.h"

namespace partiva
{
namespace
{
juce::String installedOr (const juce::String& wanted, const juce::String& fallback)
{
    // The second argument makes the match ignore case.
    return juce::Font::findAllTypefaceNames().contains (wanted, true) ? wanted : fallback;
}

const juce::String& uiTypefaceName()
{
    static const auto name = installedOr ("Segoe UI", juce::Font::getDefaultSansSerifFontName());
    return name;
}

const juce::String& codeTypefaceName()
{
    static const auto name = installedOr ("Consolas", juce::Font::getDefaultMonospacedFontName());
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
