/*
 * Drives 16 voices from MIDI events and renders them a block at a time. Each render first takes
 * over the program, reanalysing its formulas and emptying the voice caches when it changes, and
 * then refreshes the interleaved tables. It then mixes 64-sample chunks: the decaying tail of
 * stolen voices, each sounding voice run through the kernel between parameter updates, and a soft
 * clip. Parameter updates evaluate script formulas through per-voice caches, which bend,
 * layer-count and program changes invalidate. The results become per-layer targets for increment,
 * pan gains, sustain, morph, envelope rates and table choice.
 */
#include "VoiceEngine.h"

#include "EngineOutput.h"
#include "PassingClamp.h"
#include "script/Interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace partiva
{

namespace
{
// The tail falls to 1/e over this time: at 48000 Hz that is 72 samples, and prepare's coefficient
// is exp(-1/72), about 0.986 per sample.
constexpr double declickSeconds = 0.0015;
constexpr float quarterPi = 0.7853982f;

// Memo checks compare these bit patterns instead of using ==, so -0 differs from 0 and a NaN
// argument matches itself.
std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

bool isChannel (int channel) noexcept
{
    return channel >= 0 && channel < VoiceEngine::channelCount;
}

// The snapshot's count, kept inside the layer arrays whatever the caller passes.
int layerCountOf (const ParameterSnapshot& snapshot) noexcept
{
    return std::clamp (static_cast<int> (snapshot.layerCount), 1, maxLayers);
}

// The stealing order: a released key goes before a held one, then the older note-on.
bool shouldStealBefore (const Voice& a, const Voice& b) noexcept
{
    if (a.keyHeld != b.keyHeld)
        return ! a.keyHeld;

    return a.order < b.order;
}
} // namespace

VoiceEngine::VoiceEngine() noexcept
    : layerKernel (kernel::bestKernel())
{
}

void VoiceEngine::prepare (double newSampleRate) noexcept
{
    // A rate at or below 1 becomes 1, so the divisions by sampleRate and the tail coefficient stay
    // finite.
    sampleRate = newSampleRate > 1.0 ? newSampleRate : 1.0;

    for (auto& voice : voices)
        voice = Voice {};

    sustainPedal.fill (false);
    pitchBend.fill (0.0f);
    noteCounter = 0;
    renderedSamples = 0;
    tailLeft = 0.0f;
    tailRight = 0.0f;
    invalidValue = false;
    tailCoefficient = static_cast<float> (std::exp (-1.0 / (sampleRate * declickSeconds)));

    programWatch.forget();
    formulaLayerCount = 0;
}

void VoiceEngine::noteOn (int channel, int note, float velocity) noexcept
{
    if (! isChannel (channel) || note < 0 || note > 127)
        return;

    // A free voice is taken first, the lowest index among them; a voice is stolen only when all 16
    // are sounding.
    int chosen = -1;

    for (int v = 0; v < voiceCount && chosen < 0; ++v)
        if (voices[(size_t) v].note < 0)
            chosen = v;

    if (chosen < 0)
    {
        // Every voice is compared with shouldStealBefore: of two released voices with orders 5 and
        // 9, the one with order 5 is stolen.
        chosen = 0;

        for (int v = 1; v < voiceCount; ++v)
            if (shouldStealBefore (voices[(size_t) v], voices[(size_t) chosen]))
                chosen = v;
    }

    auto& voice = voices[(size_t) chosen];

    // The stolen voice's last output fades out through the tail instead of stopping dead.
    tailLeft = tailLeft + voice.lastLeft;
    tailRight = tailRight + voice.lastRight;

    // Resetting the whole voice discards the stolen note's caches, memos and glide state before
    // the new note's fields are set.
    voice = Voice {};
    voice.note = note;
    voice.channel = channel;
    voice.keyHeld = true;
    // Orders start at 1 and rise with each note-on, so stealing, noteOff and snapshotNewestVoice
    // can tell older notes from newer ones.
    voice.order = ++noteCounter;
    voice.velocity = velocity;
    // Equal temperament with note 69 at 440 Hz: note 81 gives 880 Hz and note 57 gives 220 Hz.
    voice.frequency = std::exp2 (static_cast<float> (note - 69) / 12.0f) * 440.0f;

    // Every layer starts in attack, including layers beyond the present layer count.
    for (auto& stage : voice.layers.stage)
        stage = static_cast<std::int32_t> (EnvelopeStage::attack);
}

void VoiceEngine::noteOff (int channel, int note) noexcept
{
    if (! isChannel (channel))
        return;

    Voice* oldest = nullptr;

    // Only the oldest held instance of this note on this channel is released, so a note struck
    // twice needs two note-offs.
    for (auto& voice : voices)
        if (voice.note >= 0 && voice.note == note && voice.channel == channel && voice.keyHeld
            && (oldest == nullptr || voice.order < oldest->order))
            oldest = &voice;

    if (oldest == nullptr)
        return;

    // With the pedal down the key counts as released, but its layers keep sounding until the pedal
    // comes up.
    oldest->keyHeld = false;

    if (! sustainPedal[(size_t) channel])
        oldest->releaseLayers();
}

void VoiceEngine::setSustainPedal (int channel, bool down) noexcept
{
    if (! isChannel (channel))
        return;

    sustainPedal[(size_t) channel] = down;

    // Pressing the pedal changes nothing else; lifting it releases every sounding voice of the
    // channel whose key is already up.
    if (down)
        return;

    for (auto& voice : voices)
        if (voice.note >= 0 && voice.channel == channel && ! voice.keyHeld)
            voice.releaseLayers();
}

void VoiceEngine::setPitchWheel (int channel, int value) noexcept
{
    if (! isChannel (channel))
        return;

    // 64-bit, so that a value outside the 14 bits cannot overflow.
    const auto doubled = 2 * (static_cast<std::int64_t> (value) - 8192);
    // Each side is scaled on its own so that both ends map exactly. 16383 gives 16382 / 8191 = +1,
    // 0 gives -16384 / 8192 = -1, and 8192 gives 0.
    const float bend = doubled > 0 ? static_cast<float> (doubled) / 8191.0f
                                   : static_cast<float> (doubled) / 8192.0f;

    // Functions that read pitch are forgotten only on a real change, compared by bits, and only
    // for voices on this channel.
    if (bitsOf (bend) != bitsOf (pitchBend[(size_t) channel]))
    {
        pitchBend[(size_t) channel] = bend;
        forgetFormulas (true, false, channel);
    }
}

void VoiceEngine::allNotesOff (int channel, bool allSoundOff) noexcept
{
    if (! isChannel (channel))
        return;

    for (auto& voice : voices)
    {
        if (voice.note < 0 || voice.channel != channel)
            continue;

        voice.keyHeld = false;

        // All sound off silences the voice at once by resetting it; otherwise its layers go to
        // release.
        if (allSoundOff)
            voice = Voice {};
        else
            voice.releaseLayers();
    }
}

bool VoiceEngine::takeInvalidValueFlag() noexcept
{
    // Reading clears the flag, so each raising is reported once.
    const bool raised = invalidValue;
    invalidValue = false;
    return raised;
}

ScriptInputs VoiceEngine::makeInputs (const Voice& voice, int layerCount, std::uint64_t sampleClock) const noexcept
{
    ScriptInputs inputs;
    // ltime counts the voice's own samples and gtime the engine clock, both in seconds.
    inputs.ltime = static_cast<double> (voice.age) / sampleRate;
    inputs.gtime = static_cast<double> (sampleClock) / sampleRate;
    // Pitch is in semitones: note 60 with the bend fully up gives 61.
    inputs.pitch = static_cast<float> (voice.note) + pitchBend[(size_t) voice.channel];
    inputs.layers = layerCount;
    return inputs;
}

void VoiceEngine::forgetFormulas (bool pitchReaders, bool layerReaders, int channel) noexcept
{
    for (auto& voice : voices)
    {
        // A channel of -1 selects every voice.
        if (channel >= 0 && voice.channel != channel)
            continue;

        for (int kind = 0; kind < parameterKindCount; ++kind)
        {
            const auto& reads = dependencies[(size_t) kind];

            // Only kinds whose analysed function reads the changed input lose their cached values;
            // the other kinds keep theirs.
            if ((pitchReaders && reads.readsPitch) || (layerReaders && reads.readsLayers))
                voice.formulas.forgetKind (kind);
        }
    }
}

void VoiceEngine::takeOverProgram (const Program& program, int layerCount) noexcept
{
    // For a new program each kind's dependencies are reanalysed, its functions are queued for
    // re-encoding and every voice's cache is emptied.
    if (programWatch.changed (program))
    {
        for (int kind = 0; kind < parameterKindCount; ++kind)
            dependencies[(size_t) kind] = analyseFormula (program.script, kind);

        formulaCodes.takeOver();

        for (auto& voice : voices)
            voice.formulas = FormulaCache {};
    }
    else if (layerCount != formulaLayerCount)
    {
        // With the same program, a new layer count outdates only the functions that read the layer
        // count, in every voice.
        forgetFormulas (false, true, -1);
    }

    formulaLayerCount = layerCount;

    // One function of a new program a block keeps the work of a program change small.
    formulaCodes.buildPending (program, 1);
}

float VoiceEngine::evaluateFormula (Voice& voice, const Program& program, int kind, const ScriptInputs& inputs,
                                    int layerNumber, float fallback) noexcept
{
    // Global kinds (layer 0) and layer 1 share cache entry 0; layer n uses entry n - 1.
    const int entry = layerNumber > 0 ? layerNumber - 1 : 0;
    float value;

    // A cached value returns at once, and so does a cached failure, which gives the fallback and
    // raises the invalid flag again.
    if (takeCached (voice, kind, entry, fallback, value))
        return value;

    double result;
    // A one-layer run: the address of layerNumber serves as a list of one.
    formulaCodes.run (program, kind, inputs, &layerNumber, 1, &result);
    return takeResult (voice, kind, entry, result, fallback);
}

void VoiceEngine::evaluateLayers (Voice& voice, const Program& program, int kind, const ScriptInputs& inputs,
                                  const ParameterSnapshot& snapshot, int layerCount) noexcept
{
    const auto parameter = static_cast<ParameterIndex> (kind);
    const int slot = layerSlotOf (parameter);
    // pending holds layer numbers from 1 to 40, as run takes them; results come back in the same
    // order.
    int pending[maxLayers] {};
    int count = 0;

    // For a cacheable kind only layers without a cache entry are queued; takeCached writes a
    // cached value straight into formulaValues.
    if (dependencies[(size_t) kind].cacheable)
    {
        for (int j = 0; j < layerCount; ++j)
            if (voice.layers.stageOf (j) != EnvelopeStage::off
                && ! takeCached (voice, kind, j, snapshot.layerValue (j, parameter), formulaValues[j][slot]))
                pending[count++] = j + 1;
    }
    else
    {
        // Functions that are not cacheable run for every sounding layer on each update.
        for (int j = 0; j < layerCount; ++j)
            if (voice.layers.stageOf (j) != EnvelopeStage::off)
                pending[count++] = j + 1;
    }

    // When every layer is cached or off, nothing is run.
    if (count == 0)
        return;

    double results[maxLayers];
    formulaCodes.run (program, kind, inputs, pending, count, results);

    for (int i = 0; i < count; ++i)
    {
        const int j = pending[i] - 1;
        // takeResult converts the result, flags any failure and fills cache entry j just as
        // evaluateFormula would.
        formulaValues[j][slot] = takeResult (voice, kind, j, results[i], snapshot.layerValue (j, parameter));
    }
}

void VoiceEngine::updateVoiceParameters (Voice& voice, const Program& program, const ParameterSnapshot& snapshot,
                                         std::uint64_t sampleClock) noexcept
{
    const int layerCount = layerCountOf (snapshot);
    const auto inputs = makeInputs (voice, layerCount, sampleClock);
    // jump is true only on the voice's first update, which clears firstUpdate at its end; later
    // updates pass false to every setTarget.
    const bool jump = voice.firstUpdate;

    voice.outputGain.setTarget (evaluate (voice, program, output, inputs, 0, snapshot.output), jump);

    // Loudness is shared out by the square root of the layer count: velocity 1 with 4 layers gives
    // 0.55 / 2 = 0.275.
    const float base = (voice.velocity * 0.55f) / std::sqrt (static_cast<float> (layerCount));
    // Full bend of ±1 semitone becomes ±100 cents.
    const float bendCents = pitchBend[(size_t) voice.channel] * 100.0f;
    const float rate = static_cast<float> (sampleRate);
    // The order of layerMorphSource, written out on the two flags: branching on the source
    // itself costs this loop an instruction per layer.
    const bool layerMorphFormula = dependencies[layerMorph].defined;
    const bool globalMorphFormula = dependencies[morph].defined;
    bool globalMorphKnown = false;
    float globalMorph = 0.0f;

    auto& ls = voice.layers;
    auto& memo = voice.memo;

    // Every function of a per-layer kind for all sounding layers at once: they read the same
    // inputs, and nothing depends on the order of evaluations.
    for (int kind = firstLayerKind; kind < firstLayerKind + layerKindCount; ++kind)
        if (dependencies[(size_t) kind].defined)
            evaluateLayers (voice, program, kind, inputs, snapshot, kind == ratio ? std::min (layerCount, ratioLayerCount) : layerCount);

    // For each layer kind this records whether valueOf reads the formula row or the snapshot row.
    bool formulaKinds[layerKindCount];

    for (int k = 0; k < layerKindCount; ++k)
        formulaKinds[k] = dependencies[(size_t) layerKindAt (k)].defined;

    for (int n = 1; n <= layerCount; ++n)
    {
        const int j = n - 1;

        // Layers that are off keep their last targets and cost nothing here.
        if (ls.stageOf (j) == EnvelopeStage::off)
            continue;

        // The layer's value of a kind: its formula's where the script defines one, else the parameter's.
        const float* const rows[2] = { snapshot.values[(size_t) j].data(), formulaValues[j] };
        const auto valueOf = [&] (ParameterIndex kind) noexcept
        {
            const int k = layerSlotOf (kind);
            return rows[formulaKinds[k] ? 1 : 0][k];
        };

        // Only the first ratioLayerCount layers have a ratio; the others sound at the voice
        // frequency times their pitch factor.
        const float ratioValue = n <= ratioLayerCount ? valueOf (ratio) : 1.0f;
        const float p = valueOf (pitch);
        const float d = valueOf (detune);

        // Pitch in semitones plus detune and bend in cents, expressed in octaves: pitch 12 with no
        // detune or bend gives exponent 1, which doubles the frequency.
        const float exponent = ((d + p * 100.0f) + bendCents) / 1200.0f;

        // exp2 is recomputed only when the bits of its argument change, so a steady layer skips
        // it.
        if (! memo.exp2Known[j] || memo.exp2Argument[j] != bitsOf (exponent))
        {
            memo.exp2Value[j] = std::exp2 (exponent);
            memo.exp2Argument[j] = bitsOf (exponent);
            memo.exp2Known[j] = true;
        }

        // f is the phase increment per sample: ratio 2 on a 440 Hz note at 44100 Hz gives 880 /
        // 44100, about 0.01995.
        const float f = ((ratioValue * voice.frequency) * memo.exp2Value[j]) / rate;
        // An increment of 0.44 or less gives 1, 0.46 gives 0.5, and 0.48 or more gives 0,
        // silencing layers as they near 0.5 cycles per sample.
        const float fade = clampTo ((0.48f - f) * 25.0f, 0.0f, 1.0f);

        const float amp = (valueOf (gain) * base) * fade;
        // Pan from -1 to 1 maps to an angle from 0 to π/2, with cos feeding the left and sin the
        // right: pan 0 gives about 0.707 to each side.
        const float angle = (valueOf (pan) + 1.0f) * quarterPi;

        if (! memo.angleKnown[j] || memo.angleArgument[j] != bitsOf (angle))
        {
            memo.cosValue[j] = std::cos (angle);
            memo.sinValue[j] = std::sin (angle);
            memo.angleArgument[j] = bitsOf (angle);
            memo.angleKnown[j] = true;
        }

        ls.phaseIncrement.setTarget (j, f, jump);
        ls.gainLeft.setTarget (j, memo.cosValue[j] * amp, jump);
        ls.gainRight.setTarget (j, memo.sinValue[j] * amp, jump);
        ls.sustain.setTarget (j, valueOf (sustain), jump);

        float layerMorphTarget;

        if (layerMorphFormula)
        {
            layerMorphTarget = valueOf (layerMorph);
        }
        else if (globalMorphFormula)
        {
            // One value for all layers of this update.
            if (! globalMorphKnown)
            {
                globalMorph = evaluate (voice, program, morph, inputs, 0, snapshot.morph);
                globalMorphKnown = true;
            }

            layerMorphTarget = globalMorph;
        }
        else
        {
            layerMorphTarget = combinedLayerMorph (snapshot.morph, snapshot.layerValue (j, layerMorph), program.legacyMorphReference);
        }

        ls.morph.setTarget (j, layerMorphTarget, jump);

        // Per-sample rates from times in seconds: a 0.5 s attack at 48000 Hz gives 1 / 24000.
        ls.attackRate[j] = 1.0f / (valueOf (attack) * rate);
        ls.decayRate[j] = 1.0f / (valueOf (decay) * rate);
        ls.releaseRate[j] = 1.0f / (valueOf (release) * rate);

        // The larger of the present and the target increment, so the table also suits the glide.
        const float present = ls.phaseIncrement.current[j];
        // Example: an increment of 0.01 gives headroom 46, whose log2 is about 5.52, so the
        // position is 4.52: table 4 blended 0.52 toward table 5.
        const float headroom = 0.46f / (present < f ? f : present);

        if (! memo.log2Known[j] || memo.log2Argument[j] != bitsOf (headroom))
        {
            memo.log2Value[j] = std::log2 (headroom);
            memo.log2Argument[j] = bitsOf (headroom);
            memo.log2Known[j] = true;
        }

        // A NaN position falls back to table 0 so that the index always names a table.
        const float y = memo.log2Value[j] - 1.0f;
        // The clamp at 6 lets table 6 appear only with fraction 0, as lookupPartialTable requires;
        // lower increments choose higher tables.
        const float position = y > 6.0f ? 6.0f : (y >= 0.0f ? y : 0.0f);
        const int index = static_cast<int> (position);
        ls.tableIndex[j] = index;
        ls.tableFraction[j] = position - static_cast<float> (index);
    }

    // The next update falls due after updatePeriod samples, which renderVoice counts down.
    voice.samplesToUpdate = updatePeriod;
    voice.firstUpdate = false;
}

int VoiceEngine::renderVoice (Voice& voice, const Program& program, const ParameterSnapshot& snapshot,
                              int layerCount, std::uint64_t chunkClock, int count, float* outLeft, float* outRight) noexcept
{
    kernel::LayerRun layerRun;
    layerRun.layers = &voice.layers;
    layerRun.interleaved = interleavedTables.data();
    layerRun.productsLeft = productsLeft;
    layerRun.productsRight = productsRight;
    layerRun.sumsLeft = sumsLeft;
    layerRun.sumsRight = sumsRight;
    layerRun.active = activeSamples;
    layerRun.layerCount = layerCount;
    int i = 0;

    while (i < count)
    {
        // Updates happen at the voice's own period, with the clock of the sample they fall on.
        if (voice.samplesToUpdate <= 0)
            updateVoiceParameters (voice, program, snapshot, chunkClock + (std::uint64_t) i);

        // A run ends at the next update or at the end of the count, whichever comes first, so no
        // run spans an update.
        const int run = std::min (voice.samplesToUpdate, count - i);
        // Flags are cleared before each run, so any sample the kernel leaves at 0 means the voice
        // has fallen silent.
        std::memset (activeSamples, 0, sizeof (activeSamples));
        layerRun.sampleCount = run;
        layerKernel.renderLayers (layerRun);

        for (int k = 0; k < run; ++k)
        {
            const float level = voice.outputGain.next();
            --voice.samplesToUpdate;
            ++voice.age;

            // The last output is kept so that a steal can pass it on to the tail.
            voice.lastLeft = sumsLeft[k] * level;
            voice.lastRight = sumsRight[k] * level;
            outLeft[i + k] = voice.lastLeft;
            outRight[i + k] = voice.lastRight;

            // Free from the next sample on: nothing below the layer count is left to visit.
            if (activeSamples[k] == 0)
            {
                // Samples after this one are not written; render mixes only the returned count.
                voice.note = -1;
                return i + k + 1;
            }
        }

        i += run;
    }

    return count;
}

void VoiceEngine::render (const Program& program, const ParameterSnapshot& snapshot,
                          float* left, float* right, int count) noexcept
{
    if (count <= 0 || left == nullptr)
        return;

    // The snapshot's layer count, clamped to 1 to 40, holds for the whole block.
    const int layerCount = layerCountOf (snapshot);
    // Program take-over and the table refresh happen once a block, before any voice renders.
    takeOverProgram (program, layerCount);
    interleavedTables.follow (program.tablesA, program.tablesB);

    for (int done = 0; done < count;)
    {
        // For example, 150 samples render as chunks of 64, 64 and 22.
        const int n = std::min (chunkSize, count - done);

        for (int i = 0; i < n; ++i)
        {
            // Each chunk starts from the tail of stolen voices, which shrinks by tailCoefficient
            // every sample.
            mixLeft[i] = tailLeft;
            mixRight[i] = tailRight;
            tailLeft = tailLeft * tailCoefficient;
            tailRight = tailRight * tailCoefficient;
        }

        // Voices are independent within a block, so each renders the chunk in one go; adding
        // them in index order keeps every sample's sum in the order of the voices.
        for (auto& voice : voices)
        {
            if (voice.note < 0)
                continue;

            // Each voice gets the engine clock of the chunk's first sample; voiceLeft and
            // voiceRight are reused for every voice.
            const int sounded = renderVoice (voice, program, snapshot, layerCount, renderedSamples + (std::uint64_t) done,
                                             n, voiceLeft, voiceRight);

            // Only the sounded samples are added, since a voice that fell silent mid-chunk wrote
            // nothing after that sample.
            for (int i = 0; i < sounded; ++i)
            {
                mixLeft[i] = mixLeft[i] + voiceLeft[i];
                mixRight[i] = mixRight[i] + voiceRight[i];
            }
        }

        if (right == nullptr)
        {
            // Mono adds both sides and scales them by about 0.707 before the clip.
            for (int i = 0; i < n; ++i)
                left[done + i] = softClip ((mixRight[i] + mixLeft[i]) * monoFoldFactor);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                left[done + i] = softClip (mixLeft[i]);
                right[done + i] = softClip (mixRight[i]);
            }
        }

        done += n;
    }

    // The clock advances once per block; the chunks above read it as renderedSamples + done.
    renderedSamples += (std::uint64_t) count;
}

