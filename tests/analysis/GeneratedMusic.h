#pragma once

// Generated material for the analysis tests: notes with partials (optionally with vibrato and a
// vowel-like spectral shape), chord progressions and noise, at 44.1 kHz mono.

#include <cstddef>
#include <vector>

namespace generated
{
constexpr double sampleRate = 44100.0;

struct Voice
{
    int partials = 8;
    double rolloff = 1.0;       // partial k at 1 / k^rolloff
    double inharmonicity = 0.0; // B in f_k = k f0 sqrt(1 + B k^2)
    double vibratoHz = 0.0;
    double vibratoCents = 0.0;  // depth each way
    bool vowel = false;         // resonances near 700, 1200 and 2600 Hz shape the partials
    double level = 0.1;
};

struct Note
{
    double start;    // seconds
    double duration; // seconds
    double midi;     // 69 = A4
};

// The notes played by the voice, every one `cents` away from A440's grid. Each note fades in and
// out over 20 ms; partials above 10 kHz are left out.
void addNotes (std::vector<float>& out, const std::vector<Note>& notes, const Voice& voice, double cents);

std::vector<float> silence (double seconds);
std::vector<float> whiteNoise (double seconds, unsigned seed);
std::vector<float> pinkNoise (double seconds, unsigned seed);
} // namespace generated
