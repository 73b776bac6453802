#pragma once

// How far a recording sits from A4 = 440 Hz, in cents folded into [-50, +50).
//
// Method: the partials (60 Hz to 5 kHz) of up to 160 pitched frames of 0.37 s spread over the
// recording. Each partial's frequency is the centre of its power within 45 cents, which for a
// steady partial is its peak and for one under vibrato its mean over the frame. Each partial's
// offset from the nearest equal-tempered semitone of A440 goes, weighted by its amplitude, into a
// circular histogram (circular, so +49 and -49 are neighbours); from its highest point a mean
// shift over the offsets within 25 cents settles on the estimate.
//  - chords: every note shares the tuning, so all their partials land on one offset;
//  - harmonics: the octaves of a fundamental lie on the grid; the 3rd, 5th, 7th, 11th and 13th
//    (+2, -14, -31, -49 and +41 cents) are left out when their fundamental is in the frame, and
//    a small inharmonicity's drift in the upper partials is outweighed by the lower ones;
//  - vibrato: a frame spans two cycles of a 5.4 Hz vibrato, so each partial's centre is the
//    voice's mean pitch; what is left of a slower or faster one averages out over the frames.
//
// Cost: at most 160 frames (about 60 s of material) whatever the recording's length, one real
// FFT of 32768 points each at 44.1 kHz: tens of milliseconds on one core for any length.
// Thread-safe; allocates.

#include <cstddef>
#include <optional>

namespace varnel::analysis
{
struct TuningEstimate
{
    // Cents from A440 in [-50, +50); none for silence, noise or too little pitched material.
    std::optional<double> cents;
    // How closely the partials agree, 0..1: the mean resultant length of their weighted offsets on
    // the 100-cent circle. 1 for one shared offset, near 0 for an even spread; below 0.25 there is
    // no estimate.
    double strength = 0.0;
};

// Mono samples (the caller mixes the channels down) at the given sample rate.
TuningEstimate estimateTuning (const float* samples, std::size_t count, double sampleRate);
} // namespace varnel::analysis
