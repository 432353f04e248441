/*
 * Checks the processor's frame as plugin wrappers see it. This covers its declared name, tail,
 * MIDI flags, single fixed program and single stereo output bus, and the entry function. It also
 * checks which bus layouts the processor takes, that it builds an editor bound to itself, and that
 * getStateInformation writes a PartivaState in JUCE's binary form. Host state that cannot be
 * unpacked, whether null, negatively sized, truncated, plain text or a foreign element, must leave
 * a parameter value and the state version untouched.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <memory>

namespace partiva
{
namespace
{

// A disabled input set leaves the layout with no input bus at all; the output bus is added
// whatever its set.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    if (! input.isDisabled())
        layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

TEST (ProcessorFrame, DeclaresWhatTheWrappersRead)
{
    auto processor = std::make_unique<Processor>();

    EXPECT_EQ (processor->getName(), "Partiva");
    EXPECT_EQ (processor->getTailLengthSeconds(), 20.0);
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_FALSE (processor->supportsMPE());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Default");
    // Program changes and renames are accepted and ignored: the one program stays current and
    // keeps the name Default.
    processor->setCurrentProgram (3);
    processor->changeProgramName (0, "Other");
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Default");

    EXPECT_EQ (processor->getBusCount (true), 0);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (processor->getBus (false, 0)->isEnabledByDefault());
    EXPECT_EQ (processor->getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
}

TEST (ProcessorFrame, TheEntryFunctionMakesANewProcessor)
{
    // The entry function returns a Processor that the caller owns, with 374 parameters.
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    ASSERT_NE (dynamic_cast<Processor*> (created.get()), nullptr);
    EXPECT_EQ (created->getParameters().size(), 374);
}

TEST (ProcessorFrame, AcceptsOnlyMonoOrStereoOutputWithoutInput)
{
    using Set = juce::AudioChannelSet;
    // layoutOf drops a disabled input, so the rows that name one build a layout without any input
    // bus.
    const struct { const char* name; Set input; Set output; bool supported; } cases[] {
        { "no input, stereo", Set::disabled(), Set::stereo(), true },
        { "no input, mono", Set::disabled(), Set::mono(), true },
        { "disabled input, stereo", Set::disabled(), Set::stereo(), true },
        { "no input, 5.1", Set::disabled(), Set::create5point1(), false },
        { "no input, quadraphonic", Set::disabled(), Set::quadraphonic(), false },
        { "no input, no output", Set::disabled(), Set::disabled(), false },
        { "stereo input, stereo", Set::stereo(), Set::stereo(), false },
        { "mono input, mono", Set::mono(), Set::mono(), false },
    };

    auto processor = std::make_unique<Processor>();

    for (const auto& c : cases)
        EXPECT_EQ (processor->isBusesLayoutSupported (layoutOf (c.input, c.output)), c.supported) << c.name;

    // An input bus that is present but disabled carries no channels.
    juce::AudioProcessor::BusesLayout disabledInput;
    disabledInput.inputBuses.add (Set::disabled());
    disabledInput.outputBuses.add (Set::mono());
    EXPECT_TRUE (processor->isBusesLayoutSupported (disabledInput));

    // A refused layout leaves the one set before it, mono, in place.
    EXPECT_TRUE (processor->setBusesLayout (layoutOf (Set::disabled(), Set::mono())));
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 1);
    EXPECT_FALSE (processor->setBusesLayout (layoutOf (Set::disabled(), Set::create5point1())));
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 1);
}

TEST (ProcessorFrame, CreatesAnEditorForItself)
{
    auto processor = std::make_unique<Processor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, processor.get());
}

TEST (ProcessorFrame, HostStateThatCannotBeUnpackedChangesNothing)
{
    auto processor = std::make_unique<Processor>();
    // The gain is moved off its default, so a state that changed parameters would show.
    auto* gain = processor->parameters.getParameter ("layer1_gain");
    gain->setValueNotifyingHost (0.25f);
    const auto stateVersion = processor->stateVersion.load();

    const char garbage[] = "definitely not a state";
    juce::MemoryBlock truncated;
    processor->getStateInformation (truncated);
    // Half of a real state: the header's length word claims more text than the block holds.
    truncated.setSize (truncated.getSize() / 2);

    // JUCE's binary form around XML that is not a state at all.
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), foreign);

    const struct { const char* name; const void* data; int size; } cases[] {
        { "null", nullptr, 0 },
        { "null with a size", nullptr, 100 },
        { "negative size", garbage, -5 },
        { "empty", garbage, 0 },
        { "text", garbage, (int) sizeof (garbage) },
        { "truncated", truncated.getData(), (int) truncated.getSize() },
        { "foreign element", foreign.getData(), (int) foreign.getSize() },
    };

    for (const auto& c : cases)
    {
        // Each call must return without touching parameters or bumping stateVersion.
        processor->setStateInformation (c.data, c.size);
        EXPECT_FLOAT_EQ (gain->getValue(), 0.25f) << c.name;
        EXPECT_EQ (processor->stateVersion.load(), stateVersion) << c.name;
    }
}

TEST (ProcessorFrame, GetStateWritesAPartivaStateInJucesBinaryForm)
{
    auto processor = std::make_unique<Processor>();
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    // JUCE's own reader opens the block, so any host that uses JUCE's envelope can read the state.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PartivaState"));
}

} // namespace
} // namespace partiva
