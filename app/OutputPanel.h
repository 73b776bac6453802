#pragma once
#include "AppModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The outputs: "stream output" records what plays to a WAV file, "save output" renders the play
// region to one; the recorder does the writing. The stream button shows whether a recording
// waits for playback or runs. [message thread]
class OutputPanel final : public juce::Component
{
public:
    explicit OutputPanel (AppModel& model);

    // Before a file dialog opens (the settings window closes), and after a save stopped playback.
    std::function<void()> beforeFileDialog, onPlaybackStopped;

    // A key's press of "stream output" or "save output", as a click would.
    void pressStream();
    void pressSave();
    // Something can be written: a sample is loaded.
    void setWritable (bool writable);
    // The player changed its transport state: a recording waiting for playback starts with it,
    // and one running closes when playback ends.
    void transportChanged();
    void playStarted();
    // Tells the user how much of a recording the disk could not take, if anything.
    void reportMissingAudio (const OutputRecorder::ClosedRecording& closed);

    void resized() override;

private:
    enum class Stream
    {
        idle,
        waitingForPlay,
        recording
    };
    void showStream (Stream stream);
    void streamClicked();
    void saveClicked();
    void stopRecording();
    // Asks for the output file; none when the dialog was cancelled.
    juce::File chooseOutputFile();
    void reportUnwritable (const juce::File& file);
    void reportSaved (const juce::File& file);

    AppModel& model;
    Player& player;
    OutputRecorder& output;
    juce::TextButton streamButton { "stream output" }, saveButton { "save output" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputPanel)
};
