#pragma once

// The key of a recording: tonic and major or minor.
//
// Method: a chroma vector (energy per pitch class) from the sinusoidal peaks of the same pitched
// frames the tuning estimate reads, each peak placed on the semitone grid shifted by the tuning
// so that a detuned recording still falls on its own notes. Each frame's chroma is normalised
// before summing, so loud passages do not outvote the rest. The sum is correlated with the
// Krumhansl-Kessler probe-tone profiles rotated to all 24 keys and the best wins. Those profiles
// come from listeners' judgements of how well each pitch class fits a key, which is what a
// recording's chroma (partials included) resembles, rather than from counts of notes in scores.
//
// Cost: as the tuning estimate's (at most 160 frames, about 60 s of material). Thread-safe.

#include <cstddef>
#include <optional>
#include <string>

namespace varnel::analysis
{
enum class Mode
{
    major,
    minor
};

struct Key
{
    int tonic = 0; // pitch class, C = 0 .. B = 11
    Mode mode = Mode::major;

    friend bool operator== (const Key& a, const Key& b) { return a.tonic == b.tonic && a.mode == b.mode; }
    friend bool operator!= (const Key& a, const Key& b) { return ! (a == b); }
};

struct KeyEstimate
{
    std::optional<Key> key; // none for silence, noise or too little pitched material
    // Correlation of the chroma with the winning key's profile, -1..1.
    double strength = 0.0;
};

// Mono samples (the caller mixes the channels down) at the given sample rate, and the recording's
// tuning in cents from A440 as the tuning estimate gives it (0 when unknown). Only its offset
// within a semitone counts: +50 and -50 are the same tuning, but the notes they lead to are named
// a semitone apart, so pass the same value the application shows beside the key.
KeyEstimate estimateKey (const float* samples, std::size_t count, double sampleRate, double tuningCents);

// "D minor", "F# major". Each key is spelled the way its signature has fewer accidentals (Db major,
// not C# major; G# minor, not Ab minor); of the two six-accidental keys, F# major and Eb minor.
std::string keyName (Key key);

// The key a transposition by `semitones` (any sign, any size) leads to: D minor +2 is E minor.
Key transposed (Key key, int semitones);
} // namespace varnel::analysis
