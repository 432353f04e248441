#include "Processor.h"

#include "editor/Editor.h"

namespace partiva
{

// The one place where the processor names its editor.
juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

bool Processor::hasEditor() const { return true; }

} // namespace partiva
