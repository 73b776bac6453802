#include "PhaseIntegrator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
// Of the loudest bin: quieter bins carry nothing a phase error could spoil, and follow their own
// frequency alone.
constexpr float integrationFloor = 1e-5f;
constexpr int scatterReach = 8;         // bins either side that a bin of noise stands under (about 86 Hz at 44.1 kHz)
constexpr float scatterMargin = 0.23f;  // ln of 2 dB over their geometric mean: a little over their median
constexpr double scatterTurn = 0.5;     // of half a turn: the widest random turn of a bin of noise
constexpr float scatteredGain = 2.0f;   // what frames that disagree lose of a bin's amplitude in overlap-add, about

double principalArgument (double phase)
{
    return phase - twoPi * std::floor ((phase + pi) / twoPi);
}

void rotate (float& re, float& im, float byRe, float byIm) noexcept
{
    const float r = re * byRe - im * byIm, i = im * byRe + re * byIm;
    const float norm = std::sqrt (r * r + i * i);
    re = norm > 0.0f ? r / norm : 1.0f;
    im = norm > 0.0f ? i / norm : 0.0f;
}
} // namespace

bool PhaseIntegrator::build (VarnelCore& core, int frameSize, int hopSize) noexcept
{
    N = frameSize;
    bins = frameSize / 2;
    hop = hopSize;
    frequency = core.allocateFloats ("phaseFrequency", bins);
    previousFrequency = core.allocateFloats ("phasePreviousFrequency", bins);
    previousMagnitude = core.allocateFloats ("phasePreviousMagnitude", bins);
    done = static_cast<unsigned char*> (core.allocate ("phaseDone", (std::size_t) bins));
    nextEntry = static_cast<int*> (core.allocate ("phaseNextEntry", sizeof (int) * 2 * (std::size_t) bins));
    logMagnitude = core.allocateFloats ("phaseLogMagnitude", bins);
    if (! (frequency && previousFrequency && previousMagnitude && done && nextEntry && logMagnitude))
        return false;
    // Random turns of a quarter turn at most either way, as unit phasors.
    for (int n = 0; n < scatterTurns; ++n)
    {
        const double angle = scatterTurn * pi * (2.0 * (n + 0.5) / scatterTurns - 1.0);
        turnRe[n] = (float) std::cos (angle);
        turnIm[n] = (float) std::sin (angle);
    }
    reset();
    return true;
}

void PhaseIntegrator::reset() noexcept
{
    for (int k = 0; k < bins; ++k)
        frequency[k] = previousFrequency[k] = (float) (twoPi * k / N);
    std::fill_n (previousMagnitude, bins, 0.0f);
    noiseState = 1;
}

void PhaseIntegrator::measure (const float* currentMagnitude, const float* inRe, const float* inIm, const float* previousRe,
                               const float* previousIm, double analysisHop) noexcept
{
    std::copy_n (frequency, bins, previousFrequency);
    magnitude = currentMagnitude;
    // No hop, no measurement: the frequencies stay as they were.
    if (analysisHop <= 0.0)
        return;
    for (int k = 0; k < bins; ++k)
    {
        const double centre = twoPi * k / N;
        // The turn since the last analysis, unwrapped around the bin's own.
        const float turnRe = inRe[k] * previousRe[k] + inIm[k] * previousIm[k];
        const float turnIm = inIm[k] * previousRe[k] - inRe[k] * previousIm[k];
        const double measured = std::atan2 ((double) turnIm, (double) turnRe);
        frequency[k] = (float) (centre + principalArgument (measured - centre * analysisHop) / analysisHop);
    }
}

