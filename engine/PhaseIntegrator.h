#pragma once
#include "VarnelCore.h"

// The fine mode's phases, bin by bin, after phase-gradient heap integration (Průša & Holighaus,
// "Phase vocoder done right", 2017): starting from the loudest, each bin's output phase comes
// from its louder neighbour, either the same bin one synthesis hop earlier (advanced by its
// instantaneous frequency) or the next bin of the same frame (keeping the input's phase step
// across frequency). A partial's bins thus move with its peak, as in phase locking, while the
// energy between partials keeps its own frequencies instead of taking a peak's: noise and
// reverberation stay noise rather than turning into sinusoids.
//
// Works on unit phasors of the channels' sum. All memory comes from the core at creation.
class PhaseIntegrator
{
public:
    bool build (VarnelCore& core, int frameSize, int hop) noexcept;
    void reset() noexcept;

    // This analysis's magnitudes and unit phasors, the last analysis's phasors, and the hop
    // between the two (none: unknown). Measures every bin's frequency and notes the frame.
    void measure (const float* magnitude, const float* inRe, const float* inIm, const float* previousRe,
                  const float* previousIm, double analysisHop) noexcept;

    // Output phasors, in place of the last frame's (one synthesis hop earlier), for the frame
    // last measured; advanceRe / advanceIm: every bin's own turn over a synthesis hop.
    void integrate (const float* inRe, const float* inIm, float* outRe, float* outIm, float* advanceRe,
                    float* advanceIm) noexcept;

    // The frame last measured starts from its input's phases: only its figures are kept.
    void restart() noexcept;

private:
    struct Entry
    {
        float magnitude;
        int index; // below bins: the last frame's bin; from bins on: this frame's bin (index - bins)
        bool operator< (const Entry& other) const noexcept { return magnitude < other.magnitude; }
    };
    void push (float magnitude, int index) noexcept;
    Entry pop() noexcept;

    int N = 0, bins = 0, hop = 0;
    const float* magnitude = nullptr;
    float* frequency = nullptr;         // radians per sample, this frame
    float* previousFrequency = nullptr; // the last frame's
    float* previousMagnitude = nullptr;
    unsigned char* done = nullptr;
    Entry* heap = nullptr;
    int heapSize = 0;
};
