#include "EditorTestRig.h"

#include <functional>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace partiva::test
{
namespace
{

// While it lives, the X server repeats a held key at a quicker rate than Xvfb's own (after 660 ms,
// every 40 ms), so that a short hold gives many repeats; autorepeat is switched on, as Xvfb starts
// anyway. The rate goes back at the end. Through a connection of the test's own, with Xlib's
// functions looked up as JUCE does, since X's headers clash with JUCE's names.
class ServerAutoRepeat
{
public:
    ServerAutoRepeat (unsigned int delayMilliseconds, unsigned int intervalMilliseconds)
    {
       #if JUCE_LINUX
        if (x11 == nullptr || openDisplay == nullptr || closeDisplay == nullptr || sync == nullptr
            || autoRepeatOn == nullptr || getRate == nullptr || setRate == nullptr)
            return;

        display = openDisplay (nullptr);
        if (display == nullptr || ! getRate (display, coreKeyboard, &oldDelay, &oldInterval))
            return;

        autoRepeatOn (display);
        set = setRate (display, coreKeyboard, delayMilliseconds, intervalMilliseconds);
        sync (display, 0);
       #else
        juce::ignoreUnused (delayMilliseconds, intervalMilliseconds);
       #endif
    }

    ~ServerAutoRepeat()
    {
       #if JUCE_LINUX
        if (set)
            setRate (display, coreKeyboard, oldDelay, oldInterval);
        if (display != nullptr)
            closeDisplay (display); // which sends what is left
        if (x11 != nullptr)
            dlclose (x11);
       #endif
    }

    // Whether the server took the rate.
    bool isSet() const { return set; }

private:
   #if JUCE_LINUX
    static constexpr unsigned int coreKeyboard = 0x100; // XkbUseCoreKbd

    template <typename Function>
    Function lookUp (const char* name) { return x11 != nullptr ? reinterpret_cast<Function> (dlsym (x11, name)) : nullptr; }

    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* (*openDisplay) (const char*) = lookUp<void* (*) (const char*)> ("XOpenDisplay");
    int (*closeDisplay) (void*) = lookUp<int (*) (void*)> ("XCloseDisplay");
    int (*sync) (void*, int) = lookUp<int (*) (void*, int)> ("XSync");
    int (*autoRepeatOn) (void*) = lookUp<int (*) (void*)> ("XAutoRepeatOn");
    int (*getRate) (void*, unsigned int, unsigned int*, unsigned int*) =
        lookUp<int (*) (void*, unsigned int, unsigned int*, unsigned int*)> ("XkbGetAutoRepeatRate");
    int (*setRate) (void*, unsigned int, unsigned int, unsigned int) =
        lookUp<int (*) (void*, unsigned int, unsigned int, unsigned int)> ("XkbSetAutoRepeatRate");

    void* display = nullptr;
    unsigned int oldDelay = 0, oldInterval = 0;
   #endif
    bool set = false;

    JUCE_DECLARE_NON_COPYABLE (ServerAutoRepeat)
};

// A key held down on the X server for the given time, as a person holds it, while the message
// loop waits for each event and handles it at once, as a program's loop does (a loop that slept
// between its looks found each repeat's press already there with its release). False where
// xdotool does not run.
bool holdKeyOnServer (const juce::String& key, double seconds)
{
    juce::ChildProcess process;
    if (! process.start (juce::StringArray { "xdotool", "keydown", key, "sleep", juce::String (seconds), "keyup", key }, 0))
        return false;

    while (process.isRunning())
        juce::dispatchNextMessageOnSystemQueue (false);

    runMessagesFor (300);
    return process.getExitCode() == 0;
}

// The component, in a window shown on the desktop, takes the keyboard focus, and its window the
// X server's, so that the server's key events reach it.
::testing::AssertionResult focusOnServer (juce::Component& component)
{
    runMessagesFor (300);
    component.grabKeyboardFocus();
    runMessagesFor (300);

    if (! component.hasKeyboardFocus (false))
        return ::testing::AssertionFailure() << "the component did not take the keyboard focus";
    if (auto* peer = component.getPeer(); peer == nullptr || ! peer->isFocused())
        return ::testing::AssertionFailure() << "its window does not have the X server's focus";

    return ::testing::AssertionSuccess();
}

// Counts the key presses that reach a component; it leaves them to the component.
struct PressCounter : juce::KeyListener
{
    bool keyPressed (const juce::KeyPress&, juce::Component*) override
    {
        ++presses;
        return false;
    }

    int presses = 0;
};

struct NoteCounter : juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int, int note, float) override
    {
        ++noteOns;
        lastNote = note;
    }

    void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override
    {
        ++noteOffs;
        lastReleased = note;
    }

    int noteOns = 0, noteOffs = 0, lastNote = -1, lastReleased = -1;
};

