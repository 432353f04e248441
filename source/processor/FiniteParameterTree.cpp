#include "FiniteParameterTree.h"

#include <cmath>

namespace partiva
{

namespace
{
    const juce::Identifier entryType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };
}

// Registered after the parameter tree's own listener, so called before it: the tree's listener
// then reads the mended value and the parameter never sees the non-finite one.
FiniteParameterTree::FiniteParameterTree (juce::AudioProcessorValueTreeState& parametersToGuard)
    : parameters (parametersToGuard)
{
    parameters.state.addListener (this);
}

FiniteParameterTree::~FiniteParameterTree()
{
    parameters.state.removeListener (this);
}

void FiniteParameterTree::valueTreePropertyChanged (juce::ValueTree& entry, const juce::Identifier& property)
{
    if (property == valueProperty)
        mend (entry);
}

void FiniteParameterTree::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& entry)
{
    mend (entry);
}

// A whole tree handed over at once (replaceState).
void FiniteParameterTree::valueTreeRedirected (juce::ValueTree&)
{
    for (auto entry : parameters.state)
        mend (entry);
}

void FiniteParameterTree::mend (juce::ValueTree entry)
{
    if (! entry.hasType (entryType) || entry.getParent() != parameters.state)
        return;

    const auto* value = entry.getPropertyPointer (valueProperty);

    // The parameters read the value as a float, which a text such as "nan" or a huge double
    // turns into a non-finite one too.
    if (value == nullptr || std::isfinite ((float) (double) *value))
        return;

    if (auto* parameter = parameters.getParameter (entry.getProperty (idProperty).toString()))
        entry.setProperty (valueProperty, parameter->getNormalisableRange().snapToLegalValue ((float) (double) *value), nullptr);
}

} // namespace partiva
