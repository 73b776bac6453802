#pragma once
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

class WaveToVarnel;

// The save job: renders the feeder's play region once into a WAV writer on its own thread,
// behind a modal progress window. One instance is reused for every save; `writer` and `feeder`
// are set before each run and are not owned.
//
// Threads: run() is the only user of the feeder and the writer while it runs; the caller keeps
// the audio callback away from the feeder and closes the writer only after runThread returns.
class MyTask final : public juce::ThreadWithProgressWindow
{
public:
    MyTask();

    void run() override;

    juce::AudioFormatWriter* writer = nullptr; // null: render without writing
    WaveToVarnel* feeder = nullptr;
};
