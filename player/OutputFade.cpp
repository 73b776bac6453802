/*
 * Holds a linear gain and a count of ramp frames still to run. fadeTo and fadeOutOver start a ramp
 * from wherever the gain has got to. apply steps the gain once per frame while frames are left.
 * Otherwise it multiplies by the settled gain, or skips the multiply at unity.
 */
#include "OutputFade.h"

void OutputFade::setLength (int frames) noexcept
{
    // A zero or negative length becomes one frame, so a ramp always has a step to take.
    fullLength = std::max (1, frames);
}

void OutputFade::jumpTo (float newGain) noexcept
{
    gain.setCurrentAndTargetValue (newGain);
    framesLeft = 0;
}

void OutputFade::fadeTo (float newTarget) noexcept
{
    // Asking again for the target already set leaves the ramp under way, rather than restarting it
    // at full length.
    if (newTarget == gain.getTargetValue())
        return;
    // reset() lands on the target: the ramp starts from the gain reached so far instead.
    gain.setCurrentAndTargetValue (gain.getCurrentValue());
    gain.reset (fullLength);
    gain.setTargetValue (newTarget);
    // No ramp is counted when the gain already equals the new target.
    framesLeft = gain.isSmoothing() ? fullLength : 0;
}

void OutputFade::fadeOutOver (int frames) noexcept
{
    gain.setCurrentAndTargetValue (gain.getCurrentValue());
    gain.reset (std::max (1, frames));
    gain.setTargetValue (0.0f);
    framesLeft = gain.isSmoothing() ? std::max (1, frames) : 0;
}

int OutputFade::framesUntilSilent() const noexcept
{
    if (isSilent())
        return 0;
    // While fading to silence this is what remains of that ramp; otherwise a fade from full level
    // is assumed.
    return gain.getTargetValue() == 0.0f && framesLeft > 0 ? framesLeft : fullLength;
}

void OutputFade::apply (juce::AudioBuffer<float>& buffer, int startFrame, int frames) noexcept
{
    const int channels = buffer.getNumChannels();
    if (framesLeft == 0)
    {
        if (gain.getCurrentValue() != 1.0f)
            buffer.applyGain (startFrame, frames, gain.getCurrentValue());
        return;
    }
    for (int i = startFrame; i < startFrame + frames; ++i)
    {
        const float g = gain.getNextValue();
        framesLeft = std::max (0, framesLeft - 1);
        for (int ch = 0; ch < channels; ++ch)
            buffer.getWritePointer (ch)[i] *= g;
    }
}
