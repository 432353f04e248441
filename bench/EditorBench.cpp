// What the editor costs while it shows: its 30 Hz timer with an idle processor (nothing
// changed; no view on screen, the layer overview on screen, which is refreshed on every tick,
// and the spectrum shown as well), the editor in a window left alone for a while, the audio
// callback with no voice sounding, as the editor's views leave it, and one frame of the spectrum
// view with a note of 40 sawtooth layers, painted with JUCE's software renderer at the view's
// typical size. And the script editors with the longest texts the compiler accepts and the
// processor keeps, in several shapes: opening the editor from a host state, switching wrap mode,
// and one typed key, each with what it paints.
// Needs an X display (tests/editor/with-display.sh).

#include "editor/Editor.h"
#include "editor/EditorTestAccess.h"
#include "editor/Palette.h"
#include "editor/SpectrumView.h"
#include "editor/RepaintRecorder.h"
#include "processor/Processor.h"
#include "support/MessageLoop.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace partiva
{
namespace
{
enum class Shown
{
    nothing,
    overview,
    overviewAndSpectrum
};

void timerTick (benchmark::State& state, Shown shown)
{
    auto processor = std::make_unique<Processor>();
    processor->prepareToPlay (48000.0, 512);
    auto editor = std::make_unique<Editor> (*processor);

    if (shown != Shown::nothing)
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    if (shown == Shown::overviewAndSpectrum)
        EditorTestAccess::setSpectrumVisible (*editor, true); // as its button does

    // The first tick tells the processor what shows; the measured ones find nothing new.
    editor->timerCallback();

    for (auto _ : state)
        editor->timerCallback();

    editor.reset();
}

void BM_TimerIdleNothingShown (benchmark::State& state) { timerTick (state, Shown::nothing); }
void BM_TimerIdleOverviewShown (benchmark::State& state) { timerTick (state, Shown::overview); }
void BM_TimerIdleSpectrumShown (benchmark::State& state) { timerTick (state, Shown::overviewAndSpectrum); }

BENCHMARK (BM_TimerIdleNothingShown);
BENCHMARK (BM_TimerIdleOverviewShown);
BENCHMARK (BM_TimerIdleSpectrumShown);

//============================================================================== long scripts
// The longest script the compiler accepts, in bytes: a text that is run must stay quick to edit
// (50 ms for opening the editor, switching wrap mode and a key).
constexpr int longestCompiledScript = 16000;

// The script file limit, in bytes: the longest text a host state brings into the editor, which
// can only be kept (500 ms for each of those).
constexpr int longestScript = 1024 * 1024;

enum class Text
{
    oneLine,    // one line without a blank: JUCE's text editor splits it into rows itself
    script,     // a script of ordinary lines
    shortLines, // lines of 6 characters
    // One line as dense in tokens as a script line can be, each token one character:
    punctuation, // "+-+-..."
    words,       // "a a a ...": a word and a space, ~500,000 of them at the longest size
    numbers,     // "1,2,3,...": digits and commas
    tabs,        // a tab and a letter in turn
};

// A text of the kind, of the given size in bytes.
juce::String makeText (Text kind, int size)
{
    const char* const pieces[] {
        "abcdefghij", "def gain(index):\n    return 0.25 * (1 + sin(ltime * index)) # a comment\n", "x = 1\n",
        "+-", "a ", "1,2,", "\tb"
    };

    const juce::String piece (pieces[(int) kind]);
    return juce::String::repeatedString (piece, size / piece.length() + 1).substring (0, size);
}

// A processor restored from a host state with this draft text and wrap setting, as a host
// restores a session before the person opens the instrument.
std::unique_ptr<Processor> processorWithDraft (const juce::String& draft, bool wrap)
{
    Processor source;
    source.setDraftText (draft);
    source.wrapCode = wrap;
    juce::MemoryBlock state;
    source.getStateInformation (state);

    auto processor = std::make_unique<Processor>();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    return processor;
}

juce::TextEditor& wrapped (Editor& e) { return EditorTestAccess::wrappedEditor (e); }
juce::CodeEditorComponent& code (Editor& e) { return EditorTestAccess::codeEditor (e); }

// What the window draws of the script editor now shown.
void paintScriptEditor (Editor& e)
{
    auto& shown = wrapped (e).isVisible() ? static_cast<juce::Component&> (wrapped (e)) : code (e);
    benchmark::DoNotOptimize (shown.createComponentSnapshot (shown.getLocalBounds()));
}

void openEditor (benchmark::State& state, Text kind, bool wrap)
{
    const auto processor = processorWithDraft (makeText (kind, (int) state.range (0)), wrap);

    for (auto _ : state)
    {
        auto editor = std::make_unique<Editor> (*processor);
        // JUCE's VST3 wrapper lays a new editor out at 1 x 1 before its real size.
        editor->setSize (1, 1);
        editor->setSize (Editor::initialWidth, Editor::initialHeight);
        paintScriptEditor (*editor);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

// An editor on the desktop with the text; the script editor now shown has the keyboard focus.
struct ShownEditor
{
    ShownEditor (Text kind, int size, bool wrap)
        : processor (processorWithDraft (makeText (kind, size), wrap)), editor (std::make_unique<Editor> (*processor))
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
        test::dispatchPendingMessages();
    }

    ~ShownEditor() { editor.reset(); }

    void clickWrap()
    {
        auto& button = EditorTestAccess::wrapButton (*editor);
        button.setToggleState (! button.getToggleState(), juce::sendNotification);
    }

    std::unique_ptr<Processor> processor;
    std::unique_ptr<Editor> editor;
};

void switchWrap (benchmark::State& state, Text kind, bool on)
{
    ShownEditor shown (kind, (int) state.range (0), ! on);

    for (auto _ : state)
    {
        shown.clickWrap();
        paintScriptEditor (*shown.editor);

        state.PauseTiming();
        shown.clickWrap();

        // The wrapped editor has not shown this text yet, as after an edit in the code editor.
        if (on)
            wrapped (*shown.editor).setText ({}, false);

        state.ResumeTiming();
    }
}

enum class Where
{
    start,
    end
};

// One character typed as the window delivers it: to the focused script editor's key listener
// (the editor) and then to the script editor itself; then the messages it posts (the wrapped
// editor's change notice, which keeps the two editors in step) and the repaint.
void typeKey (benchmark::State& state, Text kind, bool wrap, Where where)
{
    ShownEditor shown (kind, (int) state.range (0), wrap);
    auto& e = *shown.editor;
    const auto length = EditorTestAccess::scriptDocument (e).getNumCharacters();
    const auto caret = where == Where::start ? 0 : length;

    if (wrap)
        wrapped (e).setCaretPosition (caret);
    else
        code (e).moveCaretTo (juce::CodeDocument::Position (EditorTestAccess::scriptDocument (e), caret), false);

    auto& target = wrap ? static_cast<juce::Component&> (wrapped (e)) : code (e);
    target.grabKeyboardFocus();
    const juce::KeyPress key ('y', {}, 'y');

    for (auto _ : state)
    {
        if (! e.keyPressed (key, &target))
            target.keyPressed (key);

        test::dispatchPendingMessages();
        paintScriptEditor (e);
    }

    if (EditorTestAccess::scriptDocument (e).getNumCharacters() <= length)
        state.SkipWithError ("the key did not reach the script");
}

// Every kind of text at both sizes, in both views: opening the editor, wrap on and off, and a
// key at the text's end and start. Named BM_<what><kind><where>/<size>, e.g.
// BM_KeyWrappedWordsEnd/16000, BM_OpenCodeOneLine/1048576.
const bool longScriptBenchmarks = []
{
    const std::pair<Text, const char*> kinds[] {
        { Text::oneLine, "OneLine" }, { Text::words, "Words" }, { Text::shortLines, "ShortLines" },
        { Text::script, "Script" }, { Text::punctuation, "Punctuation" }, { Text::numbers, "Numbers" },
        { Text::tabs, "Tabs" }
    };

    for (const auto& [kind, name] : kinds)
    {
        const auto add = [name = juce::String (name)] (const char* what, const char* where, auto run)
        {
            benchmark::RegisterBenchmark (("BM_" + juce::String (what) + name + where).toRawUTF8(), run)
                ->Arg (longestCompiledScript)->Arg (longestScript)->Unit (benchmark::kMillisecond);
        };

        const auto k = kind;
        add ("OpenWrapped", "", [k] (benchmark::State& s) { openEditor (s, k, true); });
        add ("OpenCode", "", [k] (benchmark::State& s) { openEditor (s, k, false); });
        add ("WrapOn", "", [k] (benchmark::State& s) { switchWrap (s, k, true); });
        add ("WrapOff", "", [k] (benchmark::State& s) { switchWrap (s, k, false); });

        for (const auto& [where, whereName] : { std::pair (Where::end, "End"), std::pair (Where::start, "Start") })
        {
            const auto w = where;
            add ("KeyWrapped", whereName, [k, w] (benchmark::State& s) { typeKey (s, k, true, w); });
            add ("KeyCode", whereName, [k, w] (benchmark::State& s) { typeKey (s, k, false, w); });
        }
    }

    return true;
}();

// CPU time in seconds of one clock: the process's or the calling thread's.
double cpuSeconds (clockid_t clock)
{
    timespec time {};
    clock_gettime (clock, &time);
    return (double) time.tv_sec + (double) time.tv_nsec * 1.0e-9;
}

// CPU time in seconds of this process's thread of the given name, or 0 when there is none.
double threadCpuSeconds (const juce::String& name)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            return task.getChildFile ("schedstat").loadFileAsString().getLargeIntValue() * 1.0e-9;

    return 0.0;
}

// The editor in a window of its own, as the standalone program shows it, left alone: the message
// loop runs for a second of wall time per iteration with nothing changing, and the counters give
// the CPU time per second of wall time, in percent of a core, of the message thread, of JUCE's
// timer thread (which posts the timers' messages to it) and of the whole process: what showing
// the editor costs. No audio device runs here; its threads (and their cost) are the same whether
// an editor shows or not.
void idleWindow (benchmark::State& state, Shown shown)
{
    auto processor = std::make_unique<Processor>();
    processor->prepareToPlay (48000.0, 512);
    auto editor = std::make_unique<Editor> (*processor);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);

    if (shown == Shown::overviewAndSpectrum)
        EditorTestAccess::setSpectrumVisible (*editor, true);

    // The pointer away from the window, as when a person has left it; then the window paints its
    // picture and, once a window has painted nothing for 3 seconds, JUCE lets its image go.
    juce::Desktop::setMousePosition ({ 1, 1 });
    test::runMessagesFor (4000);

    const auto timerThread = juce::String ("JUCE Timer");
    double wall = 0.0, process = 0.0, messageThread = 0.0, timers = 0.0;
    int wakeUps = 0;

    for (auto _ : state)
    {
        const auto startWall = std::chrono::steady_clock::now();
        const auto startProcess = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        const auto startThread = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
        const auto startTimers = threadCpuSeconds (timerThread);
        const auto end = startWall + std::chrono::seconds (1);

        // As the program's own loop: asleep until a message or a window event comes.
        while (std::chrono::steady_clock::now() < end)
            if (juce::dispatchNextMessageOnSystemQueue (false))
                ++wakeUps;

        wall += std::chrono::duration<double> (std::chrono::steady_clock::now() - startWall).count();
        process += cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - startProcess;
        messageThread += cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - startThread;
        timers += threadCpuSeconds (timerThread) - startTimers;
    }

    state.counters["messageThreadPercent"] = 100.0 * messageThread / wall;
    state.counters["timerThreadPercent"] = 100.0 * timers / wall;
    state.counters["editorPercent"] = 100.0 * (messageThread + timers) / wall;
    state.counters["processPercent"] = 100.0 * process / wall;
    state.counters["wakeUpsPerSecond"] = wakeUps / wall;

    editor.reset();
}

void BM_IdleWindowOverviewShown (benchmark::State& state) { idleWindow (state, Shown::overview); }
void BM_IdleWindowSpectrumShown (benchmark::State& state) { idleWindow (state, Shown::overviewAndSpectrum); }

BENCHMARK (BM_IdleWindowOverviewShown)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_IdleWindowSpectrumShown)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();

