#pragma once

// The per-sample work of a group of layers, written once over a vector type V and compiled
// for each instruction set in its own translation unit. Every lane computes exactly the float
// operations of the scalar description in the same order; selects (never multiplications by
// 0) pick what a lane's branch would give, so each lane is bit-identical to one layer rendered
// alone. V supplies: F (floats), I (int32s), M (lane masks) and the operations used below.

#include "engine/InterleavedTables.h"
#include "Kernel.h"

namespace partiva::kernel
{
// Internal to each kernel's translation unit: every instruction set gets its own copy.
namespace
{

// (T[i + 1] - T[i]) * t + T[i] in each lane.
template <typename V>
inline typename V::F interpolateTable (typename V::F here, typename V::F next, typename V::F t) noexcept
{
    return V::add (V::mul (V::sub (next, here), t), here);
}

// Both waveforms' values from the eight operands of every lane, which its interleaved entry
// holds: A_k[i], A_k[i + 1], B_k[i], B_k[i + 1], then the same of table k + 1. Each is
// interpolated in table k, blended toward that of table k + 1 by the fraction where it is not
// 0, as lookupPartialTable computes it; 0 where a lane does not read it.
template <typename V>
inline void lookUpWaveforms (typename V::F a0, typename V::F a1, typename V::F b0, typename V::F b1,
                             typename V::F a2, typename V::F a3, typename V::F b2, typename V::F b3,
                             typename V::F t, typename V::M blendNext, typename V::F fraction,
                             typename V::M readA, typename V::M readB,
                             typename V::F& a, typename V::F& b) noexcept
{
    auto blend = [&] (auto v, auto w) noexcept { return V::select (blendNext, V::add (V::mul (V::sub (w, v), fraction), v), v); };

    a = V::select (readA, blend (interpolateTable<V> (a0, a1, t), interpolateTable<V> (a2, a3, t)), V::zero());
    b = V::select (readB, blend (interpolateTable<V> (b0, b1, t), interpolateTable<V> (b2, b3, t)), V::zero());
}

// The same where no lane's fraction is not 0: table k's four operands alone, whose values the
// blend would keep as they are. Low and very high notes spend all their time there.
template <typename V>
inline void lookUpWaveformsInTable (typename V::F a0, typename V::F a1, typename V::F b0, typename V::F b1,
                                    typename V::F t, typename V::M readA, typename V::M readB,
                                    typename V::F& a, typename V::F& b) noexcept
{
    a = V::select (readA, interpolateTable<V> (a0, a1, t), V::zero());
    b = V::select (readB, interpolateTable<V> (b0, b1, t), V::zero());
}

// The state of one group of layers while a run renders, held in vector registers.
template <typename V>
struct GroupState
{
    using F = typename V::F;
    using I = typename V::I;
    using M = typename V::M;

