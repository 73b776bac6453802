#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A straight gain ramp over the player's output: to silence and back (start, pause, resume) and
// down to nothing over the last frames of a stop's remaining output.
class OutputFade final
{
public:
    // [preparation] The frames a fade between silence and full level takes.
    void setLength (int frames) noexcept;
    int length() const noexcept { return fullLength; }

    void jumpTo (float gain) noexcept;
    // Ramps from the current gain to `target` over the set length.
    void fadeTo (float target) noexcept;
    // Ramps from the current gain to silence over exactly `frames` frames.
    void fadeOutOver (int frames) noexcept;

    float target() const noexcept { return gain.getTargetValue(); }
    bool isSilent() const noexcept { return framesLeft == 0 && gain.getCurrentValue() == 0.0f; }
    // Frames until the output is silent: the rest of a fade to silence, else the whole length.
    int framesUntilSilent() const noexcept;

    // Applies the next `frames` gains to every channel of the buffer from `startFrame` on.
    void apply (juce::AudioBuffer<float>& buffer, int startFrame, int frames) noexcept;

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain { 1.0f };
    int fullLength = 1;
    int framesLeft = 0; // of the ramp under way
};
