#pragma once

// The tempo, beats and bars of a recording.
//
// Method: the onset strength (spectral flux of third-octave band levels, 100 frames a second),
// the beat period from its autocorrelation with a prior around 120 BPM, followed window by window
// so that a drifting tempo is tracked, the beats by dynamic programming on that period, and the
// bars from where the low-frequency attacks and the spectral changes fall (see OnsetEnvelope.h,
// TempoCurve.h, BeatTracker.h and Downbeats.h).
//
// A recording without a clear pulse (silence, noise, sustained chords, shorter than a bar) gets no
// tempo and no beats rather than invented ones.
//
// Cost: linear in the length; about 0.2 s of one core for five minutes at 44.1 kHz
// (see bench/AnalysisBench.cpp). Thread-safe; allocates.

#include <cstddef>
#include <optional>
#include <vector>

namespace varnel::analysis
{
constexpr int fewestBeatsPerBar = 1, mostBeatsPerBar = 16;

struct RhythmEstimate
{
    // Beats per minute: the median over the recording, so that one slow or fast passage does not
    // move it. None when the recording has no clear pulse.
    std::optional<double> tempoBpm;
    std::vector<double> beats;     // seconds, in order; empty without a tempo
    std::vector<double> downbeats; // the beats that start a bar
    // How periodic the onsets are at the tempo's period, 0..1; below `clearPulse` there is no
    // tempo.
    double clarity = 0.0;
};

constexpr double clearPulse = 0.1;

// Mono samples (the caller mixes the channels down) at the given sample rate (8 kHz and up), and
// the bar's length in beats (fewestBeatsPerBar..mostBeatsPerBar).
RhythmEstimate estimateRhythm (const float* samples, std::size_t count, double sampleRate, int beatsPerBar = 4);
} // namespace varnel::analysis