// One block of the audio callback while no note sounds, with the views the editor may show.
void audioBlockNoVoice (benchmark::State& state, Shown shown)
{
    constexpr int blockSize = 512;
    Processor processor;
    processor.prepareToPlay (48000.0, blockSize);
    processor.setSpectrumMode (shown != Shown::nothing, shown == Shown::overviewAndSpectrum);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    SpectrumSnapshot snapshot;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);

        // The editor's timer empties the FIFO a block or two at a time; here every block.
        processor.pullSpectrumSnapshot (snapshot);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
}

void BM_AudioBlockNoVoiceNothingShown (benchmark::State& state) { audioBlockNoVoice (state, Shown::nothing); }
void BM_AudioBlockNoVoiceOverviewShown (benchmark::State& state) { audioBlockNoVoice (state, Shown::overview); }
void BM_AudioBlockNoVoiceSpectrumShown (benchmark::State& state) { audioBlockNoVoice (state, Shown::overviewAndSpectrum); }

BENCHMARK (BM_AudioBlockNoVoiceNothingShown);
BENCHMARK (BM_AudioBlockNoVoiceOverviewShown);
BENCHMARK (BM_AudioBlockNoVoiceSpectrumShown);

// A processor that plays one low note on 40 slightly detuned sawtooth layers, as its spectrum
// view sees it block after block during the note's attack: every layer plays all 64 harmonics,
// so each snapshot shows 2,560 points, all of them moved since the block before.
std::vector<SpectrumSnapshot> fortyLayerSawNote()
{
    constexpr int blockSize = 512;
    Processor processor;
    auto saw = processor.getWaveform (0);
    setWaveformShape (saw, (int) WaveformShape::saw);
    processor.setWaveform (0, saw);
    processor.setWaveform (1, saw);

    juce::String error;
    if (! processor.applyScript ("layers = 40\n\ndef pitch(index):\n    return (index - 20) * 0.02\n", 1u, error))
        throw std::runtime_error (error.toStdString());

    processor.prepareToPlay (48000.0, blockSize);
    processor.setSpectrumMode (true, true);

    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<SpectrumSnapshot> snapshots;

    for (int block = 0; block < 4; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);

        processor.processBlock (buffer, midi);
        snapshots.emplace_back();
        processor.pullSpectrumSnapshot (snapshots.back());
    }

    return snapshots;
}

