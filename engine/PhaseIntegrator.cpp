#include "PhaseIntegrator.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
// Of the loudest bin: quieter bins carry nothing a phase error could spoil, and follow their own
// frequency alone.
constexpr float integrationFloor = 1e-5f;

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
    heap = static_cast<Entry*> (core.allocate ("phaseHeap", sizeof (Entry) * 2 * (std::size_t) bins));
    if (! (frequency && previousFrequency && previousMagnitude && done && heap))
        return false;
    reset();
    return true;
}

void PhaseIntegrator::reset() noexcept
{
    for (int k = 0; k < bins; ++k)
        frequency[k] = previousFrequency[k] = (float) (twoPi * k / N);
    std::fill_n (previousMagnitude, bins, 0.0f);
    heapSize = 0;
}

void PhaseIntegrator::measure (const float* currentMagnitude, const float* inRe, const float* inIm, const float* previousRe,
                               const float* previousIm, double analysisHop) noexcept
{
    std::copy_n (frequency, bins, previousFrequency);
    magnitude = currentMagnitude;
    for (int k = 0; k < bins; ++k)
    {
        const double centre = twoPi * k / N;
        if (analysisHop <= 0.0)
        {
            frequency[k] = (float) centre;
            continue;
        }
        // The turn since the last analysis, unwrapped around the bin's own.
        const float turnRe = inRe[k] * previousRe[k] + inIm[k] * previousIm[k];
        const float turnIm = inIm[k] * previousRe[k] - inRe[k] * previousIm[k];
        const double measured = std::atan2 ((double) turnIm, (double) turnRe);
        frequency[k] = (float) (centre + principalArgument (measured - centre * analysisHop) / analysisHop);
    }
}

void PhaseIntegrator::restart() noexcept
{
    std::copy_n (magnitude, bins, previousMagnitude);
}

void PhaseIntegrator::push (float m, int index) noexcept
{
    heap[heapSize++] = { m, index };
    std::push_heap (heap, heap + heapSize);
}

PhaseIntegrator::Entry PhaseIntegrator::pop() noexcept
{
    std::pop_heap (heap, heap + heapSize);
    return heap[--heapSize];
}

void PhaseIntegrator::integrate (const float* inRe, const float* inIm, float* outRe, float* outIm, float* advanceRe,
                                 float* advanceIm) noexcept
{
    float loudest = 0.0f;
    for (int k = 0; k < bins; ++k)
        loudest = std::max (loudest, magnitude[k]);
    const float floor = loudest * integrationFloor;

    // The trapezoid of the two frames' frequencies over the hop between them.
    const auto advanceInTime = [&] (int k) {
        const double turn = 0.5 * ((double) previousFrequency[k] + (double) frequency[k]) * hop;
        rotate (outRe[k], outIm[k], (float) std::cos (turn), (float) std::sin (turn));
    };

    int remaining = 0;
    heapSize = 0;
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
        if (heapSize == 0)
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
        const Entry top = pop();
        if (top.index < bins)
        {
            const int k = top.index;
            if (done[k])
                continue;
            advanceInTime (k);
            done[k] = 1;
            --remaining;
            push (magnitude[k], k + bins);
            continue;
        }
        const int k = top.index - bins;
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

    for (int k = 0; k < bins; ++k)
    {
        advanceRe[k] = (float) std::cos ((double) frequency[k] * hop);
        advanceIm[k] = (float) std::sin ((double) frequency[k] * hop);
    }
    std::copy_n (magnitude, bins, previousMagnitude);
}
