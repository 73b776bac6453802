#include "ChannelPeaks.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Magnitudes that grow with the index and alternate in sign, so every block's peak is its last
// sample and half of those are negative.
std::vector<float> risingAlternating (int length)
{
    std::vector<float> samples ((size_t) length);

    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = (i % 2 == 0 ? 1.0f : -1.0f) * (float) i / (float) length;

    return samples;
}
} // namespace

TEST (WaveformPeaksView, ThreeSamplesPerColumnAndTheLeftoverBlocksEndInTheLastColumn)
{
    auto samples = risingAlternating (1000);
    samples.back() = 0.25f; // quieter than the blocks before it

    const ChannelPeaks peaks (samples.data(), 1000, 300);

    ASSERT_EQ (peaks.size, 300);
    for (int column = 0; column < 299; ++column)
        EXPECT_FLOAT_EQ (peaks.values[column], (float) (3 * column + 2) / 1000.0f) << "column " << column;

    // Blocks 299 to 333 all land in the last column; the final one holds sample 999 alone.
    EXPECT_FLOAT_EQ (peaks.values[299], 0.25f);
}

TEST (WaveformPeaksView, SampleShorterThanTheViewTakesOneSamplePerColumn)
{
    const auto samples = risingAlternating (100);
    const ChannelPeaks peaks (samples.data(), 100, 300);

    for (int column = 0; column < 100; ++column)
        EXPECT_FLOAT_EQ (peaks.values[column], std::abs (samples[(size_t) column])) << "column " << column;

    for (int column = 100; column < 300; ++column)
        EXPECT_EQ (peaks.values[column], 0.0f) << "column " << column;
}

TEST (WaveformPeaksView, EmptySampleLeavesEveryColumnSilent)
{
    const ChannelPeaks peaks (nullptr, 0, 4);

    for (int column = 0; column < 4; ++column)
        EXPECT_EQ (peaks.values[column], 0.0f);
}
