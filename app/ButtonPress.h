#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace buttons
{
// What a click on an enabled button does, at once, for a key that stands for it: a toggle flips
// first (a radio button only turns on), and the click is announced.
inline void press (juce::Button& button)
{
    if (! button.isEnabled())
        return;
    if (button.getClickingTogglesState())
    {
        const bool on = button.getRadioGroupId() != 0 || ! button.getToggleState();
        if (on != button.getToggleState())
            button.setToggleState (on, juce::sendNotificationSync);
        return;
    }
    if (button.onClick)
        button.onClick();
}
} // namespace buttons
