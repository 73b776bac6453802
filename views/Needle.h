#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// The red bar over the waveform that marks the play position. The owner stores a pixel column
// here; its timer turns it into bounds on the message thread.
class Needle final : public juce::Component
{
public:
    Needle();

    void paint (juce::Graphics& g) override;

    // Any thread.
    void setPosition (int x);

    // Message thread: shows the last stored column as a 2-pixel bar of the given height.
    void place (int height);

private:
    // Any thread may store it, and none waits for the message thread's lock to do so.
    std::atomic<int> position { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Needle)
};
