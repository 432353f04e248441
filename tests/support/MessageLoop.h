#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own step of its message loop (the loop of a program's main function), defined by
// juce_events for its message manager but not declared in its headers.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace partiva::test
{

// Delivers what JUCE has posted to itself meanwhile, as the message loop would: a text editor's
// change and Return notifications, for example.
inline void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Lets the message loop run for a while: a window attaches its views, timers tick and repaints
// reach the screen.
inline void runMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::dispatchNextMessageOnSystemQueue (true);
        juce::Thread::sleep (5);
    }
}

} // namespace partiva::test
