#pragma once

// Grooves of real drum hits (hydrogen-drumkits' Colombo acoustic kit, decoded by sox) with known
// beats and bars, for the rhythm tests and the evaluation table: a rock pattern (kick on 1, 3 and
// the "and" of 3, snare on 2 and 4, hi-hat on the eighths, a crash every fourth bar), straight or
// swung, alone or under a synthesised bass line and chords that change every bar, at a steady
// tempo or one that drifts. Hits are a few milliseconds early or late and vary in level, as a
// drummer's do. 44.1 kHz mono.

#include <optional>
#include <string>
#include <vector>

namespace drum_grooves
{
constexpr double sampleRate = 44100.0;

struct Recipe
{
    double bpm;
    bool swung = false;         // the off-beat eighths at two thirds of the beat
    bool accompanied = false;   // bass and chords, I-vi-IV-V, one chord a bar
    double drift = 0.0;         // tempo change from start to end, relative: 0.05 speeds up by 5 %
    double seconds = 20.0;
    unsigned seed = 1;          // of the timing and level variations

    std::string name() const;   // "120 swung + band", "100 drifting 5 %"
};

struct Groove
{
    std::vector<float> signal;
    std::vector<double> beats;     // seconds
    std::vector<double> downbeats; // seconds
    double medianBpm = 0.0;
};

// None when the kit is not installed or sox cannot read it.
std::optional<Groove> make (const Recipe& recipe);

// The evaluation's set: 60 to 180 BPM, straight and swung, alone and with the band, one drifting.
std::vector<Recipe> evaluationSet();
} // namespace drum_grooves
