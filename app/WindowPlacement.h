#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// Puts the window where it was kept (ResizableWindow::getWindowStateAsString), else centres it at
// its size; a kept size larger than the screen (a damaged or hand-made file) is fitted to the
// screen it lands on, so that every control can be reached.
void restorePlacement (juce::ResizableWindow& window, const juce::String& kept);

// Holds a window that has just been shown at the size it was given: some window managers, given
// the window before its frame is known, take the size asked for as the frame's and shrink the
// window by the frame, at every start. A window shrunk by exactly its frame within the first
// seconds is given its size again. [message thread]
class PlacementKeeper final : private juce::Timer
{
public:
    explicit PlacementKeeper (juce::ResizableWindow& window);
    ~PlacementKeeper() override { stopTimer(); }

private:
    void timerCallback() override;

    juce::ResizableWindow& window;
    const juce::Rectangle<int> wanted;
    int ticksLeft = 50; // of 100 ms
};
