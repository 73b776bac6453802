#pragma once
#include "VarnelCore.h"

// Where one band's data lives. The main band (N-point frames, N/2 bins) and the bass band
// (2N-point frames, B bins) run through the same analysis and synthesis code.
struct VarnelCore::Band
{
    const HartleyTransform* transform;
    float* const* frame;        // windowed frame, then its spectrum: pair (k, k + spectrumOffset)
    int spectrumOffset;         // N/2 or N
    float* const* phasors;      // unit phasors of the last analysis: pair (k, k + pairOffset)
    int pairOffset;             // N/2 or B
    int bins;                   // N/2 or B
    float* const* magnitudes;
    float* const* shiftedMagnitudes;
    float* energy;              // summed over channels, then the frame-to-frame ratio
    float* previousEnergy;
    std::uint8_t* locks;        // stability counters
    const float* threshold;     // largest energy ratio that counts as steady, per bin
    float* const* advance;      // phase advance per bin
    float* const* inputPhase;   // previous analysis phasor
    float* const* outputPhase;  // running synthesis phasor
    float* const* synthesis;    // synthesis spectrum, then the synthesised frame
    const float* weight;        // share of each bin that this band carries across the crossover
    bool isBass;
};
