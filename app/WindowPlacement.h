#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// Puts the window where it was kept (ResizableWindow::getWindowStateAsString), else centres it at
// its size; a kept size larger than the screen (a damaged or hand-made file) is fitted to the
// screen it lands on, so that every control can be reached.
void restorePlacement (juce::ResizableWindow& window, const juce::String& kept);
