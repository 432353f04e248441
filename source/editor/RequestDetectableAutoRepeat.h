#pragma once

namespace partiva
{

// Asks the X server to send the repeats of a held key to this process's windows as presses
// alone, without a release before each (detectable autorepeat, a setting of each connection:
// here JUCE's own). JUCE takes a release for part of a repeat only when the repeat's press has
// already reached the program, which it often has not; the audition keyboard then ended its note
// and attacked it again at such a repeat. A press of a key already down plays nothing new and
// still types in a text editor. Where the server refuses, JUCE's own guess stays. Nothing on
// other systems or without an X display.
void requestDetectableAutoRepeat();

} // namespace partiva
