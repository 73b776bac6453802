#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The small blue caption over or beside a field of the window's panels.
inline void setUpCaption (juce::Label& caption, const juce::String& text, int sideBorder = 2)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setFont (juce::Font (12.0f));
    caption.setColour (juce::Label::textColourId, palette::caption);
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setBorderSize ({ 0, sideBorder, 0, sideBorder });
}