// The view at its width beside the editor at the editor's first height, in a parent that notes
// what it asks to repaint, and an image to paint it into with the software renderer, on the
// editor's background.
struct SpectrumFrame
{
    juce::Component parent;
    RepaintRecorder* repaints = new RepaintRecorder (parent);
    SpectrumView view;
    juce::Image image { juce::Image::ARGB, 248, 565, true, juce::SoftwareImageType() };

    SpectrumFrame()
    {
        parent.setCachedComponentImage (repaints);
        parent.setSize (image.getWidth(), image.getHeight());
        parent.setVisible (true);
        view.setSize (image.getWidth(), image.getHeight());
        parent.addAndMakeVisible (view);
        juce::Graphics (image).fillAll (palette::background);
    }

    // Only the view's own painting: what lies behind it is the editor's.
    template <typename Paint>
    void paint (Paint&& paintView)
    {
        juce::Graphics g (image);
        paintView (g);
    }
};

// A new frame of a sounding note, as the editor's timer brings it: the points of the next block
// (not timed), then what they changed painted, as the window repaints it.
void BM_SpectrumFrameFortyLayers (benchmark::State& state)
{
    const auto snapshots = fortyLayerSawNote();
    SpectrumFrame frame;
    frame.view.setData (snapshots.back(), 0);
    frame.paint ([&] (juce::Graphics& g) { frame.view.paintEntireComponent (g, true); }); // the view's first sight
    size_t next = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        frame.repaints->areas.clear();
        frame.view.setData (snapshots[next++ % snapshots.size()], 0);
        state.ResumeTiming();

        frame.paint ([&] (juce::Graphics& g)
        {
            g.reduceClipRegion (frame.repaints->areas);
            frame.view.paintEntireComponent (g, true);
        });
    }

    state.counters["points"] = frame.view.pointCount;
    state.counters["repainted"] = (double) frame.repaints->areas.getBounds().getHeight() / frame.view.getHeight();
}

