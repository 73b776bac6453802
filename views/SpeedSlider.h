#pragma once

#include "SemitoneSlider.h"

// The speed control. Its value is the speed in percent, negative backwards (see SpeedLaw.h). The track keeps the two directions apart: backwards from -100 %
// at the left end to the slowest whole percent backwards, then a gap where no speed lives, then
// forwards from 25 % up to 100 % at the middle and 400 % at the right end. Drags land on
// half-percent steps and never inside the gap; the arrow keys step by whole percents and stop at
// the gap, as slowing down should not turn into reverse.
class SpeedSlider final : public SemitoneSlider
{
public:
    SpeedSlider();

    // The gap, as proportions of the track's length.
    static constexpr double gapStart = 0.225, gapEnd = 0.275;

    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    // The track's layout, even in octaves of speed within each stretch.
    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

    bool keyPressed (const juce::KeyPress& key) override;
    void lookAndFeelChanged() override;

private:
    // Every new text box gets an editor that fits what it shows.
    void fitEditorsToTheirText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeedSlider)
};
