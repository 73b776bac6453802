/*
 * Estimates a key by building a 12-bin chroma from the sinusoidal peaks of pitched frames and
 * matching it against rotated major and minor profiles. Each peak is placed on a semitone grid
 * moved by the tuning's offset within a semitone. Each frame adds its own amplitude share per
 * pitch class. All 24 rotations are tried and the highest Pearson correlation is kept. keyName and
 * transposed share pitchClass to wrap any integer into 0..11.
 */
#include "KeyEstimate.h"

#include "SpectralPeaks.h"

#include <array>
#include <cmath>
#include <numeric>

namespace varnel::analysis
{
namespace
{
using Chroma = std::array<double, 12>;

// Krumhansl and Kessler (1982), from C.
constexpr Chroma majorProfile { { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 } };
constexpr Chroma minorProfile { { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 } };

// Below this the key is cleared, but the strength found is still reported.
constexpr double weakestCorrelation = 0.5;

int pitchClass (int semitones)
{
    // Wraps negatives too: -3 gives 9, and 14 gives 2.
    return ((semitones % 12) + 12) % 12;
}

// Pearson correlation of the chroma with the profile turned to start at `tonic`.
double correlation (const Chroma& chroma, const Chroma& profile, int tonic)
{
    const double chromaMean = std::accumulate (chroma.begin(), chroma.end(), 0.0) / 12.0;
    const double profileMean = std::accumulate (profile.begin(), profile.end(), 0.0) / 12.0;
    double product = 0.0;
    double chromaSquares = 0.0;
    double profileSquares = 0.0;
    for (int pc = 0; pc < 12; ++pc)
    {
        const double c = chroma[static_cast<std::size_t> (pc)] - chromaMean;
        // Rotates the profile so that its tonic entry lines up with `tonic`: for tonic 2 (D),
        // pitch class 2 reads the profile's first entry.
        const double p = profile[static_cast<std::size_t> (pitchClass (pc - tonic))] - profileMean;
        product += c * p;
        chromaSquares += c * c;
        profileSquares += p * p;
    }
    // A flat chroma has no variance and gets correlation 0 instead of a division by zero.
    return chromaSquares > 0.0 ? product / std::sqrt (chromaSquares * profileSquares) : 0.0;
}
} // namespace

KeyEstimate estimateKey (const float* samples, std::size_t count, double sampleRate, double tuningCents)
{
    const std::vector<FramePeaks> pitched = findPitchedFrames (samples, count, sampleRate);
    KeyEstimate estimate;
    // With too few pitched frames the estimate has no key and strength 0.
    if (pitched.size() < fewestPitchedFrames)
        return estimate;

    // Only the offset within a semitone moves the grid: the key named is that of the notes as heard.
    const double offset = std::isfinite (tuningCents) ? std::remainder (tuningCents, 100.0) : 0.0;
    // remainder keeps the offset within -50..50 cents, so 130 cents acts as 30. An offset of +20
    // cents moves A to about 445.1 Hz.
    const double referenceHz = 440.0 * std::exp2 (offset / 1200.0);
    Chroma chroma {};
    for (const auto& frame : pitched)
    {
        Chroma frameChroma {};
        double frameTotal = 0.0;
        for (const SpectralPeak& peak : frame)
        {
            // Semitones from A are rounded to the nearest note. Adding 9 moves A to pitch class 9
            // with C at 0: 261.6 Hz against 440 Hz is -9 semitones, pitch class 0, C.
            const int semitonesFromA = static_cast<int> (std::lround (12.0 * std::log2 (peak.frequency / referenceHz)));
            frameChroma[static_cast<std::size_t> (pitchClass (semitonesFromA + 9))] += peak.amplitude;
            frameTotal += peak.amplitude;
        }
        // Dividing by the frame's total gives every frame the same total weight of 1.
        for (std::size_t pc = 0; pc < 12; ++pc)
            chroma[pc] += frameChroma[pc] / frameTotal;
    }

    // Strength starts at 0, so only a positive correlation sets a key. The strict comparison keeps
    // the first of tied keys, in the order C major, C minor, C# major and on up.
    for (int tonic = 0; tonic < 12; ++tonic)
        for (const Mode mode : { Mode::major, Mode::minor })
        {
            const double r = correlation (chroma, mode == Mode::major ? majorProfile : minorProfile, tonic);
            if (r > estimate.strength)
            {
                estimate.strength = r;
                estimate.key = Key { tonic, mode };
            }
        }
    if (estimate.strength < weakestCorrelation)
        estimate.key.reset();
    return estimate;
}

std::string keyName (Key key)
{
    // Both tables are indexed by pitch class from C.
    static constexpr std::array<const char*, 12> majorNames { { "C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" } };
    static constexpr std::array<const char*, 12> minorNames { { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" } };
    const auto tonic = static_cast<std::size_t> (pitchClass (key.tonic));
    return key.mode == Mode::major ? std::string (majorNames[tonic]) + " major"
                                   : std::string (minorNames[tonic]) + " minor";
}

Key transposed (Key key, int semitones)
{
    // Taking semitones % 12 first keeps the sum small for any size of shift; pitchClass wraps the
    // negative results: D minor shifted by -14 gives C minor.
    return { pitchClass (key.tonic + semitones % 12), key.mode };
}
} // namespace varnel::analysis
