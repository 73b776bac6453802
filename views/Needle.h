#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The red bar over the waveform that marks the play position. [message thread]
class Needle final : public juce::Component
{
public:
    Needle();

    void paint (juce::Graphics& g) override;

    // A 2-pixel bar at column x, of the given height.
    void place (int x, int height);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Needle)
};
