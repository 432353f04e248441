#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace partiva
{

// Notes the areas a component asks to have repainted, in its own coordinates, and paints
// nothing. Set as the cached image of a component, or of a visible parent to hear of its
// children's repaints as well (for the view tests and the benchmark of the editor's drawing).
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& owner) : component (owner) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (component.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int> areas;
};

} // namespace partiva
