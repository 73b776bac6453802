#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The rotary A-to-B mix control: the framework's slider showing three decimals.
class MixSlider final : public juce::Slider
{
public:
    MixSlider() = default;

    juce::String getTextFromValue (double value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixSlider)
};
