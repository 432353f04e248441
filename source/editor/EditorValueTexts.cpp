#include "Editor.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace partiva
{
namespace
{
constexpr double toPercent = 100.0;
constexpr double fromPercent = 0.01;

// A double in the stream's default form: up to 6 significant digits, no trailing zeros.
juce::String defaultStreamForm (double value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << value;
    return stream.str();
}

struct ValueTexts
{
    std::function<juce::String (double)> textFromValue;
    std::function<double (const juce::String&)> valueFromText;
};

// getDoubleValue reads the number at the start of the text and ignores a unit or "%" after it.
ValueTexts valueTextsFor (ParameterIndex kind)
{
    const auto plainNumber = [] (const juce::String& text) { return text.getDoubleValue(); };

    switch (kind)
    {
        case ParameterIndex::output:
        case ParameterIndex::layerMorph:
            return { [] (double value) { return defaultStreamForm (value * toPercent) + "%"; },
                     [] (const juce::String& text) { return text.getDoubleValue() * fromPercent; } };

        case ParameterIndex::pitch:
            return { [] (double value) { return juce::String (value, 3) + " st"; }, plainNumber };

        case ParameterIndex::attack:
        case ParameterIndex::decay:
        case ParameterIndex::release:
            return { [] (double value) { return juce::String (value, 3) + " s"; }, plainNumber };

        case ParameterIndex::layers:
        case ParameterIndex::morph:
        case ParameterIndex::ratio:
        case ParameterIndex::detune:
        case ParameterIndex::gain:
        case ParameterIndex::pan:
        case ParameterIndex::sustain:
        default:
            return { [] (double value) { return juce::String (value, 2); }, plainNumber };
    }
}
} // namespace

void Editor::setValueTextFunctions (ParameterSlider& slider, ParameterIndex kind)
{
    auto texts = valueTextsFor (kind);
    slider.textFromValueFunction = std::move (texts.textFromValue);

    // getDoubleValue reads "nan", "inf" and huge exponents as non-finite numbers, which the
    // slider's range lets through to the parameter; such a text keeps the value as it is.
    slider.valueFromTextFunction = [read = std::move (texts.valueFromText), &slider] (const juce::String& text)
    {
        const auto value = read (text);
        return std::isfinite (value) ? value : slider.getValue();
    };

    slider.updateText();
}

} // namespace partiva
