// The editor's 30 Hz timer with an idle processor: what every tick costs when nothing has
// changed, with no view on screen, with the layer overview on screen (it is refreshed on every
// tick), and with the spectrum shown as well. Needs an X display (tests/editor/with-display.sh).

#include "editor/Editor.h"
#include "editor/EditorTestAccess.h"
#include "processor/Processor.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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
