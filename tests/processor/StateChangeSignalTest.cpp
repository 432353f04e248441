/*
 * Checks, case by case, how often a processor tells its listeners that the state beside the
 * parameters changed. Each StateChangeCase has a preparation, which runs before counting starts,
 * and a change, which runs while a StateChangeCounter listens. The test then compares the count,
 * the number of calls made off the message thread, and whether stateWithoutParameters differs from
 * a snapshot taken before the change. The helpers drive the processor as the editor or a host
 * would: applying scripts, loading factory presets and files, editing waveform 0, and having the
 * host take or give a state.
 */
#include "PatchStateTestHelpers.h"
#include "ProcessorTestAccess.h"
#include "StateChangeCounter.h"

#include "processor/FactoryPresets.h"
#include "processor/StateXml.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace partiva::test
{
namespace
{

// A change the editor can make, after a preparation, and what the host must hear of it.
struct StateChangeCase
{
    const char* name;
    // Runs before the snapshot is taken and before the counter exists, so neither its signals nor
    // its changes count toward the case.
    std::function<void (Processor&)> prepare;
    std::function<void (Processor&)> change;
    int signals;        // how often the host is told
    bool changesState;  // whether the state beside the parameters changes
};

// Lets googletest print a case by its name rather than dumping its bytes, which include the
// std::function members.
void PrintTo (const StateChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

// One byte longer than maxScriptTextBytes, so the draft limit is passed by exactly one; x is a
// single UTF-8 byte, so the byte count and the character count agree.
juce::String pastTheDraftLimit()
{
    return juce::String::repeatedString ("x", (int) maxScriptTextBytes + 1);
}

// ASSERT_TRUE inside a void helper returns only from this helper: a failed apply is recorded as
// fatal, but the calling test goes on.
void apply (Processor& processor, const juce::String& text, std::optional<std::uint32_t> seed = std::nullopt)
{
    juce::String error;
    ASSERT_TRUE (processor.applyScript (text, seed, error)) << error;
}

void load (Processor& processor, const juce::File& file)
{
    juce::String error;
    ASSERT_TRUE (processor.loadPresetFile (file, error)) << error;
}

// Finds the preset by name and loads it by its index in factoryPresets(); a name that matches no
// preset fails the test instead of loading nothing without notice.
void loadFactory (Processor& processor, const std::string& name)
{
    const auto& presets = factoryPresets();

    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (presets[i].name == name)
        {
            juce::String error;
            ASSERT_TRUE (processor.loadFactoryPreset ((int) i, error)) << error;
            return;
        }
    }

    FAIL() << "no factory preset " << name;
}

// Copies waveform 0, lets the edit change the copy and hands the copy back through setWaveform, so
// the processor sees the whole edit as one change.
void editWaveform (Processor& processor, const std::function<void (Waveform&)>& edit)
{
    auto waveform = processor.getWaveform (0);
    edit (waveform);
    processor.setWaveform (0, waveform);
}

// The state is asked for and then dropped; what matters is that the host has taken it, which the
// typing cases use to let a draft signal again.
void hostTakesState (Processor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
}

// A second processor with its own script and seed 5 gives a state that differs from a new
// processor's, and that state is fed in the way a host restores a session.
void hostGivesState (Processor& processor)
{
    Processor other;
    apply (other, "# the host's patch\n", 5u);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

// A preset file from a patch whose script moves no parameter, so that its parameters match those
// of a new processor; and a script file. Both live as long as the cases.
std::shared_ptr<juce::TemporaryFile> presetFileWithDefaultParameters()
{
    auto file = std::make_shared<juce::TemporaryFile> (".partiva-preset");
    Processor source;
    apply (source, "# saved with the default parameters\n", 9u);
    juce::String error;
    // EXPECT_TRUE rather than ASSERT_TRUE, because googletest's ASSERT macros can only be used in
    // functions that return void.
    EXPECT_TRUE (source.savePresetFile (file->getFile(), error)) << error;
    return file;
}

std::shared_ptr<juce::TemporaryFile> scriptFile()
{
    auto file = std::make_shared<juce::TemporaryFile> (".partiva-py");
    // The cases load this .partiva-py file through loadPresetFile and expect exactly one signal
    // from the first load.
    EXPECT_TRUE (file->getFile().replaceWithText ("# waveforms: saw, square\nseed(3)\n"));
    return file;
}

// Built once, when the suite is instantiated; the two temporary files are made here, and the
// lambdas that use them hold them through their shared_ptrs.
std::vector<StateChangeCase> stateChangeCases()
{
    const auto none = [] (Processor&) {};
    const auto presetFile = presetFileWithDefaultParameters();
    const auto script = scriptFile();

    // Most cases come in pairs: one change that is heard once, and one repeat of what is already
    // in place, which writes the same state and is heard zero times. TheWrapSettingInUse and
    // TheFactoryPresetInUse have no preparation, so they expect a new processor to start with wrap
    // off and on the Default preset. The typing cases expect a draft to signal once and then stay
    // quiet, even while the state keeps changing, until the host next takes or gives the state.
    return {
        { "ApplyingAScriptThatMovesNoParameter", none, [] (Processor& p) { apply (p, "# only a comment\n"); }, 1, true },
        { "ApplyingAScriptThatMovesAParameterToo", none,
          [] (Processor& p) { apply (p, "def gain(index):\n    return 0.2\n"); }, 1, true },
        { "ApplyingTheSameSeededScriptAgain", [] (Processor& p) { apply (p, "seed(5)\n"); },
          [] (Processor& p) { apply (p, "seed(5)\n"); }, 0, false },
        { "ANewSeed", [] (Processor& p) { apply (p, "# plain\n", 1u); },
          [] (Processor& p) { juce::String e; EXPECT_TRUE (p.reseed (2u, e)) << e; }, 1, true },
        { "TheSeedInUse", [] (Processor& p) { apply (p, "# plain\n", 2u); },
          [] (Processor& p) { juce::String e; EXPECT_TRUE (p.reseed (2u, e)) << e; }, 0, false },
        { "Detach", [] (Processor& p) { apply (p, "# plain\n"); }, [] (Processor& p) { p.detachScript(); }, 1, true },
        { "DetachWithNothingApplied", [] (Processor& p) { apply (p, "# plain\n"); p.detachScript(); },
          [] (Processor& p) { p.detachScript(); }, 0, false },
        { "AFreehandStroke", none, [] (Processor& p) { editWaveform (p, [] (Waveform& w) { w.samples[40] = -0.25f; }); }, 1, true },
        { "PointsMode", none, [] (Processor& p) { editWaveform (p, [] (Waveform& w) { setWaveformMode (w, 1); }); }, 1, true },
        { "Smoothing", none, [] (Processor& p) { editWaveform (p, [] (Waveform& w) { smoothWaveform (w, 1); }); }, 1, true },
        { "ALoadedShape", none, [] (Processor& p) { editWaveform (p, [] (Waveform& w) { setWaveformShape (w, 3); }); }, 1, true },
        { "TheSameWaveform", none, [] (Processor& p) { p.setWaveform (1, p.getWaveform (1)); }, 0, false },
        { "AnotherFactoryPreset", none, [] (Processor& p) { loadFactory (p, "Glass Bells"); }, 1, true },
        { "TheFactoryPresetInUse", none, [] (Processor& p) { loadFactory (p, "Default"); }, 0, false },
        { "APresetFileWhoseParametersMatch", none, [presetFile] (Processor& p) { load (p, presetFile->getFile()); }, 1, true },
        { "ThePresetFileInUse", [presetFile] (Processor& p) { load (p, presetFile->getFile()); },
          [presetFile] (Processor& p) { load (p, presetFile->getFile()); }, 0, false },
        { "AScriptFile", none, [script] (Processor& p) { load (p, script->getFile()); }, 1, true },
        { "TheScriptFileInUse", [script] (Processor& p) { load (p, script->getFile()); },
          [script] (Processor& p) { load (p, script->getFile()); }, 0, false },
        { "TheWrapSetting", none, [] (Processor& p) { p.setWrapCode (true); }, 1, true },
        { "TheWrapSettingInUse", none, [] (Processor& p) { p.setWrapCode (false); }, 0, false },
        // Typing: once until the host next takes or gives the state, not with every key.
        { "TypingKeyAfterKey", none,
          [] (Processor& p) { p.setDraftText ("a"); p.setDraftText ("ab"); p.setDraftText ("abc"); }, 1, true },
        { "TypingOnBeforeTheHostSaved", [] (Processor& p) { p.setDraftText ("a"); },
          [] (Processor& p) { p.setDraftText ("ab"); }, 0, true },
        { "TypingOnAfterTheHostSaved", [] (Processor& p) { p.setDraftText ("a"); hostTakesState (p); },
          [] (Processor& p) { p.setDraftText ("ab"); }, 1, true },
        { "TypingOnAfterTheHostRestoredAState", [] (Processor& p) { p.setDraftText ("a"); hostGivesState (p); },
          [] (Processor& p) { p.setDraftText ("ab"); }, 1, true },
        { "TheSameDraftText", [] (Processor& p) { p.setDraftText ("a"); hostTakesState (p); },
          [] (Processor& p) { p.setDraftText ("a"); }, 0, false },
        // A text past the limit is not kept: the state the host saves still holds the last draft.
        { "ADraftPastTheLimit", [] (Processor& p) { p.setDraftText ("a"); hostTakesState (p); },
          [] (Processor& p) { p.setDraftText (pastTheDraftLimit()); }, 0, false },
        { "ADraftBackUnderTheLimit", [] (Processor& p) { p.setDraftText ("a"); hostTakesState (p); p.setDraftText (pastTheDraftLimit()); },
          [] (Processor& p) { p.setDraftText ("ab"); }, 1, true },
        // The host's own state needs no word back.
        { "AStateFromTheHost", none, hostGivesState, 0, true },
    };
}

// An empty fixture: each test takes everything it needs from its parameter.
class StateChangeSignalTest : public ::testing::TestWithParam<StateChangeCase>
{
};

// What the host is told, on the message thread, for each change the editor can make: once for a
// change of what the state saves beside the parameters, nothing for one that writes the same state.
TEST_P (StateChangeSignalTest, HostHearsOfEachChangeBesideTheParameters)
{
    const auto& c = GetParam();
    Processor processor;
    c.prepare (processor);

    const auto before = stateWithoutParameters (processor);
    // Attached only after the snapshot, so it counts just the change's own signals; it removes
    // itself as a listener when it goes out of scope.
    StateChangeCounter counter (processor);
    c.change (processor);

    // take() returns the count and resets it to zero, so this reads exactly the signals sent while
    // change ran.
    EXPECT_EQ (counter.take(), c.signals);
    // The counter tests MessageManager::existsAndIsCurrentThread for each signal, so any nonzero
    // value here means a signal came from another thread.
    EXPECT_EQ (counter.offMessageThread(), 0);
    // Compared separately from the signal count: a case with zero signals and changesState true,
    // such as TypingOnBeforeTheHostSaved, checks a change the host is not told of.
    EXPECT_EQ (stateWithoutParameters (processor) != before, c.changesState);
}

// Each case's name becomes its googletest name, so names may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (EveryKind, StateChangeSignalTest, ::testing::ValuesIn (stateChangeCases()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace partiva::test
