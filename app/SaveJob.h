#pragma once
#include "Player.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The save job: renders a player's play region (as many passes as its offlinePasses: the speed
// trainer's whole schedule when it is on), with its settings, into a WAV writer on a
// thread of its own, behind a modal progress window with a "cancel" button. It renders a copy of
// the player (the same sample, engines of its own in the mode asked for), so the audio callback
// goes on untouched while it runs. A sample still being decoded is rendered once it is whole.
class SaveJob final : public juce::ThreadWithProgressWindow
{
public:
    SaveJob();

    // [message thread] Renders what `source` would play, through engines in `mode`, into the
    // writer (null: render without writing) and returns once the job's thread has ended; true
    // when the region was rendered to its end, false when cancelled.
    bool render (const Player& source, EngineMode mode, juce::AudioFormatWriter* writer);

private:
    void run() override;

    // ---- set before the job's thread starts, used only by it while it runs
    std::unique_ptr<Player> copy;
    PreparedSample::Frontier decoding;
    juce::AudioFormatWriter* writer = nullptr;
    bool completed = false;
};