void PhaseIntegrator::scatterNoise (float* outRe, float* outIm, float* gain) noexcept
{
    // Against the geometric mean of the bins around (a running sum of logs), raised a little over their
    // median: it sits in the valleys between partials rather than on their peaks.
    for (int k = 0; k < bins; ++k)
        logMagnitude[k] = std::log (magnitude[k] + 1e-30f);
    double sum = 0.0;
    int first = 0, end = 0; // the bins summed: [first, end)
    for (int k = 0; k < bins; ++k)
    {
        for (; end < std::min (bins, k + scatterReach + 1); ++end)
            sum += logMagnitude[end];
        for (; first < k - scatterReach; ++first)
            sum -= logMagnitude[first];
        gain[k] = 1.0f;
        if ((logMagnitude[k] - scatterMargin) * (float) (end - first) > (float) sum)
            continue;
        gain[k] = scatteredGain;
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        const int turn = (int) (noiseState >> 24) & (scatterTurns - 1);
        const float re = outRe[k] * turnRe[turn] - outIm[k] * turnIm[turn];
        outIm[k] = outIm[k] * turnRe[turn] + outRe[k] * turnIm[turn];
        outRe[k] = re;
    }
}

void PhaseIntegrator::restart() noexcept
{
    std::copy_n (magnitude, bins, previousMagnitude);
}

void PhaseIntegrator::writeAdvances (float* advanceRe, float* advanceIm) const noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        advanceRe[k] = std::cos (frequency[k] * (float) hop);
        advanceIm[k] = std::sin (frequency[k] * (float) hop);
    }
}

// A positive float's bits grow with it: their top twelve, past the floor's, count eighths of an
// octave.
void PhaseIntegrator::push (float m, int index) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &m, sizeof bits);
    const int bucket = std::clamp ((bits - floorBits) >> 20, 0, bucketCount - 1);
    nextEntry[index] = bucketHead[bucket];
    bucketHead[bucket] = index;
    topBucket = std::max (topBucket, bucket);
}

// The entry on top of the loudest bucket; -1 when none is left.
int PhaseIntegrator::pop() noexcept
{
    while (topBucket >= 0 && bucketHead[topBucket] < 0)
        --topBucket;
    if (topBucket < 0)
        return -1;
    const int index = bucketHead[topBucket];
    bucketHead[topBucket] = nextEntry[index];
    return index;
}

void PhaseIntegrator::integrate (const float* inRe, const float* inIm, float* outRe, float* outIm) noexcept
{
    float loudest = 0.0f;
    for (int k = 0; k < bins; ++k)
        loudest = std::max (loudest, magnitude[k]);
    const float floor = loudest * integrationFloor;
    std::memcpy (&floorBits, &floor, sizeof floorBits);
    std::fill_n (bucketHead, bucketCount, -1);
    topBucket = -1;

    // The trapezoid of the two frames' frequencies over the hop between them.
    const auto advanceInTime = [&] (int k) {
        const float turn = 0.5f * (previousFrequency[k] + frequency[k]) * (float) hop;
        rotate (outRe[k], outIm[k], std::cos (turn), std::sin (turn));
    };

    int remaining = 0;
    for (int k = 0; k < bins; ++k)
    {
        done[k] = magnitude[k] <= floor;
        if (done[k])
            advanceInTime (k);
        else
            ++remaining;
        if (previousMagnitude[k] > floor)
            push (previousMagnitude[k], k);
    }

    while (remaining > 0)
    {
        const int top = pop();
        if (top < 0)
        {
            // Nothing known reaches the rest: its loudest bin starts from its input phase.
            int k = -1;
            for (int j = 0; j < bins; ++j)
                if (! done[j] && (k < 0 || magnitude[j] > magnitude[k]))
                    k = j;
            outRe[k] = inRe[k];
            outIm[k] = inIm[k];
            done[k] = 1;
            --remaining;
            push (magnitude[k], k + bins);
            continue;
        }
        if (top < bins)
        {
            const int k = top;
            if (done[k])
                continue;
            advanceInTime (k);
            done[k] = 1;
            --remaining;
            push (magnitude[k], k + bins);
            continue;
        }
        const int k = top - bins;
        for (const int n : { k - 1, k + 1 })
        {
            if (n < 0 || n >= bins || done[n])
                continue;
            // The input's phase step from bin k to bin n, kept.
            const float stepRe = inRe[n] * inRe[k] + inIm[n] * inIm[k];
            const float stepIm = inIm[n] * inRe[k] - inRe[n] * inIm[k];
            outRe[n] = outRe[k];
            outIm[n] = outIm[k];
            rotate (outRe[n], outIm[n], stepRe, stepIm);
            done[n] = 1;
            --remaining;
            push (magnitude[n], n + bins);
        }
    }

    restart();
}
