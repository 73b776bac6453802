#pragma once
#include "VarnelCore.h"

#include <cstdint>

// The fine mode's phases, bin by bin, after phase-gradient heap integration (Průša & Holighaus,
// "Phase vocoder done right", 2017): starting from the loudest, each bin's output phase comes
// from its louder neighbour, either the same bin one synthesis hop earlier (advanced by its
// instantaneous frequency) or the next bin of the same frame (keeping the input's phase step
// across frequency). A partial's bins thus move with its peak, as in phase locking, while the
// energy between partials keeps its own frequencies instead of taking a peak's: noise and
// reverberation stay noise rather than turning into sinusoids.
//
// The loudest-first order comes from buckets an eighth of an octave of magnitude wide (last in,
// first out within one) rather than an exact heap: the same phases to well within a bucket, at a
// small part of the cost. Works on unit phasors of the channels' sum. All memory comes from the
// core at creation.
class PhaseIntegrator
{
public:
    bool build (VarnelCore& core, int frameSize, int hop) noexcept;
    void reset() noexcept;

    // This analysis's magnitudes and unit phasors, the last analysis's phasors, and the hop
    // between the two (none: the frequencies stay as they were). Measures every bin's frequency.
    void measure (const float* magnitude, const float* inRe, const float* inIm, const float* previousRe,
                  const float* previousIm, double analysisHop) noexcept;

    // Output phasors, in place of the last frame's (one synthesis hop earlier), for the frame
    // last measured.
    void integrate (const float* inRe, const float* inIm, float* outRe, float* outIm) noexcept;

    // The frame last measured keeps its input's phases: only its magnitudes are noted.
    void restart() noexcept;

    // The bins of the frame last measured that stand under the bins around them
    // (the energy between partials: noise and reverberation) turn by a random angle within a
    // quarter turn either way, so that a stretch which holds each moment longer does not keep
    // them as steady sinusoids. Their frames then partly disagree, and overlap-add keeps less of
    // their power than of a partial's: gain (per bin) gives it back; elsewhere it is one.
    void scatterNoise (float* outRe, float* outIm, float* gain) noexcept;

    // Every bin's own turn over a synthesis hop at its last measured frequency.
    void writeAdvances (float* advanceRe, float* advanceIm) const noexcept;

private:
    void push (float magnitude, int index) noexcept;
    int pop() noexcept;

    int N = 0, bins = 0, hop = 0;
    const float* magnitude = nullptr;
    float* frequency = nullptr;         // radians per sample, this frame
    float* previousFrequency = nullptr; // the last frame's
    float* previousMagnitude = nullptr;
    unsigned char* done = nullptr;

    // Entries: below bins the last frame's bin, from bins on this frame's bin (index - bins).
    static constexpr int bucketCount = 192;
    int bucketHead[bucketCount] {};
    int* nextEntry = nullptr; // the entry below each in its bucket
    int topBucket = -1;
    std::int32_t floorBits = 0; // the magnitude bits of the lowest bucket
    std::uint32_t noiseState = 1; // xorshift: the same input scatters alike every time
    float* logMagnitude = nullptr;
    static constexpr int scatterTurns = 256;
    float turnRe[scatterTurns] {}, turnIm[scatterTurns] {};
};
