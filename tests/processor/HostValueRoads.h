#pragma once

#include "processor/ParameterLayout.h"
#include "processor/Processor.h"

#include <cmath>
#include <thread>

namespace partiva::test
{

// The ways a host's value reaches a parameter.
enum class Road
{
    setValueNotifyingHost,              // the plug-in wrapper's automation, on the message thread
    setValueNotifyingHostFromAnotherThread, // the same from the host's own thread
    treeValueProperty,                  // the "value" property of the parameter tree
    replaceState                        // a whole tree handed over at once
};

inline constexpr Road everyRoad[] { Road::setValueNotifyingHost, Road::setValueNotifyingHostFromAnotherThread,
                                    Road::treeValueProperty, Road::replaceState };

inline const char* roadName (Road road)
{
    switch (road)
    {
        case Road::setValueNotifyingHost: return "setValueNotifyingHost";
        case Road::setValueNotifyingHostFromAnotherThread: return "setValueNotifyingHostFromAnotherThread";
        case Road::treeValueProperty: return "treeValueProperty";
        case Road::replaceState: return "replaceState";
    }

    return "";
}

// The value is plain for the tree's roads and normalised for setValueNotifyingHost, as each
// road carries it; a value that is no finite number is the same on every road.
inline void setThroughRoad (Processor& processor, Road road, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);

    switch (road)
    {
        case Road::setValueNotifyingHost:
            parameter->setValueNotifyingHost (value);
            return;

        case Road::setValueNotifyingHostFromAnotherThread:
            std::thread ([parameter, value] { parameter->setValueNotifyingHost (value); }).join();
            return;

        case Road::treeValueProperty:
            processor.parameters.state.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
            return;

        case Road::replaceState:
        {
            auto tree = processor.parameters.copyState();
            tree.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
            processor.parameters.replaceState (tree);
            return;
        }
    }
}

// What a parameter holds after a value that is no finite number: the default for a NaN (the
// legacy count's is 1), the end of the range an infinity points to.
inline float heldValue (Processor& processor, const juce::String& id, float value)
{
    const auto& range = processor.parameters.getParameter (id)->getNormalisableRange();

    if (! std::isnan (value))
        return value > 0.0f ? range.end : range.start;

    for (int layer = 0; layer < maxLayers; ++layer)
        for (int index = 0; index < parameterKindCount; ++index)
            if (parameterId (index, layer) == id)
                return parameterInfos[(size_t) index].defaultValue;

    return 1.0f;
}

} // namespace partiva::test
