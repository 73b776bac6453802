#include "SpeedSlider.h"

#include "SpeedLaw.h"

#include <cmath>

double SpeedSlider::getValueFromText (const juce::String& text)
{
    const double percent = parseTypedNumber (text);
    showsReverse = percent < 0.0; // 0 is read as the slowest forward speed, 25 %
    valueWasTyped = true;
    return speed_law::valueFromPercent (percent);
}

juce::String SpeedSlider::getTextFromValue (double value)
{
    const juce::ScopedLock sl (lock);
    const double ratio = applySpeedLaw (value);
    return (showsReverse ? "-" : "") + juce::String (ratio * 100.0, 3) + getTextValueSuffix();
}

double SpeedSlider::snapValue (double attemptedValue, DragMode)
{
    if (! takeSnap())
        return attemptedValue;

    // To the nearest half percent, then back the way a typed percentage goes.
    const juce::ScopedLock sl (lock);
    const double percent = juce::roundToInt (applySpeedLaw (attemptedValue) * 200.0) * 0.5;
    return speed_law::valueFromPercent (showsReverse ? -percent : percent);
}

// The display's form of the speed law. It turns to reverse a little later than the feeder's
// (below -24.1 rather than -24, after doubling the left half), so a value between -12.05 and -12
// reads as just under 25 % forward while playback already runs backwards.
double SpeedSlider::applySpeedLaw (double value)
{
    constexpr double octavesPerSemitone = 0.08333333333293125;
    const double position = value < 0.0 ? value * 2.0 : value;
    showsReverse = position < -24.1;
    return std::exp2 ((showsReverse ? -48.0 - position : position) * octavesPerSemitone);
}
