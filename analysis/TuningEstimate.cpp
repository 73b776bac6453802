#include "TuningEstimate.h"

#include "SpectralPeaks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace varnel::analysis
{
namespace
{
constexpr double pi = 3.141592653589793;
// Wide enough to hold what a slow vibrato leaves in the frames (4.5 Hz: about +-15 cents) whole,
// so that its mean is the voice's pitch.
constexpr double windowCents = 25.0;
constexpr double histogramSpread = 5.0; // cents, the Gaussian that smooths the histogram
constexpr int meanShiftSteps = 8;
constexpr double weakestStrength = 0.25;
// The harmonics off the equal-tempered grid (3rd: +2 cents, 5th: -14, 7th: -31, 11th: -49,
// 13th: +41; the 6th, 9th, 10th, 14th and 15th follow from those of a lower harmonic) are left
// out when their fundamental is there to speak for them. Half a semitone holds inharmonicity and
// what is left of a vibrato without taking a neighbouring note for a fundamental.
constexpr std::array<double, 5> offGridHarmonics { { 3.0, 5.0, 7.0, 11.0, 13.0 } };
constexpr double harmonicTolerance = 0.03;

struct Offset
{
    double cents; // -50..+50 from the nearest semitone
    double weight;
};

double foldCents (double cents)
{
    return cents - 100.0 * std::floor ((cents + 50.0) / 100.0);
}

bool hasPeakNear (const FramePeaks& peaks, double hz)
{
    const auto above = std::lower_bound (peaks.begin(), peaks.end(), hz * (1.0 - harmonicTolerance),
                                         [] (const SpectralPeak& peak, double f) { return peak.frequency < f; });
    return above != peaks.end() && above->frequency <= hz * (1.0 + harmonicTolerance);
}

bool isOffGridHarmonic (const FramePeaks& peaks, double hz)
{
    return std::any_of (offGridHarmonics.begin(), offGridHarmonics.end(),
                        [&] (double k) { return hasPeakNear (peaks, hz / k); });
}

// The highest point of the circular histogram, smoothed so that a heap beats a lone tall bin.
double histogramPeak (const std::vector<Offset>& offsets)
{
    std::array<double, 100> histogram {};
    for (const Offset& offset : offsets)
        histogram[static_cast<std::size_t> (std::floor (offset.cents + 50.0)) % 100] += offset.weight;

    int best = 0;
    double bestValue = -1.0;
    for (int i = 0; i < 100; ++i)
    {
        double value = 0.0;
        for (int d = -15; d <= 15; ++d)
            value += histogram[static_cast<std::size_t> ((i + d + 100) % 100)]
                   * std::exp (-0.5 * d * d / (histogramSpread * histogramSpread));
        if (value > bestValue)
        {
            bestValue = value;
            best = i;
        }
    }
    return best - 50.0 + 0.5;
}

// Weighted circular mean (2 pi per 100 cents) of the offsets within the window around `centre`.
double circularMeanNear (const std::vector<Offset>& offsets, double centre)
{
    double sine = 0.0;
    double cosine = 0.0;
    for (const Offset& offset : offsets)
        if (std::abs (foldCents (offset.cents - centre)) <= windowCents)
        {
            sine += offset.weight * std::sin (offset.cents * pi / 50.0);
            cosine += offset.weight * std::cos (offset.cents * pi / 50.0);
        }
    return foldCents (std::atan2 (sine, cosine) * 50.0 / pi);
}

// Mean resultant length of all the offsets: 1 when they agree, near 0 when they are spread evenly.
double resultantLength (const std::vector<Offset>& offsets)
{
    double sine = 0.0;
    double cosine = 0.0;
    double total = 0.0;
    for (const Offset& offset : offsets)
    {
        sine += offset.weight * std::sin (offset.cents * pi / 50.0);
        cosine += offset.weight * std::cos (offset.cents * pi / 50.0);
        total += offset.weight;
    }
    return total > 0.0 ? std::hypot (sine, cosine) / total : 0.0;
}
} // namespace

TuningEstimate estimateTuning (const float* samples, std::size_t count, double sampleRate)
{
    const std::vector<FramePeaks> pitched = findPitchedFrames (samples, count, sampleRate);
    std::vector<Offset> offsets;
    for (const auto& frame : pitched)
        for (const SpectralPeak& peak : frame)
            if (! isOffGridHarmonic (frame, peak.frequency))
                offsets.push_back ({ foldCents (1200.0 * std::log2 (peak.frequency / 440.0)), peak.amplitude });

    TuningEstimate estimate;
    if (pitched.size() < fewestPitchedFrames || offsets.empty())
        return estimate;

    estimate.strength = resultantLength (offsets);
    if (estimate.strength < weakestStrength)
        return estimate;

    // Mean shift from the histogram's peak: it settles on the middle of a vibrato's spread.
    double centre = histogramPeak (offsets);
    for (int step = 0; step < meanShiftSteps; ++step)
        centre = circularMeanNear (offsets, centre);
    estimate.cents = centre;
    return estimate;
}
} // namespace varnel::analysis
