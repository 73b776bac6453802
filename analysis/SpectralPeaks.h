#pragma once

// The sinusoidal peaks of a recording's pitched frames, shared by the tuning and key estimates.
// Internal to varnel_analysis.

#include <cstddef>
#include <vector>

namespace varnel::analysis
{
struct SpectralPeak
{
    double frequency; // Hz: the centre of the partial's power, its mean under vibrato
    double amplitude; // linear, relative to the frame's strongest peak
};

using FramePeaks = std::vector<SpectralPeak>; // in rising frequency

// Frames 0.37 s long (two periods of a 5.4 Hz vibrato, so that the window averages it out) with a
// Hann window, zero-padded to twice that for the refinement. At most maxFrames of them, spread
// evenly over the recording and overlapping by half when it is short: that bounds the cost to
// about 60 s of material whatever the length. A frame counts as pitched when its peaks hold most
// of its energy between 60 Hz and 5 kHz; noise and silence give none.
// The peaks of each pitched frame.
std::vector<FramePeaks> findPitchedFrames (const float* samples, std::size_t count, double sampleRate);

constexpr int maxFrames = 160;
// Below about 1.5 s of pitched material neither estimate gives an answer.
constexpr std::size_t fewestPitchedFrames = 4;
} // namespace varnel::analysis
