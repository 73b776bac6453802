#pragma once

#include <juce_core/juce_core.h>

// One channel of a sample reduced to one value per pixel column: the largest absolute sample
// value of the samples that fall into that column.
struct ChannelPeaks final
{
    // width must be at least 1. Samples are taken in blocks of numSamples / width (at least one);
    // blocks beyond the last column all land in it, so it ends with the value of the final block.
    ChannelPeaks (const float* samples, int numSamples, int width);

    juce::HeapBlock<float> values;
    int size;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelPeaks)
};
