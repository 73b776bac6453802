/*
 * Scans the samples once, block by block, and writes each block's largest magnitude into its
 * column; values start zeroed, so with fewer samples than columns the columns no block reaches
 * stay 0.
 */
#include "ChannelPeaks.h"

#include <cmath>

ChannelPeaks::ChannelPeaks (const float* samples, int numSamples, int width)
    : values ((size_t) width, true), size (width)
{
    const int samplesPerColumn = juce::jmax (1, numSamples / width);

    for (int blockStart = 0, block = 0; blockStart < numSamples; blockStart += samplesPerColumn, ++block)
    {
        const int blockEnd = juce::jmin (blockStart + samplesPerColumn, numSamples);
        float peak = 0.0f;

        for (int i = blockStart; i < blockEnd; ++i)
            peak = juce::jmax (peak, std::abs (samples[i]));

        values[juce::jmin (block, width - 1)] = peak;
    }
}
