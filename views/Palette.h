#pragma once

#include <juce_graphics/juce_graphics.h>

// The main window's colours, for the views that draw their own controls on its dark background.
namespace palette
{
inline const juce::Colour button { 0xff2f4f4f };     // dark slate, as the window's buttons
inline const juce::Colour on { 0xff87cefa };         // a button that is on, the active row
inline const juce::Colour text { 0xffd3d3d3 };       // light grey
inline const juce::Colour caption { 0xff64c8e0 };    // the blue of the fader labels
inline const juce::Colour panel { 0xff1b2130 };      // lists and fields, darker than the gradient
inline const juce::Colour warning { 0xffffa94d };    // refused input, a problem to read
} // namespace palette
