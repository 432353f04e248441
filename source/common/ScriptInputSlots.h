#pragma once

#include "CompiledScript.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace partiva
{

// The first slots of every compiled function hold its inputs, in this order; its locals follow.
// The compiler binds the names, the interpreter fills the slots and the engine's formula cache
// asks what each one changes with, all from the tables here.
enum InputSlot : std::int32_t
{
    ltimeSlot = 0,
    indexSlot = 1,     // the layer number at run time
    gtimeSlot = 2,
    pitchSlot = 3,
    layersSlot = 4
};

constexpr int inputSlotCount = 5;
static_assert (inputSlotCount < slotCount, "the locals need slots of their own");

// The inputs' names as a def line lists them, in slot order.
constexpr std::array<std::string_view, inputSlotCount> inputNames { "ltime", "index", "gtime", "pitch", "layers" };

// What an input's value follows while a note plays. A value that is not given counts as time,
// which no cache keeps, so an input added without its row here can only make caching rarer.
enum class InputVariation
{
    time = 0,       // changes at every update
    layer,          // fixed for a layer: each layer has its own cache entry
    pitch,          // the note and the pitch wheel
    layerCount      // the layer count in effect
};

constexpr std::array<InputVariation, inputSlotCount> inputVariations {
    InputVariation::time, InputVariation::layer, InputVariation::time, InputVariation::pitch, InputVariation::layerCount
};

// The input slot of a name, or -1.
constexpr int findInputSlot (std::string_view name) noexcept
{
    for (int slot = 0; slot < inputSlotCount; ++slot)
        if (inputNames[(std::size_t) slot] == name)
            return slot;

    return -1;
}

constexpr bool inputNamesAreDistinct() noexcept
{
    for (int slot = 0; slot < inputSlotCount; ++slot)
        if (inputNames[(std::size_t) slot].empty() || findInputSlot (inputNames[(std::size_t) slot]) != slot)
            return false;

    return true;
}

static_assert (inputNamesAreDistinct(), "every input slot has a name of its own");

// Fills the input slots for one evaluation; the layer number (0 for a global function) goes
// to the index slot.
inline void loadInputSlots (double* slots, const ScriptInputs& inputs, int layerIndex) noexcept
{
    static_assert (inputSlotCount == 5, "every input slot is filled here");
    slots[ltimeSlot] = inputs.ltime;
    slots[indexSlot] = static_cast<double> (layerIndex);
    slots[gtimeSlot] = inputs.gtime;
    slots[pitchSlot] = static_cast<double> (inputs.pitch);
    slots[layersSlot] = static_cast<double> (inputs.layers);
}

} // namespace partiva
