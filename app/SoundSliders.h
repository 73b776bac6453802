#pragma once
#include "Session.h"
#include "SemitoneSlider.h"
#include "SpeedSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The three rows of the sound: the pitch and the formant of the selected configuration, in
// semitones, and the speed, each with its caption. A move is an action on the session; while
// the trainer runs the speed row shows the speed it plays. [message thread]
class SoundSliders final : public juce::Component
{
public:
    explicit SoundSliders (Session& session);

    static constexpr int rowHeight = 55;

    // After an action that changed the session's state.
    std::function<void()> onStateChanged;

    void showState();
    void resized() override;

private:
    void moved (juce::Slider& slider);

    Session& session;
    SemitoneSlider pitchSlider, formantSlider;
    SpeedSlider speedSlider;
    juce::Label pitchLabel, formantLabel, speedLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundSliders)
};
