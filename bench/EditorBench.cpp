// What the editor costs while it shows: its 30 Hz timer with an idle processor (nothing
// changed; no view on screen, the layer overview on screen, which is refreshed on every tick,
// and the spectrum shown as well), the editor in a window left alone for a while, the audio
// callback with no voice sounding, as the editor's views leave it, and one frame of the spectrum
// view with a note of 40 sawtooth layers, painted with JUCE's software renderer at the view's
// typical size. Needs an X display (tests/editor/with-display.sh).

#include "editor/Editor.h"
#include "editor/EditorTestAccess.h"
#include "editor/Palette.h"
#include "editor/RepaintRecorder.h"
#include "editor/SpectrumView.h"
#include "processor/Processor.h"
#include "support/MessageLoop.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <stdexcept>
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
