#pragma once

// Gives back the level that overlap-add loses when frames disagree in phase.
//
// Frames of a stretch whose phases no longer agree (noise, or any sound stretched far) partly
// cancel where they overlap, and the output falls below its frames' power. Once every frame over a
// frame's window is in, the power the overlap-add left under that window is set against the
// frame's own; the ratio, smoothed over the last frames, lifts the output: never lowers it, and by
// no more than a total loss of coherence costs (a restoration, not a compressor). Where the frames
// match the input (speed 1, or one to one over an onset) the two powers are equal.
//
// Works on a ring of overlap-added output with hops of `hop` samples under windows of
// `overlap` hops; the lift of a hop is set once the hop after it is complete. Fixed size, no
// allocation.
class LevelRestorer
{
public:
    static constexpr int overlap = 8; // frames over every output sample

    // The window the frames were both analysed and synthesised with, of overlap * hop samples.
    void prepare (const float* window, int hop) noexcept;
    void reset() noexcept;

    // The frame just added, whose window starts at `completed` hops: its energy (under the
    // analysis window, before the synthesis window), and whether it steps one to one from its
    // analysis phases (over an onset).
    void addFrame (long long completed, double energy, bool overOnset) noexcept;

    // Hop `completed` is complete (no later frame reaches it): measures it, and sets the level of
    // the hop before it, which is then final.
    void restore (float* const* output, int channels, int mask, long long completed) noexcept;

private:
    const float* window = nullptr;
    int hop = 0;
    double powerPerEnergy = 0.0;       // a steady power over the energy a window keeps of it
    float hopShare[overlap] {};        // each hop's part of a window's steady power
    float largestLift = 1.0f;          // what a total loss of coherence costs
    float framePower[overlap] {};      // by frame number modulo the overlap
    bool frameOverOnset[overlap] {};
    double sliceEnergy[overlap][overlap] {}; // a hop of output under each hop of the window
    double framesPower = 0.0, overlappedPower = 0.0; // both smoothed over the last frames
    float wantedLift = 1.0f;   // the last completed hop's own
    float boundaryLift = 1.0f; // at the start of the hop before it
};