// A hold of this time repeats the key about 60 times at this rate.
constexpr unsigned int repeatDelayMilliseconds = 250, repeatIntervalMilliseconds = 20;
constexpr double holdSeconds = 1.5;
// Of the repeats the server makes while the key is held: enough to show that it repeats.
constexpr int fewestRepeatedPresses = 10;

} // namespace

// A computer key held on the audition keyboard attacks its note once and releases it once, however
// often the X server repeats the key meanwhile. Each repeat used to come as a release and a new
// press, which JUCE took for a repeat only when the press had already reached the program at the
// release; where it had not, the note ended and attacked again.
TEST (HeldComputerKey, AttacksTheAuditionKeyboardsNoteOnceWhileTheServerRepeatsIt)
{
   #if ! JUCE_LINUX
    GTEST_SKIP() << "the X server's autorepeat";
   #endif

    ServerAutoRepeat autoRepeat (repeatDelayMilliseconds, repeatIntervalMilliseconds);
    ASSERT_TRUE (autoRepeat.isSet()) << "the X server's autorepeat rate";
    PressCounter pressCounter;
    NoteCounter notes;
    EditorRig rig;
    rig.showOnDesktop();
    auto& keyboard = Access::keyboard (*rig.editor);
    keyboard.addKeyListener (&pressCounter);
    rig.processor->keyboardState.addListener (&notes);
    ASSERT_TRUE (focusOnServer (keyboard));

    {
        // The window repaints at every frame, as the standalone program's does while the held
        // note sounds (its spectrum view): the race was lost mostly while the program talked to
        // the server.
        juce::VBlankAttachment frames (rig.editor.get(), [&] { rig.editor->repaint(); });
        EXPECT_TRUE (holdKeyOnServer ("h", holdSeconds)) << "xdotool does not run (Debian package xdotool)";
    }

    // On a slow machine the release can still wait behind the repeats.
    for (int i = 0; i < 100 && notes.noteOffs == 0; ++i)
        runMessagesFor (50);

    ASSERT_GE (pressCounter.presses, fewestRepeatedPresses) << "the X server did not repeat the held key";
    EXPECT_EQ (notes.noteOns, 1) << "the held key re-attacked its note (of " << pressCounter.presses << " presses)";
    EXPECT_EQ (notes.noteOffs, 1);
    EXPECT_EQ (notes.lastReleased, notes.lastNote);
    EXPECT_FALSE (rig.processor->keyboardState.isNoteOnForChannels (0xffff, notes.lastNote));
}

// A key held in either script editor types its character for every repeat of the X server.
TEST (HeldComputerKey, TypesRepeatedlyInTheScriptEditors)
{
   #if ! JUCE_LINUX
    GTEST_SKIP() << "the X server's autorepeat";
   #endif

    struct Target
    {
        const char* name;
        bool wrap;
        std::function<juce::Component& (Editor&)> field;
        std::function<juce::String (Editor&)> text;
    };

    const Target targets[] {
        { "code editor", false, [] (Editor& e) -> juce::Component& { return Access::codeEditor (e); },
          [] (Editor& e) { return Access::scriptDocument (e).getAllContent(); } },
        { "wrapped editor", true, [] (Editor& e) -> juce::Component& { return Access::wrappedEditor (e); },
          [] (Editor& e) { return Access::wrappedEditor (e).getText(); } },
    };

    ServerAutoRepeat autoRepeat (repeatDelayMilliseconds, repeatIntervalMilliseconds);
    ASSERT_TRUE (autoRepeat.isSet()) << "the X server's autorepeat rate";
    EditorRig rig;
    rig.showOnDesktop();
    auto& e = *rig.editor;

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.name);
        rig.setScript ("layers = 2\n");
        if (Access::wrapButton (e).getToggleState() != target.wrap)
            click (Access::wrapButton (e));

        auto& field = target.field (e);
        ASSERT_TRUE (focusOnServer (field));
        const auto before = target.text (e).length();
        EXPECT_TRUE (holdKeyOnServer ("q", holdSeconds)) << "xdotool does not run (Debian package xdotool)";

        const auto text = target.text (e);
        EXPECT_GE (text.length() - before, fewestRepeatedPresses) << "the held key typed once: " << text;
        EXPECT_EQ (text.retainCharacters ("q").length(), text.length() - before);
        juce::Component::unfocusAllComponents();
    }
}

} // namespace partiva::test
