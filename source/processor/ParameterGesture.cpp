/*
 * Wraps a host-notifying move in one begin/end gesture pair.
 */
#include "ParameterGesture.h"

#include <cmath>

namespace partiva
{

void moveParameterWithGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    // The distance is taken in double, so the float subtraction cannot round it.
    if (std::abs ((double) normalised - (double) parameter.getValue()) < 1.0e-6)
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

} // namespace partiva
