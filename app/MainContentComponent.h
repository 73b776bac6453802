#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The hub of the window: owns the controls, the player and the views. [message thread]
class MainContentComponent final : public juce::Component
{
public:
    MainContentComponent();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
