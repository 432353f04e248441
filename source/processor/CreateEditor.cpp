#include "Processor.h"

namespace partiva
{

// The one place where the processor names its editor.
juce::AudioProcessorEditor* Processor::createEditor()
{
    // JUCE's standard parameter editor stands in until the instrument has its own window.
    return new juce::GenericAudioProcessorEditor (*this);
}

bool Processor::hasEditor() const { return true; }

} // namespace partiva
