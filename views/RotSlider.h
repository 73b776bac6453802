#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// The rotary A-to-B mix control: the framework's slider showing three decimals.
class RotSlider final : public Slider
{
public:
    RotSlider() = default;

    String getTextFromValue (double value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotSlider)
};
} // namespace juce
