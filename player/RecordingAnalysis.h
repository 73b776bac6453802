#pragma once
#include "KeyEstimate.h"
#include "RhythmEstimate.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// What a recording is tuned to and in which key, measured once when it is opened: the tuning
// offset from A4 = 440 Hz in cents (-50..+50) and the key, each absent when the recording does not
// tell (silence, noise, too little pitched sound); and, when asked, its tempo, beats and bars.
// [any thread; meant for the loader's]
struct RecordingAnalysis
{
    std::optional<double> tuningCents;
    std::optional<varnel::analysis::Key> key;
    std::optional<varnel::analysis::RhythmEstimate> rhythm;
    int beatsPerBar = 0; // of the rhythm's bars

    // The sample's channels mixed down, then both estimates (tens of milliseconds for minutes of
    // audio: both read a bounded number of frames spread over it), and with beatsPerBar the
    // rhythm too (a fifth of a second of one core for five minutes).
    static RecordingAnalysis of (const juce::AudioBuffer<float>& sample, double sampleRate, std::optional<int> beatsPerBar = std::nullopt);

    // "D minor", and where a pitch shift takes it: "D minor -> E minor at +2" (an arrow in
    // place of "->"); a shift between semitones names the nearest key ("about"). Empty without a key.
    juce::String keyLine (double pitchSemitones) const;
};
