#include "Needle.h"

Needle::Needle()
{
    // A click that lands on the bar is meant for the waveform under it.
    setInterceptsMouseClicks (false, false);
}

void Needle::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::red);
}

void Needle::place (int x, int height)
{
    setBounds (x, 0, 2, height);
}
