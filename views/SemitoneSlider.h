#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The pitch and formant controls, in semitones: dragging and the wheel land on half steps unless
// SHIFT is held; a typed value is taken as typed.
class SemitoneSlider : public juce::Slider
{
public:
    SemitoneSlider() = default;

    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    // The row of tick labels VarnelLookAndFeel draws under the track: 1 semitones, 0 speeds.
    int labelSet = 0;

protected:
    // The number at the start of typed text, after leading blanks, the suffix and any '+' signs
    // are dropped; reading stops at the first character that cannot belong to a number.
    double parseTypedNumber (const juce::String& text) const;

    // Whether the value being snapped should snap. The framework snaps right after every text
    // commit, so this also ends the exemption of a typed value.
    bool takeSnap();

    // Set by a text commit, cleared by the snap that follows it.
    bool valueWasTyped = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SemitoneSlider)
};
