#include "MainContentComponent.h"

MainContentComponent::MainContentComponent()
{
    setSize (1000, 512);
}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
