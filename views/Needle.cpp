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
    const juce::ScopedLock sl (lock);
    position = x;
}

void Needle::place (int height)
{
    int x;
    {
        const juce::ScopedLock sl (lock);
        x = position;
    }
    setBounds (x, 0, 2, height);
}
