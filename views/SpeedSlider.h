#pragma once

#include "SemitoneSlider.h"

// The speed control. Its value (-24 to 24) is a logarithmic position shown and typed as a
// percentage: the right half runs from 100 % to 400 %, the left half down to 25 % and then, on
// its outer part, backwards from about 25 % up to 100 %. Drags land on half-percent steps.
class SpeedSlider final : public SemitoneSlider
{
public:
    SpeedSlider() = default;

    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

private:
    // The speed ratio a value shows; stores its direction in showsReverse. Call under lock.
    double applySpeedLaw (double value);

    juce::CriticalSection lock;
    bool showsReverse = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeedSlider)
};