    I stage;
    F envelope, progress, releaseLevel, phase;
    F attackRate, decayRate, releaseRate, fraction;
    F incCurrent, incStep, leftCurrent, leftStep, rightCurrent, rightStep;
    F sustainCurrent, sustainStep, morphCurrent, morphStep;
    I tableEntries;     // where table k's entries begin in the interleaved tables, in floats
    M blendNext;        // lanes whose fraction is not 0
    M visible;          // lanes below the layer count
};

// Picks the new value for the lanes a sample visits. When every lane is visited the new
// value is taken as it is.
template <typename V, bool everyLane>
inline typename V::F keep (typename V::M visit, typename V::F next, typename V::F previous) noexcept
{
    if constexpr (everyLane)
        return next;
    else
        return V::select (visit, next, previous);
}

// The envelope path of a sample loop: every visited lane in one EnvelopeStage, each in decay
// or sustain (a held note whose layers decay at different rates), or any mix.
constexpr int mixedStages = -1;
constexpr int heldStages = -2;

// Renders samples from i on and returns where it stopped: at the end of the run, when no lane
// is left to visit, or after a sample in which a lane changed its stage (the caller then picks
// the path for the new stages). With uniformStage every visited lane is in that stage, so the
// other stages' arithmetic and selects are left out; with everyLane all lanes are visited.
template <typename V, int uniformStage, bool everyLane>
inline int renderSamples (GroupState<V>& g, const LayerRun& run, int j0, int i) noexcept
{
    using F = typename V::F;
    using I = typename V::I;
    using M = typename V::M;

    constexpr int attackStage = static_cast<int> (EnvelopeStage::attack);
    constexpr int decayStage = static_cast<int> (EnvelopeStage::decay);
    constexpr int sustainStage = static_cast<int> (EnvelopeStage::sustain);
    constexpr int releaseStage = static_cast<int> (EnvelopeStage::release);
    constexpr int offStage = static_cast<int> (EnvelopeStage::off);

    const F one = V::set (1.0f);
    const F negativeZero = V::set (-0.0f);
    const F tableScale = V::set (256.0f);
    const I indexMask = V::setInt (tableSize - 1);

    // Stages only move toward off, and every path returns when one moves, so the visited
    // lanes stay the same throughout.
    const M visit = V::andMask (g.visible, V::notMask (V::equalInt (g.stage, V::setInt (offStage))));

    if (! V::any (visit))
        return i;

    // Copies: the byte stores to active could otherwise alias the run, whose fields would then
    // be read again at every sample.
    const int sampleCount = run.sampleCount;
    const float* const interleaved = run.interleaved;
    float* const productsLeft = run.productsLeft + j0;
    float* const productsRight = run.productsRight + j0;
    std::uint8_t* const active = run.active;

    for (; i < sampleCount; ++i)
    {
        active[i] = 1;

        const F s = V::add (g.sustainCurrent, g.sustainStep);
        g.sustainCurrent = keep<V, everyLane> (visit, s, g.sustainCurrent);

        const F p = g.progress;
        F level;
        M done;   // lanes whose stage ends with this sample

        if constexpr (uniformStage == sustainStage)
        {
            level = s;
        }
        else if constexpr (uniformStage == attackStage)
        {
            level = p;
            const F advanced = V::add (p, g.attackRate);
            done = V::andMask (visit, V::greaterEqual (advanced, one));
            g.progress = keep<V, everyLane> (visit, V::select (done, V::zero(), advanced), p);
        }
        else if constexpr (uniformStage == decayStage)
        {
            level = V::add (V::mul (V::sub (s, one), p), one);
            const F advanced = V::add (p, g.decayRate);
            done = V::andMask (visit, V::greaterEqual (advanced, one));
            g.progress = keep<V, everyLane> (visit, advanced, p);
        }
        else if constexpr (uniformStage == releaseStage)
        {
            const F advanced = V::add (p, g.releaseRate);
            done = V::andMask (visit, V::greaterEqual (advanced, one));
            level = V::select (done, V::zero(), V::mul (V::sub (one, p), g.releaseLevel));
            g.progress = keep<V, everyLane> (visit, advanced, p);
        }
        else if constexpr (uniformStage == heldStages)
        {
            const M isDecay = V::equalInt (g.stage, V::setInt (decayStage));
            level = V::select (isDecay, V::add (V::mul (V::sub (s, one), p), one), s);
            const F advanced = V::add (p, g.decayRate);
            done = V::andMask (visit, V::andMask (isDecay, V::greaterEqual (advanced, one)));
            g.progress = V::select (V::andMask (visit, isDecay), advanced, p);
        }
        else
        {
            const M isAttack = V::equalInt (g.stage, V::setInt (attackStage));
            const M isDecay = V::equalInt (g.stage, V::setInt (decayStage));
            const M isSustain = V::equalInt (g.stage, V::setInt (sustainStage));
            const M isRelease = V::equalInt (g.stage, V::setInt (releaseStage));

            const F decayLevel = V::add (V::mul (V::sub (s, one), p), one);
            const F releaseValue = V::mul (V::sub (one, p), g.releaseLevel);
            level = V::select (isAttack, p, V::select (isDecay, decayLevel, V::select (isSustain, s, releaseValue)));

            const F rate = V::select (isAttack, g.attackRate, V::select (isDecay, g.decayRate, g.releaseRate));
            const F advanced = V::add (p, rate);
            done = V::andMask (visit, V::andMask (V::greaterEqual (advanced, one), V::notMask (isSustain)));

            F nextProgress = V::select (isSustain, p, advanced);
            nextProgress = V::select (V::andMask (isAttack, done), V::zero(), nextProgress);
            level = V::select (V::andMask (isRelease, done), V::zero(), level);
            g.progress = V::select (visit, nextProgress, p);
        }

        g.envelope = keep<V, everyLane> (visit, level, g.envelope);

        const F m = V::add (g.morphCurrent, g.morphStep);
        g.morphCurrent = keep<V, everyLane> (visit, m, g.morphCurrent);

        // The read position before this sample's advance.
        const F position = V::mul (g.phase, tableScale);
        const I whole = V::truncate (position);
        const F t = V::sub (position, V::toFloat (whole));
        const I entry = V::addInt (g.tableEntries, V::shiftLeft (V::andInt (whole, indexMask), InterleavedTables::entryShift));

        const M readA = V::andMask (visit, V::less (m, one));
        const M readB = V::andMask (visit, V::greater (m, V::zero()));
        F a, b;
        V::readWaveforms (interleaved, entry, t, g.blendNext, g.fraction, readA, readB, a, b);

        const F value = V::mul (V::add (V::mul (V::sub (b, a), m), a), level);

        const F gl = V::add (g.leftCurrent, g.leftStep);
        const F gr = V::add (g.rightCurrent, g.rightStep);
        g.leftCurrent = keep<V, everyLane> (visit, gl, g.leftCurrent);
        g.rightCurrent = keep<V, everyLane> (visit, gr, g.rightCurrent);

        V::store (productsLeft + i * maxLayers, keep<V, everyLane> (visit, V::mul (gl, value), negativeZero));
        V::store (productsRight + i * maxLayers, keep<V, everyLane> (visit, V::mul (gr, value), negativeZero));

        const F increment = V::add (g.incCurrent, g.incStep);
        g.incCurrent = keep<V, everyLane> (visit, increment, g.incCurrent);
        const F advancedPhase = V::add (g.phase, increment);
        g.phase = keep<V, everyLane> (visit, V::sub (advancedPhase, V::floor (advancedPhase)), g.phase);

        if constexpr (uniformStage != sustainStage)
        {
            if (V::any (done))
            {
                // attack -> decay, decay -> sustain, release -> off
                I next;

                if constexpr (uniformStage == heldStages)
                    next = V::setInt (sustainStage);
                else if constexpr (uniformStage == mixedStages)
                    next = V::selectInt (V::equalInt (g.stage, V::setInt (attackStage)), V::setInt (decayStage),
                                         V::selectInt (V::equalInt (g.stage, V::setInt (decayStage)), V::setInt (sustainStage),
                                                       V::setInt (offStage)));
                else
                    next = V::setInt (uniformStage == releaseStage ? offStage : uniformStage + 1);

                g.stage = V::selectInt (done, next, g.stage);
                return i + 1;
            }
        }
    }

    return i;
}

template <typename V, int uniformStage>
inline int renderUniformSamples (GroupState<V>& g, const LayerRun& run, int j0, int i, bool everyLane) noexcept
{
    return everyLane ? renderSamples<V, uniformStage, true> (g, run, j0, i)
                     : renderSamples<V, uniformStage, false> (g, run, j0, i);
}

// Renders the V::width layers from j0 on, of which the first visibleLayers lie below the layer
// count, into their lanes of the products.
template <typename V>
inline void renderLayerGroupWith (const LayerRun& run, int j0, int visibleLayers) noexcept
{
    using F = typename V::F;
    using M = typename V::M;

    auto& ls = *run.layers;
    GroupState<V> g;

    g.stage = V::loadInt (ls.stage + j0);
    g.envelope = V::load (ls.envelope + j0);
    g.progress = V::load (ls.stageProgress + j0);
    g.releaseLevel = V::load (ls.releaseLevel + j0);
    g.phase = V::load (ls.phase + j0);
    g.attackRate = V::load (ls.attackRate + j0);
    g.decayRate = V::load (ls.decayRate + j0);
    g.releaseRate = V::load (ls.releaseRate + j0);
    g.fraction = V::load (ls.tableFraction + j0);
    g.incCurrent = V::load (ls.phaseIncrement.current + j0);
    g.incStep = V::load (ls.phaseIncrement.step + j0);
    g.leftCurrent = V::load (ls.gainLeft.current + j0);
    g.leftStep = V::load (ls.gainLeft.step + j0);
    g.rightCurrent = V::load (ls.gainRight.current + j0);
    g.rightStep = V::load (ls.gainRight.step + j0);
    g.sustainCurrent = V::load (ls.sustain.current + j0);
    g.sustainStep = V::load (ls.sustain.step + j0);
    g.morphCurrent = V::load (ls.morph.current + j0);
    g.morphStep = V::load (ls.morph.step + j0);

    // Table indices stay in 0..6, so that every read, those "of table k + 1" included, lies
    // inside the interleaved tables; table k + 1 counts only where the fraction is not 0.
    const auto tableIndex = V::clampInt (V::loadInt (ls.tableIndex + j0), 0, tableCount - 1);
    g.tableEntries = V::shiftLeft (tableIndex, InterleavedTables::tableShift);
    g.blendNext = V::notEqual (g.fraction, V::zero());
    g.visible = V::firstLanes (visibleLayers);

    const auto offStage = V::setInt (static_cast<int> (EnvelopeStage::off));
    int i = 0;

    while (i < run.sampleCount)
    {
        const M visit = V::andMask (g.visible, V::notMask (V::equalInt (g.stage, offStage)));

        if (! V::any (visit))
            break;

        // Held notes spend most of their time with every layer in one stage.
        auto allIn = [&] (EnvelopeStage stage, EnvelopeStage orStage)
        {
            const M either = V::orMask (V::equalInt (g.stage, V::setInt (static_cast<int> (stage))),
                                        V::equalInt (g.stage, V::setInt (static_cast<int> (orStage))));
            return ! V::any (V::andMask (visit, V::notMask (either)));
        };

        const bool everyLane = V::all (visit);

        if (allIn (EnvelopeStage::sustain, EnvelopeStage::sustain))
            i = renderUniformSamples<V, static_cast<int> (EnvelopeStage::sustain)> (g, run, j0, i, everyLane);
        else if (allIn (EnvelopeStage::decay, EnvelopeStage::decay))
            i = renderUniformSamples<V, static_cast<int> (EnvelopeStage::decay)> (g, run, j0, i, everyLane);
        else if (allIn (EnvelopeStage::release, EnvelopeStage::release))
            i = renderUniformSamples<V, static_cast<int> (EnvelopeStage::release)> (g, run, j0, i, everyLane);
        else if (allIn (EnvelopeStage::attack, EnvelopeStage::attack))
            i = renderUniformSamples<V, static_cast<int> (EnvelopeStage::attack)> (g, run, j0, i, everyLane);
        else if (allIn (EnvelopeStage::decay, EnvelopeStage::sustain))
            i = renderSamples<V, heldStages, false> (g, run, j0, i);
        else
            i = renderSamples<V, mixedStages, false> (g, run, j0, i);
    }

    const F negativeZero = V::set (-0.0f);

    for (; i < run.sampleCount; ++i)
    {
        V::store (run.productsLeft + i * maxLayers + j0, negativeZero);
        V::store (run.productsRight + i * maxLayers + j0, negativeZero);
    }

    V::storeInt (ls.stage + j0, g.stage);
    V::store (ls.envelope + j0, g.envelope);
    V::store (ls.stageProgress + j0, g.progress);
    V::store (ls.phase + j0, g.phase);
    V::store (ls.phaseIncrement.current + j0, g.incCurrent);
    V::store (ls.gainLeft.current + j0, g.leftCurrent);
    V::store (ls.gainRight.current + j0, g.rightCurrent);
    V::store (ls.sustain.current + j0, g.sustainCurrent);
    V::store (ls.morph.current + j0, g.morphCurrent);
}

// Renders every layer of the run in groups of Wide::width lanes, except that a last group of at
// most Narrow::width layers is rendered Narrow::width wide. Returns how many lanes of each
// products row were written: the layer count rounded up to a multiple of Narrow::width, the
// lanes at or above the layer count holding -0 (which leaves a sum unchanged).
template <typename Wide, typename Narrow = Wide>
inline int renderLayersWith (const LayerRun& run) noexcept
{
    // With a wide group only where more than a narrow one is left, no group reaches past that
    // rounded count, and so none past the layer arrays.
    static_assert (maxLayers % Narrow::width == 0 && Wide::width % Narrow::width == 0
                   && Wide::width <= 2 * Narrow::width);

    int first = 0;

    while (first < run.layerCount)
    {
        const int left = run.layerCount - first;

        if (left <= Narrow::width)
        {
            renderLayerGroupWith<Narrow> (run, first, left);
            first += Narrow::width;
        }
        else
        {
            renderLayerGroupWith<Wide> (run, first, left < Wide::width ? left : Wide::width);
            first += Wide::width;
        }
    }

    return first;
}

// Sums per sample in layer order; eight samples at a time so that the additions of different
// samples overlap while each sample's own additions stay in sequence.
inline void sumInOrder (const float* products, int layerCount, int sampleCount, float* sums) noexcept
{
    constexpr int lanes = 8;
    int i = 0;

    for (; i + lanes <= sampleCount; i += lanes)
    {
        float s[lanes] = {};

        for (int j = 0; j < layerCount; ++j)
            for (int k = 0; k < lanes; ++k)
                s[k] = s[k] + products[(i + k) * maxLayers + j];

        for (int k = 0; k < lanes; ++k)
            sums[i + k] = s[k];
    }

    for (; i < sampleCount; ++i)
    {
        float s = 0.0f;

        for (int j = 0; j < layerCount; ++j)
            s = s + products[i * maxLayers + j];

        sums[i] = s;
    }
}

inline void sumProductsInOrder (const float* productsLeft, const float* productsRight, int layerCount,
                                int sampleCount, float* sumsLeft, float* sumsRight) noexcept
{
    sumInOrder (productsLeft, layerCount, sampleCount, sumsLeft);
    sumInOrder (productsRight, layerCount, sampleCount, sumsRight);
}

// Sums the products from sample i on in blocks of V::width samples, each block's sums in layer
// order, V::width layers at a time through V::addLayersOfRows; lanes is a multiple of the
// layers that adds. Returns the first sample after the blocks.
template <typename V>
inline int sumSampleBlocks (const float* productsLeft, const float* productsRight, int lanes, int i,
                            int sampleCount, float* sumsLeft, float* sumsRight) noexcept
{
    for (; i + V::width <= sampleCount; i += V::width)
    {
        auto left = V::zero();
        auto right = V::zero();

        for (int j = 0; j < lanes; j += V::rowLayers)
        {
            left = V::addLayersOfRows (left, productsLeft + i * maxLayers + j);
            right = V::addLayersOfRows (right, productsRight + i * maxLayers + j);
        }

        V::store (sumsLeft + i, left);
        V::store (sumsRight + i, right);
    }

    return i;
}

} // namespace
} // namespace partiva::kernel
