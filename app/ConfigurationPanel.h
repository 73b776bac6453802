#pragma once
#include "AppModel.h"
#include "MixSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The engine mode's "fine" switch, the choice of configuration "A" or "B" that the sliders edit,
// and the mix of the two. Each click is an action on the model. [message thread]
class ConfigurationPanel final : public juce::Component
{
public:
    explicit ConfigurationPanel (AppModel& model);

    static constexpr int width = 180;
    // The switch is as tall as the row of transport buttons it stands level with, at the bottom.
    static constexpr int switchRowHeight = 48;

    // After an action that changed the session's state.
    std::function<void()> onStateChanged;

    void showState (const SessionState& state);
    void resized() override;

private:
    void selected (juce::Button& button);

    AppModel& model;
    juce::TextButton fineButton { "fine" }, aButton { "A" }, bButton { "B" };
    MixSlider mixSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfigurationPanel)
};
