#include "HostedPartiva.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

namespace
{

using namespace Steinberg;

// The component of a hosted instance, as JUCE's VST3 host holds it.
Vst::IComponent* hostedComponent (const juce::AudioPluginInstance& instance)
{
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    };

    ComponentFinder finder;
    instance.getExtensions (finder);
    return finder.component;
}

juce::String toJuceString (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// A host that scans programs (Steinberg's validator among them) walks every list of the unit
// information and refuses any program without a name.
TEST (HostPrograms, TheSingleProgramAHostScansIsNamedDefault)
{
    const auto instance = partiva::test::loadHostedPartiva (44100.0, 256);
    ASSERT_NE (instance, nullptr);
    auto* component = hostedComponent (*instance);
    ASSERT_NE (component, nullptr);

    FUnknownPtr<Vst::IUnitInfo> units (component);
    ASSERT_TRUE (units);
    ASSERT_EQ (units->getProgramListCount(), 1);

    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
    EXPECT_EQ (list.programCount, 1);

    Vst::UnitInfo root {};
    ASSERT_EQ (units->getUnitInfo (0, root), kResultTrue);
    EXPECT_EQ (root.programListId, list.id);

    Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultTrue);
    EXPECT_EQ (toJuceString (name).toStdString(), "Default");
}

} // namespace
