/*
 * Implements a scalar, sample-by-sample model of the voice engine, plus helpers that set up and
 * compare engines. ReferenceVoiceEngine works on 16 voices with up to 40 layers each. Note, pedal,
 * wheel and all-notes-off calls change voice state. render mixes the voices and refreshes each
 * voice's ramps, rates and table choice from the script and snapshot every 32 samples. prepare
 * sets the rate and tail coefficient and clears all state, so it comes before rendering.
 * compareEngines checks a VoiceEngine's state field by field, bit for bit, against this model, and
 * EngineRig, makeProgram and defaultSnapshot build the program and parameters used.
 */
#include "ReferenceVoiceEngine.h"

#include "engine/PartialTableBuilder.h"
#include "script/Interpreter.h"
#include "script/CompileScript.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace partiva::test
{

namespace
{
// A layer runs attack, then decay, then sustain, and can enter release from any of these when let
// go. off marks a finished layer that both update and render skip.
constexpr int off = 4, attackStage = 0, decayStage = 1, sustainStage = 2, releaseStage = 3;

float clampTo (float x, float low, float high)
{
    return x < low ? low : (x > high ? high : x);
}

// Passes samples within ±0.8 unchanged and bends larger magnitudes smoothly toward 1 while keeping
// the sign. For example, 1.0 becomes 0.8 + 0.2 * tanh(1), about 0.952.
float clip (float x)
{
    if (std::fabs (x) <= 0.8f)
        return x;

    return std::copysign (0.8f + 0.2f * tanhf ((std::fabs (x) - 0.8f) * 5.0f), x);
}

bool validChannel (int channel)
{
    return channel >= 0 && channel < 16;
}

// Holds the layer count to 1..40 whatever the snapshot contains, so 0 becomes 1.
int snapshotLayerCount (const ParameterSnapshot& snapshot)
{
    return std::clamp ((int) snapshot.layerCount, 1, 40);
}
} // namespace

// A jump snaps current to the value, which makes the step zero. Otherwise the step covers the gap
// in 32 calls to next, the length of the update interval; for example, going from 0 to 1 adds
// 0.03125 per call.
void ReferenceRamp::setTarget (float value, bool jump)
{
    if (jump)
        current = value;

    target = value;
    step = (value - current) * 0.03125f;
}

// Adds the step with no clamp at the target. render calls setTarget again after 32 samples, by
// which point current has reached the target up to rounding.
float ReferenceRamp::next()
{
    current = current + step;
    return current;
}

// A layer already releasing or off keeps its state, so a repeated release does not restart the
// fade. Otherwise the fade starts from the present envelope level, whatever stage the layer was
// in.
void ReferenceLayer::release()
{
    if (stage == releaseStage || stage == off)
        return;

    releaseLevel = envelope;
    stageProgress = 0.0f;
    stage = releaseStage;
}

void ReferenceVoice::releaseLayers()
{
    for (auto& layer : layers)
        layer.release();
}

// The rate floor of 1 keeps the later divisions by sampleRate finite. tailCoefficient gives the
// carried-over tail a 1.5 ms time constant: at 48000 Hz the per-sample factor is exp(-1/72), about
// 0.9862.
void ReferenceVoiceEngine::prepare (double rate)
{
    sampleRate = rate > 1.0 ? rate : 1.0;

    for (auto& voice : voices)
        voice = ReferenceVoice {};

    sustainPedal.fill (false);
    pitchBend.fill (0.0f);
    noteCounter = 0;
    renderedSamples = 0;
    tailLeft = 0.0f;
    tailRight = 0.0f;
    invalidValue = false;
    tailCoefficient = (float) std::exp (-1.0 / (sampleRate * 0.0015));
}

// Invalid channels and notes outside 0..127 are ignored. The first free voice is taken. When none
// is free, the voice to steal is the oldest whose key is released, or the oldest overall if every
// key is held.
void ReferenceVoiceEngine::noteOn (int channel, int note, float velocity)
{
    if (! validChannel (channel) || note < 0 || note > 127)
        return;

    int chosen = -1;

    for (int v = 0; v < 16; ++v)
    {
        if (voices[(size_t) v].note < 0)
        {
            chosen = v;
            break;
        }
    }

    if (chosen < 0)
    {
        for (int v = 0; v < 16; ++v)
        {
            // The first voice only seeds the comparison.
            if (chosen < 0)
            {
                chosen = v;
                continue;
            }

            const auto& candidate = voices[(size_t) v];
            const auto& best = voices[(size_t) chosen];

            if (! candidate.keyHeld && best.keyHeld)
                chosen = v;
            else if (candidate.keyHeld == best.keyHeld && candidate.order < best.order)
                chosen = v;
        }
    }

    auto& voice = voices[(size_t) chosen];
    // The replaced voice's last output joins the decaying tail, so reusing a voice fades its sound
    // out instead of cutting it off in one sample.
    tailLeft += voice.lastLeft;
    tailRight += voice.lastRight;

    voice = ReferenceVoice {};
    voice.note = note;
    voice.channel = channel;
    voice.keyHeld = true;
    // order rises by one per note, which gives stealing, noteOff and snapshotNewestVoice their
    // ranking by age.
    noteCounter = noteCounter + 1;
    voice.order = noteCounter;
    voice.velocity = velocity;
    // Equal temperament around note 69 at 440 Hz: note 81 gives 880 Hz and note 60 about 261.6 Hz.
    voice.frequency = exp2f ((float) (note - 69) / 12.0f) * 440.0f;

    // Every layer slot starts in attack, including slots beyond the current layer count, which
    // render does not touch.
    for (auto& layer : voice.layers)
        layer.stage = attackStage;
}

// When the same note is held more than once on a channel, the oldest held voice is the one
// released. While the channel's pedal is down the key is only marked released and the layers keep
// sounding.
void ReferenceVoiceEngine::noteOff (int channel, int note)
{
    if (! validChannel (channel))
        return;

    ReferenceVoice* found = nullptr;

    for (auto& voice : voices)
        if (voice.note >= 0 && voice.note == note && voice.channel == channel && voice.keyHeld)
            if (found == nullptr || voice.order < found->order)
                found = &voice;

    if (found == nullptr)
        return;

    found->keyHeld = false;

    if (! sustainPedal[(size_t) channel])
        found->releaseLayers();
}

void ReferenceVoiceEngine::setSustainPedal (int channel, bool down)
{
    if (! validChannel (channel))
        return;

    sustainPedal[(size_t) channel] = down;

    // Lifting the pedal releases every sounding voice on the channel whose key was already let go;
    // held keys keep playing.
    if (! down)
        for (auto& voice : voices)
            if (voice.note >= 0 && voice.channel == channel && ! voice.keyHeld)
                voice.releaseLayers();
}

// Maps wheel values 0 to 16383 around the centre 8192 to ±2 semitones. It divides by 8191 above
// the centre and 8192 below, so both ends reach exactly 2: 16383 gives 2.0 and 0 gives -2.0. The
// difference is taken in long long so d + d cannot overflow int.
void ReferenceVoiceEngine::setPitchWheel (int channel, int value)
{
    if (! validChannel (channel))
        return;

    const long long d = (long long) value - 8192;

    if (d > 0)
        pitchBend[(size_t) channel] = (float) (d + d) / 8191.0f;
    else
        pitchBend[(size_t) channel] = (float) (d + d) / 8192.0f;
}

void ReferenceVoiceEngine::allNotesOff (int channel, bool allSoundOff)
{
    if (! validChannel (channel))
        return;

    for (auto& voice : voices)
    {
        if (voice.note < 0 || voice.channel != channel)
            continue;

        voice.keyHeld = false;

        // All sound off replaces the voice with a default one at once, bypassing the tail.
        // Otherwise the layers go into release.
        if (allSoundOff)
            voice = ReferenceVoice {};
        else
            voice.releaseLayers();
    }
}

// Reads and clears the flag that script evaluation raises, so each invalid value is reported once.
bool ReferenceVoiceEngine::takeInvalidValueFlag()
{
    const bool result = invalidValue;
    invalidValue = false;
    return result;
}

// Times are in seconds, with ltime taken from the voice's sample age and gtime from the clock
// passed in. Pitch is the note plus the channel's bend in semitones.
ScriptInputs ReferenceVoiceEngine::makeInputs (const ReferenceVoice& voice, int layerCount, std::uint64_t clock) const
{
    ScriptInputs inputs;
    inputs.ltime = (double) voice.age / sampleRate;
    inputs.gtime = (double) clock / sampleRate;
    inputs.pitch = (float) voice.note + pitchBend[(size_t) voice.channel];
    inputs.layers = layerCount;
    return inputs;
}

void ReferenceVoiceEngine::updateVoiceParameters (ReferenceVoice& voice, const Program& program,
                                                  const ParameterSnapshot& snapshot, std::uint64_t clock)
{
    const int layerCount = snapshotLayerCount (snapshot);
    const auto& script = program.script;
    const auto inputs = makeInputs (voice, layerCount, clock);
    // The first update after a note on jumps every ramp to its target, so the note starts at its
    // settings instead of gliding from the ramps' default values.
    const bool jump = voice.firstUpdate;

    // Each value comes from the script for that parameter kind and layer, with the snapshot value
    // passed as fallback; invalid results set invalidValue.
    auto eval = [&] (int kind, int layerNumber, float fallback)
    {
        return evaluateParameterFunction (script, kind, inputs, layerNumber, program.seed, fallback, &invalidValue);
    };

    voice.outputGain.setTarget (eval (2, 0, snapshot.output), jump);

    // Velocity is scaled by 0.55 and divided by the square root of the layer count, so four layers
    // at velocity 1 get 0.275 each.
    const float base = (voice.velocity * 0.55f) / sqrtf ((float) layerCount);
    const float bendCents = pitchBend[(size_t) voice.channel] * 100.0f;

    for (int n = 1; n <= layerCount; ++n)
    {
        auto& layer = voice.layers[(size_t) (n - 1)];

        if (layer.stage == off)
            continue;

        const auto& v = snapshot.values[(size_t) (n - 1)];

        float ratio = 1.0f;

        // Only the first 10 layers get a frequency ratio; later layers stay at the note frequency.
        if (n <= 10)
            ratio = eval (3, n, v[0]);

        const float p = eval (4, n, v[1]);
        const float d = eval (5, n, v[2]);
        // f is the phase increment in cycles per sample: the ratio times the note frequency,
        // shifted by d in cents, p in semitones and the wheel bend, then divided by the rate. Note
        // 69 at 48000 Hz with no shift gives about 0.00917.
        const float f = ((ratio * voice.frequency) * exp2f (((d + p * 100.0f) + bendCents) / 1200.0f)) / (float) sampleRate;
        // Fades a layer as its increment approaches half the rate: full level up to 0.44, half at
        // 0.46 and zero from 0.48.
        const float fade = clampTo ((0.48f - f) * 25.0f, 0.0f, 1.0f);
        const float gain = eval (6, n, v[3]);
        const float amp = (gain * base) * fade;
        const float pan = eval (7, n, v[4]);
        // Pan -1 to 1 becomes an angle from 0 to π/2, giving equal-power gains. Pan 0 puts about
        // 0.707 on each side, and pan -1 is fully left.
        const float angle = (pan + 1.0f) * 0.7853982f;

        layer.phaseIncrement.setTarget (f, jump);
        layer.gainLeft.setTarget (cosf (angle) * amp, jump);
        layer.gainRight.setTarget (sinf (angle) * amp, jump);
        layer.sustain.setTarget (eval (10, n, v[7]), jump);

        float morph;

        // Morph comes from a per-layer script function if there is one, else from the global one.
        // Failing both, it is the snapshot morph plus the layer's offset minus the program's
        // reference, held to 0..1.
        if (scriptHasFunction (script, 12))
            morph = eval (12, n, v[9]);
        else if (scriptHasFunction (script, 1))
            morph = eval (1, 0, snapshot.morph);
        else
            morph = clampTo (snapshot.morph + v[9] - program.legacyMorphReference, 0.0f, 1.0f);

        layer.morph.setTarget (morph, jump);

        // Rates are progress per sample, so a stage of t seconds lasts t * sampleRate samples. For
        // example, 0.01 s at 48000 Hz advances by 1/480 per sample.
        layer.attackRate = 1.0f / (eval (8, n, v[5]) * (float) sampleRate);
        layer.decayRate = 1.0f / (eval (9, n, v[6]) * (float) sampleRate);
        layer.releaseRate = 1.0f / (eval (11, n, v[8]) * (float) sampleRate);

        // Choosing the table from the larger of the current and target increments keeps it valid
        // for the highest increment the coming ramp passes through.
        const float larger = layer.phaseIncrement.current < f ? f : layer.phaseIncrement.current;
        // y falls by one for each doubling of the increment and is held to 0..6. Its integer part
        // picks the table and the remainder the blend toward the next one. For f = 0.01, log2(46)
        // - 1 is about 4.52, giving table 4 with fraction 0.52.
        float y = log2f (0.46f / larger) - 1.0f;
        y = y > 6.0f ? 6.0f : (y >= 0.0f ? y : 0.0f);
        layer.tableIndex = (int) y;
        layer.tableFraction = y - (float) layer.tableIndex;
    }

    // The next update comes after 32 rendered samples, the same length as the ramps.
    voice.samplesToUpdate = 32;
    voice.firstUpdate = false;
}

void ReferenceVoiceEngine::render (const Program& program, const ParameterSnapshot& snapshot,
                                   float* left, float* right, int count)
{
    // An empty count or missing left buffer renders nothing and leaves the clock unchanged.
    if (count <= 0 || left == nullptr)
        return;

    const int layerCount = snapshotLayerCount (snapshot);

    for (int i = 0; i < count; ++i)
    {
        // Each sample starts from the tail of replaced voices, which then decays by
        // tailCoefficient.
        float mixLeft = tailLeft;
        float mixRight = tailRight;
        tailLeft = tailLeft * tailCoefficient;
        tailRight = tailRight * tailCoefficient;

        for (auto& voice : voices)
        {
            if (voice.note < 0)
                continue;

            // A voice refreshes whenever its own countdown reaches zero, using the clock of this
            // exact sample, so voices started mid-block keep their own schedule.
            if (voice.samplesToUpdate == 0)
                updateVoiceParameters (voice, program, snapshot, renderedSamples + (std::uint64_t) i);

            const float g = voice.outputGain.next();
            voice.samplesToUpdate = voice.samplesToUpdate - 1;
            voice.age = voice.age + 1;

            float sumLeft = 0.0f;
            float sumRight = 0.0f;
            bool active = false;

            // Only the first layerCount layers are rendered, and a voice stays active while any of
            // them was not off at the start of the sample.
            for (int j = 0; j < layerCount; ++j)
            {
                auto& layer = voice.layers[(size_t) j];

                if (layer.stage == off)
                    continue;

                active = true;
                const float s = layer.sustain.next();
                float& p = layer.stageProgress;

                // The envelope is written before progress advances, so attack starts at exactly 0
                // and decay's first sample is exactly 1.
                if (layer.stage == attackStage)
                {
                    layer.envelope = p;
                    p += layer.attackRate;

                    if (p >= 1.0f)
                    {
                        p = 0.0f;
                        layer.stage = decayStage;
                    }
                }
                else if (layer.stage == decayStage)
                {
                    layer.envelope = (s - 1.0f) * p + 1.0f;
                    p += layer.decayRate;

                    // Decay ends without resetting progress; sustain ignores it and release resets
                    // it to 0.
                    if (p >= 1.0f)
                        layer.stage = sustainStage;
                }
                else if (layer.stage == sustainStage)
                {
                    layer.envelope = s;
                }
                else
                {
                    // Release falls linearly from releaseLevel to zero. In its last sample the
                    // layer turns off and outputs silence.
                    layer.envelope = (1.0f - p) * layer.releaseLevel;
                    p += layer.releaseRate;

                    if (p >= 1.0f)
                    {
                        layer.stage = off;
                        layer.envelope = 0.0f;
                    }
                }

                const float m = layer.morph.next();
                // Each table is read only when its weight is not zero, so m = 0 uses A alone and m
                // = 1 uses B alone.
                const float a = m < 1.0f ? lookupPartialTable (program.tablesA, layer.phase, layer.tableIndex, layer.tableFraction) : 0.0f;
                const float b = m > 0.0f ? lookupPartialTable (program.tablesB, layer.phase, layer.tableIndex, layer.tableFraction) : 0.0f;
                const float v = ((b - a) * m + a) * layer.envelope;
                const float gl = layer.gainLeft.next();
                const float gr = layer.gainRight.next();
                sumLeft += gl * v;
                sumRight += gr * v;

                const float inc = layer.phaseIncrement.next();
                layer.phase = layer.phase + inc;
                // Subtracting the floor keeps phase in [0, 1) for the next lookup.
                layer.phase = layer.phase - floorf (layer.phase);
            }

            voice.lastLeft = sumLeft * g;
            voice.lastRight = sumRight * g;
            mixLeft += voice.lastLeft;
            mixRight += voice.lastRight;

            // A voice is freed in the first sample in which none of its rendered layers was on;
            // that sample's last output is zero.
            if (! active)
                voice.note = -1;
        }

        if (right == nullptr)
        {
            // Mono folds both sides together with a 1/√2 factor before clipping.
            left[i] = clip ((mixRight + mixLeft) * 0.70710677f);
        }
        else
        {
            left[i] = clip (mixLeft);
            right[i] = clip (mixRight);
        }
    }

    renderedSamples += (std::uint64_t) count;
}

// Describes the sounding voice with the highest order. When nothing sounds it gives defaults: note
// -1, pitch 60, one layer and zero times. Layer values come from the ramps' current values, so
// frequency is in Hz and amplitude combines the louder pan side, the envelope and the output gain.
void ReferenceVoiceEngine::snapshotNewestVoice (SpectrumSnapshot& out, int layerCount, bool withLayers) const
{
    out.inputs.ltime = 0.0;
    out.inputs.gtime = 0.0;
    out.inputs.pitch = 60.0f;
    out.inputs.layers = 1;
    out.note = -1;

    for (auto& layer : out.layers)
        layer = LayerSnapshot {};

    const ReferenceVoice* newest = nullptr;

    for (const auto& voice : voices)
        if (voice.note >= 0 && (newest == nullptr || voice.order > newest->order))
            newest = &voice;

    if (newest == nullptr)
        return;

    out.note = newest->note;
    out.inputs.ltime = (double) newest->age / sampleRate;
    out.inputs.gtime = (double) renderedSamples / sampleRate;
    out.inputs.pitch = (float) newest->note + pitchBend[(size_t) newest->channel];
    out.inputs.layers = layerCount;

    if (! withLayers)
        return;

    for (int j = 0; j < layerCount && j < 40; ++j)
    {
        const auto& layer = newest->layers[(size_t) j];
        auto& o = out.layers[(size_t) j];
        o.frequency = (float) sampleRate * layer.phaseIncrement.current;
        o.amplitude = std::max (layer.gainLeft.current, layer.gainRight.current) * layer.envelope * newest->outputGain.current;
        o.morph = layer.morph.current;
        o.tableFraction = layer.tableFraction;
        o.tableIndex = layer.tableIndex;
    }
}

// Builds partial tables for two stock shapes into tablesA and tablesB, the two ends of the morph
// in render, reusing one Waveform for both.
std::unique_ptr<Program> makeProgram (WaveformShape a, WaveformShape b)
{
    auto program = std::make_unique<Program>();
    Waveform waveform;
    setWaveformShape (waveform, (int) a);
    buildPartialTables (program->tablesA, waveform);
    setWaveformShape (waveform, (int) b);
    buildPartialTables (program->tablesB, waveform);
    return program;
}

// Fills morph, output and each per-layer kind with the parameter defaults. Layers at or beyond
// layerCount or maxLayers keep the snapshot's initial values.
ParameterSnapshot defaultSnapshot (int layerCount)
{
    ParameterSnapshot snapshot;
    snapshot.layerCount = layerCount;
    snapshot.morph = parameterInfos[1].defaultValue;
    snapshot.output = parameterInfos[2].defaultValue;

    for (int l = 0; l < layerCount && l < maxLayers; ++l)
        for (int k = 0; k < layerKindCount; ++k)
            snapshot.values[(size_t) l][(size_t) k] = parameterInfos[(size_t) layerKindAt (k)].defaultValue;

    return snapshot;
}

// Returns an empty string on success and a non-empty message on failure, with a fixed text when
// the compiler gives none, so callers need only test for emptiness.
std::string compileInto (Program& program, const std::string& text)
{
    std::string error;

    if (! compileScript (text, program.script, error))
        return error.empty() ? std::string ("failed without a message") : error;

    return {};
}

EngineRig::EngineRig (double sampleRate, int layerCount, WaveformShape a, WaveformShape b)
    : program (makeProgram (a, b)),
      snapshot (std::make_unique<ParameterSnapshot> (defaultSnapshot (layerCount)))
{
    engine->prepare (sampleRate);
}

// Both buffers are refilled with count zeros, or none for a negative count. In mono mode the
// engine gets no right buffer and writes the mixed signal into left, which is returned.
const std::vector<float>& EngineRig::render (int count, bool mono)
{
    left.assign ((size_t) std::max (count, 0), 0.0f);
    right.assign ((size_t) std::max (count, 0), 0.0f);
    engine->render (*program, *snapshot, left.data(), mono ? nullptr : right.data(), count);
    return left;
}

// Returns the first voice index whose note and channel match, or -1.
int EngineRig::voicePlaying (int channel, int note) const
{
    for (int v = 0; v < VoiceEngine::voiceCount; ++v)
        if (voice (v).note == note && voice (v).channel == channel)
            return v;

    return -1;
}

namespace
{
// Compares the stored bits, so +0 and -0 differ and a NaN matches an identical NaN, which == would
// not do.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

std::string describe (int voice, int layer, const char* field)
{
    auto text = "voice " + std::to_string (voice);

    if (layer >= 0)
        text += " layer " + std::to_string (layer);

    return text + ": " + field;
}
} // namespace

// Returns an empty string when the engine matches the reference, otherwise a label for the first
// difference. The order checked is the counters, tail, each channel's bend and pedal, then each
// voice and its layers. The engine keeps layer fields in per-field arrays indexed by layer, while
// the reference has one struct per layer, hence the index j.
std::string compareEngines (const VoiceEngine& engine, const ReferenceVoiceEngine& reference)
{
    using Access = VoiceEngineTestAccess;

    if (Access::renderedSamples (engine) != reference.renderedSamples)
        return "renderedSamples";

    if (Access::noteCounter (engine) != reference.noteCounter)
        return "noteCounter";

    if (! sameBits (Access::tailLeft (engine), reference.tailLeft) || ! sameBits (Access::tailRight (engine), reference.tailRight))
        return "tail";

    for (int c = 0; c < 16; ++c)
        if (! sameBits (Access::pitchBend (engine, c), reference.pitchBend[(size_t) c])
            || Access::sustainPedal (engine, c) != reference.sustainPedal[(size_t) c])
            return "channel " + std::to_string (c);

    for (int v = 0; v < 16; ++v)
    {
        const auto& e = Access::voice (engine, v);
        const auto& r = reference.voices[(size_t) v];

        if (e.note != r.note) return describe (v, -1, "note");
        if (! sameBits (e.lastLeft, r.lastLeft) || ! sameBits (e.lastRight, r.lastRight)) return describe (v, -1, "last output");
        if (r.note < 0) continue;   // of a free voice only the last output is ever read again
        if (e.channel != r.channel) return describe (v, -1, "channel");
        if (e.samplesToUpdate != r.samplesToUpdate) return describe (v, -1, "samplesToUpdate");
        if (e.keyHeld != r.keyHeld) return describe (v, -1, "keyHeld");
        if (e.firstUpdate != r.firstUpdate) return describe (v, -1, "firstUpdate");
        if (e.order != r.order) return describe (v, -1, "order");
        if (e.age != r.age) return describe (v, -1, "age");
        if (! sameBits (e.velocity, r.velocity)) return describe (v, -1, "velocity");
        if (! sameBits (e.frequency, r.frequency)) return describe (v, -1, "frequency");
        if (! sameBits (e.lastLeft, r.lastLeft) || ! sameBits (e.lastRight, r.lastRight)) return describe (v, -1, "last output");
        if (! sameBits (e.outputGain.current, r.outputGain.current) || ! sameBits (e.outputGain.step, r.outputGain.step)
            || ! sameBits (e.outputGain.target, r.outputGain.target))
            return describe (v, -1, "outputGain");

        const auto& el = e.layers;

        for (int j = 0; j < 40; ++j)
        {
            const auto& rl = r.layers[(size_t) j];

            // A ramp matches only when current, target and step all match, since the step decides
            // every later value.
            auto sameRamp = [j] (const RampLanes& a, const ReferenceRamp& b)
            {
                return sameBits (a.current[j], b.current) && sameBits (a.target[j], b.target) && sameBits (a.step[j], b.step);
            };

            if (el.stage[j] != rl.stage) return describe (v, j, "stage");
            if (! sameBits (el.envelope[j], rl.envelope)) return describe (v, j, "envelope");
            if (! sameBits (el.stageProgress[j], rl.stageProgress)) return describe (v, j, "stageProgress");
            if (! sameBits (el.releaseLevel[j], rl.releaseLevel)) return describe (v, j, "releaseLevel");
            if (! sameBits (el.phase[j], rl.phase)) return describe (v, j, "phase");
            if (! sameRamp (el.phaseIncrement, rl.phaseIncrement)) return describe (v, j, "phaseIncrement");
            if (! sameRamp (el.gainLeft, rl.gainLeft)) return describe (v, j, "gainLeft");
            if (! sameRamp (el.gainRight, rl.gainRight)) return describe (v, j, "gainRight");
            if (! sameRamp (el.sustain, rl.sustain)) return describe (v, j, "sustain");
            if (! sameRamp (el.morph, rl.morph)) return describe (v, j, "morph");
            if (! sameBits (el.attackRate[j], rl.attackRate) || ! sameBits (el.decayRate[j], rl.decayRate)
                || ! sameBits (el.releaseRate[j], rl.releaseRate))
                return describe (v, j, "rates");
            if (el.tableIndex[j] != rl.tableIndex || ! sameBits (el.tableFraction[j], rl.tableFraction))
                return describe (v, j, "table");
        }
    }

    return {};
}

} // namespace partiva::test
