#include "LevelRestorer.h"

#include <algorithm>
#include <cmath>

void LevelRestorer::prepare (const float* analysisWindow, int hopSize) noexcept
{
    window = analysisWindow;
    hop = hopSize;
    // A steady power spreads over the window's hops as the squared window does; frames of
    // unrelated phases add in power, not in amplitude: at any sample, the root of the sum of the
    // squared window products against their plain sum.
    double products = 0.0, squaredProducts = 0.0, total = 0.0;
    for (int m = 0; m < overlap; ++m)
    {
        const double w2 = (double) window[m * hop] * window[m * hop];
        products += w2;
        squaredProducts += w2 * w2;
        double sum = 0.0;
        for (int i = 0; i < hop; ++i)
            sum += (double) window[m * hop + i] * window[m * hop + i];
        hopShare[m] = (float) sum;
        total += sum;
    }
    for (float& share : hopShare)
        share = (float) (share / total);
    powerPerEnergy = 1.0 / total;
    largestLift = (float) (products / std::sqrt (squaredProducts));
    reset();
}

void LevelRestorer::reset() noexcept
{
    std::fill_n (framePower, overlap, 0.0f);
    std::fill_n (frameOverOnset, overlap, false);
    for (double* slices : sliceEnergy)
        std::fill_n (slices, overlap, 0.0);
    framesPower = overlappedPower = 0.0;
    wantedLift = boundaryLift = 1.0f;
}

void LevelRestorer::addFrame (long long completed, double energy, bool overOnset) noexcept
{
    framePower[completed % overlap] = (float) (energy * powerPerEnergy);
    frameOverOnset[completed % overlap] = overOnset;
}

void LevelRestorer::restore (float* const* output, int channels, int mask, long long completed) noexcept
{
    const long long start = completed * hop;
    double* slices = sliceEnergy[completed % overlap];
    std::fill_n (slices, overlap, 0.0);
    double hopEnergy = 0.0;
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < hop; ++i)
        {
            const float v = output[ch][(start + i) & mask];
            hopEnergy += (double) (v * v);
            for (int m = 0; m < overlap; ++m)
            {
                const float w = window[m * hop + i];
                slices[m] += (double) (v * v) * (double) (w * w);
            }
        }

    const long long whole = completed - (overlap - 1); // the frame whose window just filled
    if (whole >= 0 && ! frameOverOnset[whole % overlap])
    {
        double overlapped = 0.0;
        for (int m = 0; m < overlap; ++m)
            overlapped += sliceEnergy[(whole + m) % overlap][m];
        constexpr double smoothing = 1.0 / overlap;
        framesPower += (framePower[whole % overlap] - framesPower) * smoothing;
        overlappedPower += (overlapped * powerPerEnergy - overlappedPower) * smoothing;
    }

    // This hop's own lift. Frames over an onset are coherent by construction and keep their
    // level; a hop is not lifted past twice its frames' power (a burst that jumps of the
    // parameters made stays as it is).
    bool overOnset = false;
    for (int m = 0; m < overlap && m <= completed; ++m)
        overOnset = overOnset || frameOverOnset[(completed - m) % overlap];
    constexpr double audible = 1e-10;
    float lift = wantedLift;
    if (overOnset)
        lift = 1.0f;
    else if (framesPower > audible && overlappedPower > audible)
    {
        double hopPower = 0.0;
        for (int m = 0; m < overlap && m <= completed; ++m)
            hopPower += framePower[(completed - m) % overlap] * hopShare[m];
        const double ratio = std::min (framesPower / overlappedPower, 2.0 * hopPower * hop / std::max (hopEnergy, 1e-30));
        lift = (float) std::clamp (std::sqrt (ratio), 1.0, (double) largestLift);
    }

    // The lift glides from hop boundary to hop boundary, each boundary taking the lesser of the
    // hops beside it; so the hop before this one is the one finished now.
    const float boundary = std::min (wantedLift, lift);
    if (completed > 0)
    {
        const long long previousStart = start - hop;
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < hop; ++i)
                output[ch][(previousStart + i) & mask] *= boundaryLift + (boundary - boundaryLift) * (float) i / (float) hop;
    }
    boundaryLift = boundary;
    wantedLift = lift;
}