// New frames with the whole view painted, as when the window shows it anew during a note: as
// the view paints, or shape by shape, as a scaled context gets it and as the view drew every
// frame before it kept a picture.
void wholeFrames (benchmark::State& state, bool shapeByShape)
{
    const auto snapshots = fortyLayerSawNote();
    SpectrumFrame frame;
    size_t next = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        frame.view.setData (snapshots[next++ % snapshots.size()], 0);
        state.ResumeTiming();

        frame.paint ([&] (juce::Graphics& g)
        {
            if (shapeByShape)
                frame.view.paintShapes (g);
            else
                frame.view.paintEntireComponent (g, true);
        });
    }
}

void BM_SpectrumWholeFrameFortyLayers (benchmark::State& state) { wholeFrames (state, false); }
void BM_SpectrumShapesFortyLayers (benchmark::State& state) { wholeFrames (state, true); }

// The whole view painted again with nothing changed, as when a window above it moves.
void BM_SpectrumRepaintFortyLayers (benchmark::State& state)
{
    SpectrumFrame frame;
    frame.view.setData (fortyLayerSawNote().back(), 0);

    for (auto _ : state)
        frame.paint ([&] (juce::Graphics& g) { frame.view.paintEntireComponent (g, true); });
}

// What the editor's timer spends on a new snapshot of the note.
void BM_SpectrumSetDataFortyLayers (benchmark::State& state)
{
    const auto snapshots = fortyLayerSawNote();
    SpectrumView view;
    view.setSize (248, 565);
    size_t next = 0;

    for (auto _ : state)
        view.setData (snapshots[next++ % snapshots.size()], 0);
}

BENCHMARK (BM_SpectrumFrameFortyLayers)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SpectrumWholeFrameFortyLayers)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SpectrumShapesFortyLayers)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SpectrumRepaintFortyLayers)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SpectrumSetDataFortyLayers)->Unit (benchmark::kMicrosecond);
} // namespace
} // namespace partiva

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