void VoiceEngine::snapshotNewestVoice (SpectrumSnapshot& out, int layerCount, bool withLayers) const noexcept
{
    // With no sounding voice, out keeps these defaults: pitch 60, one layer, note -1 and empty
    // layers.
    out.inputs = ScriptInputs {};
    out.inputs.ltime = 0.0;
    out.inputs.gtime = 0.0;
    out.inputs.pitch = 60.0f;
    out.inputs.layers = 1;
    out.note = -1;
    out.layers.fill (LayerSnapshot {});

    const Voice* newest = nullptr;

    // The newest voice is the sounding one with the highest note-on order.
    for (const auto& voice : voices)
        if (voice.note >= 0 && (newest == nullptr || voice.order > newest->order))
            newest = &voice;

    if (newest == nullptr)
        return;

    out.note = newest->note;
    out.inputs.ltime = static_cast<double> (newest->age) / sampleRate;
    out.inputs.gtime = static_cast<double> (renderedSamples) / sampleRate;
    out.inputs.pitch = static_cast<float> (newest->note) + pitchBend[(size_t) newest->channel];
    out.inputs.layers = layerCount;

    if (! withLayers)
        return;

    const auto& ls = newest->layers;
    const float rate = static_cast<float> (sampleRate);
    // Only the first layerCount entries are filled; the rest keep the defaults set above.
    const int filled = std::clamp (layerCount, 0, maxLayers);

    for (int j = 0; j < filled; ++j)
    {
        auto& layer = out.layers[(size_t) j];
        // Frequency in Hz from the present increment; amplitude is the louder pan side times the
        // envelope and the output gain.
        layer.frequency = rate * ls.phaseIncrement.current[j];
        layer.amplitude = std::max (ls.gainLeft.current[j], ls.gainRight.current[j]) * ls.envelope[j] * newest->outputGain.current;
        layer.morph = ls.morph.current[j];
        layer.tableFraction = ls.tableFraction[j];
        layer.tableIndex = ls.tableIndex[j];
    }
}

} // namespace partiva
