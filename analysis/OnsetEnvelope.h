#pragma once

// How strongly notes start at each moment of a recording, at 100 frames a second: the input of
// the tempo, beat and bar estimates. Internal to varnel_analysis.
//
// Method: a Hann-windowed spectrum of about 46 ms every 10 ms, its power summed into bands a
// third of an octave wide from 30 Hz to 16 kHz, in decibels with a floor 80 dB below the loudest
// band of the recording. The onset strength is the spectral flux of those levels: the rises from
// 20 ms before, summed over the bands. A rise in decibels is the same for a soft and a loud note,
// so quiet passages keep their beats; 20 ms rather than one frame catches the whole of an attack
// that the long window spreads over several frames.

#include <cstddef>
#include <vector>

namespace varnel::analysis
{
constexpr double onsetFramesPerSecond = 100.0;

struct OnsetEnvelope
{
    // One value per frame; frame i is centred on i / onsetFramesPerSecond seconds.
    std::vector<float> strength;   // flux over every band
    std::vector<float> lowStrength; // flux of the bands below 150 Hz: kick drum and bass
    std::vector<float> highStrength; // flux of the bands above: snare, hi-hat, chords
    // The level of every band in every frame, in dB above the floor: frame i's bands start at
    // i * bandCount.
    std::vector<float> levels;
    std::size_t bandCount = 0;

    std::size_t frames() const { return strength.size(); }
};

// The strongest onset within 30 ms of `frame`: a beat placed on the onset frames' grid, or
// tracked a frame early or late, still finds its attack.
float attackAt (const std::vector<float>& strength, std::size_t frame);

// Mono samples at any rate from 8 kHz up. A frame holding a non-finite sample counts as silence.
OnsetEnvelope onsetEnvelope (const float* samples, std::size_t count, double sampleRate);
} // namespace varnel::analysis
