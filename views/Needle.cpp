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

void Needle::setPosition (int x)
{
    position.store (x, std::memory_order_relaxed);
}

void Needle::place (int height)
{
    setBounds (position.load (std::memory_order_relaxed), 0, 2, height);
}
