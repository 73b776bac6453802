#pragma once
#include "EngineMode.h"
#include "FileRecord.h"
#include "LoopLibrary.h"
#include "RecordingAnalysis.h"
#include "SoundSettings.h"

#include <optional>

// The application's state as one value: what the user set and what is known of the file loaded.
// The play region and the transport are the player's (see Player); everything else that the
// window shows comes from here. [message thread; a plain value]
struct SessionState
{
    SoundSettings sound;
    int selected = 0;        // the configuration the controls edit: 0 = A, 1 = B
    bool naturalise = false; // a new pitch sets the formant to minus it
    bool looping = true;
    EngineMode engineMode = EngineMode::fine;
    bool snapEdges = false;  // edges set land on zero crossings
    juce::int64 needle = 0;  // where playback is, or where it ended
    LoopLibrary loops;
    FileRecord::SpeedTrainer trainer; // its settings, and whether it runs

    // The file loaded: where it was opened from, its fingerprint (empty when none is loaded, and
    // then nothing is kept) and its measured tuning and key, absent until they are measured
    // (after the file starts to play).
    juce::File file;
    juce::String fingerprint;
    std::optional<RecordingAnalysis> analysis;

    const SoundSettings::Configuration& selectedConfiguration() const { return sound.configurations[(size_t) selected]; }
};
