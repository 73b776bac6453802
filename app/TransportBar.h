#pragma once
#include "AppModel.h"
#include "CommandTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The row of buttons under the sliders: "open", "play"/"stop", pause, "settings", "loop",
// "naturalise formants", "freeze" and "reset", wrapped onto more rows when narrow. Each click is
// an action on the model; the "Audio settings" window is opened from here and closed whenever
// playback starts or a file dialog opens. [message thread]
class TransportBar final : public juce::Component
{
public:
    explicit TransportBar (AppModel& model);
    ~TransportBar() override;

    // After an action that changed the session's state.
    std::function<void()> onStateChanged;
    // When a press of "play" started playback.
    std::function<void()> onPlayStarted;
    // A file chosen in the "open" dialog.
    std::function<void (const juce::File&)> onFileChosen;

    // A key's press of the button of its command, as a click would; false for a command of none
    // of these buttons.
    bool press (commands::Id command);
    // Playback from the needle, when stopped.
    void playFromNeedle();
    // What the buttons show of the transport when the player changed its state.
    void transportChanged();
    // Stopped at once, for a load or a save: the buttons show it.
    void showStopped();
    // Something can play: a sample is loaded.
    void setPlayable (bool playable);
    // The session's switches: loop and naturalise.
    void showState (const SessionState& state);
    // The pressed pause button blinks; called every tick of the window's timer.
    void tick (int ticks);

    // Opens the "Audio settings" window, closing any other first; not while anything plays.
    void showAudioSettings();
    // Closes it if it is open, and enables its button again when nothing plays.
    void closeAudioSettings();
    juce::Component* audioSettingsWindow() const { return settingsWindow.getComponent(); }

    void resized() override;

private:
    void clicked (juce::Button& button);
    void playPressed();
    void showOpenDialog();

    AppModel& model;
    Transport& transport;
    juce::TextButton openButton { "open" }, playButton { "play" }, pauseButton { "||" }, settingsButton { "settings" },
        loopButton { "loop" }, naturaliseButton { "naturalise formants" }, freezeButton { "freeze" }, resetButton { "reset" };
    juce::FlexBox box;
    juce::Component::SafePointer<juce::Component> settingsWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportBar)
};
