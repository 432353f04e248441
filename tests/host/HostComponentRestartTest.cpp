#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#if JUCE_LINUX || JUCE_BSD

// The SDK's interfaces; their definitions come with JUCE's hosting (Vst3Hosting.cpp).
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <dlfcn.h>
#include <unistd.h>

// How the plug-in tells a host of the parameter values of a state the host hands to its
// controller, seen by a host of its own written against the VST3 interfaces as Ardour 7.3 is:
// it holds a lock across the load of a state that its restartComponent takes again, so a
// restartComponent from inside setComponentState on the same thread waits for good there. On
// Linux the plug-in knows its host by the name of the host's executable; a second process of this
// program runs under a name that looks like Ardour's.

namespace partiva::test
{
namespace
{
using namespace Steinberg;

// A host's context that answers only for itself.
struct TestHostApplication final : public Vst::IHostApplication
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16_t text[] = u"Partiva test host";
        std::memcpy (name, text, sizeof (text));
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kResultFalse;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid))
        {
            *object = static_cast<Vst::IHostApplication*> (this);
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The host's side of a state load, with the lock Ardour takes: a restartComponent that arrives
// on the loading thread while the lock is held is counted instead of waiting for good.
struct LockingComponentHandler final : public Vst::IComponentHandler
{
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if ((flags & Vst::kParamValuesChanged) == 0)
            return kResultOk;

        if (loading && std::this_thread::get_id() == loadingThread)
        {
            ++toldDuringLoad;
            return kResultOk;
        }

        const std::lock_guard<std::mutex> lock (hostLock);
        ++toldAfterLoad;
        return kResultOk;
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid))
        {
            *object = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::mutex hostLock;
    std::atomic<bool> loading { false };
    std::thread::id loadingThread;
    std::atomic<int> toldDuringLoad { 0 }, toldAfterLoad { 0 };
};

using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = IPluginFactory* (PLUGIN_API*)();

// The built plug-in's component and controller, created, initialised and connected as a host
// does without JUCE's hosting; its module stays loaded, as hosts keep them.
struct DirectlyHostedPartiva
{
    DirectlyHostedPartiva()
    {
        const auto path = juce::File (PARTIVA_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Partiva.so");
        module = dlopen (path.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (module == nullptr)
            return;

        const auto entry = reinterpret_cast<ModuleEntryFunction> (dlsym (module, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<GetFactoryFunction> (dlsym (module, "GetPluginFactory"));

        if (entry == nullptr || getFactory == nullptr || ! entry (module))
            return;

        entered = true;
        factory = getFactory();

        if (factory == nullptr)
            return;

        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        }

        TUID controllerClass;

        if (component == nullptr || component->initialize (&host) != kResultOk
            || component->getControllerClassId (controllerClass) != kResultOk
            || factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller->initialize (&host) != kResultOk)
            return;

        component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentConnection));
        controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerConnection));

        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }

        controller->setComponentHandler (&handler);
    }

    ~DirectlyHostedPartiva()
    {
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);

            if (componentConnection != nullptr && controllerConnection != nullptr)
            {
                componentConnection->disconnect (controllerConnection);
                controllerConnection->disconnect (componentConnection);
            }

            for (auto* connection : { componentConnection, controllerConnection })
                if (connection != nullptr)
                    connection->release();

            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }

        if (factory != nullptr)
            factory->release();

        if (entered)
            if (const auto exit = reinterpret_cast<ModuleExitFunction> (dlsym (module, "ModuleExit")))
                exit();
    }

    bool isReady() const { return controller != nullptr; }

    // The plug-in's own state handed back to it as Ardour loads a preset: the component's state
    // and then the controller's, both under the host's lock.
    void loadOwnStateUnderTheHostsLock()
    {
        Steinberg::MemoryStream state;
        ASSERT_EQ (component->getState (&state), kResultOk);

        const std::lock_guard<std::mutex> lock (handler.hostLock);
        handler.loadingThread = std::this_thread::get_id();
        handler.loading = true;
        state.seek (0, IBStream::kIBSeekSet, nullptr);
        EXPECT_EQ (component->setState (&state), kResultOk);
        state.seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&state); // JUCE answers with EditController's kNotImplemented
        handler.loading = false;
    }

    TestHostApplication host;
    LockingComponentHandler handler;
    void* module = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
};

bool runsUnderArdoursName()
{
    return juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName().containsIgnoreCase ("ardour");
}

// Runs one test of this program in a second process whose executable is named like Ardour's, and
// returns its output; the test passed when its exit code is 0.
int runUnderArdoursName (const juce::String& testName, juce::String& output)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto named = self.getSiblingFile ("ardour-" + self.getFileName());
    named.deleteFile();

    // A hard link keeps the copy cheap; /proc/self/exe of the second process names the link.
    if (::link (self.getFullPathName().toRawUTF8(), named.getFullPathName().toRawUTF8()) != 0
        && ! (self.copyFileTo (named) && named.setExecutePermission (true)))
        return -1;

    juce::ChildProcess process;

    if (! process.start (juce::StringArray { named.getFullPathName(), "--gtest_filter=" + testName }))
        return -1;

    output = process.readAllProcessOutput();
    const auto code = process.waitForProcessToFinish (60000) ? (int) process.getExitCode() : -1;
    named.deleteFile();
    return code;
}

// Waits, running the message loop, until the host has heard of the new values.
void waitUntilTold (const LockingComponentHandler& handler)
{
    for (int waited = 0; waited < 5000 && handler.toldAfterLoad + handler.toldDuringLoad == 0; waited += 10)
        runMessagesFor (10);

    runMessagesFor (100); // a second word would come now
}
} // namespace

// Ardour (7.3) waits for good on a restartComponent called inside setComponentState: as its host,
// the plug-in tells it of the new values once, after the call, when the lock is free again.
TEST (HostComponentRestart, ArdourHearsOfTheNewValuesAfterTheStateIsSet)
{
    if (! runsUnderArdoursName())
    {
        juce::String output;
        const auto code = runUnderArdoursName ("HostComponentRestart.ArdourHearsOfTheNewValuesAfterTheStateIsSet", output);
        EXPECT_EQ (code, 0) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
        return;
    }

    DirectlyHostedPartiva hosted;
    ASSERT_TRUE (hosted.isReady());
    hosted.loadOwnStateUnderTheHostsLock();
    waitUntilTold (hosted.handler);

    EXPECT_EQ (hosted.handler.toldDuringLoad.load(), 0) << "Ardour would wait here for good";
    EXPECT_EQ (hosted.handler.toldAfterLoad.load(), 1);
}

// Every other host is told inside setComponentState, as JUCE tells it.
TEST (HostComponentRestart, OtherHostsHearOfTheNewValuesDuringTheStateLoad)
{
    ASSERT_FALSE (runsUnderArdoursName());

    DirectlyHostedPartiva hosted;
    ASSERT_TRUE (hosted.isReady());
    hosted.loadOwnStateUnderTheHostsLock();
    waitUntilTold (hosted.handler);

    EXPECT_EQ (hosted.handler.toldDuringLoad.load(), 1);
    EXPECT_EQ (hosted.handler.toldAfterLoad.load(), 0);
}

} // namespace partiva::test

#endif
