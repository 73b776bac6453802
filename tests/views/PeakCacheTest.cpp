/*
 * Checks the peak cache's lowest, highest and RMS answers for frame spans against brute-force
 * scans of the same buffer: ranges must match exactly, and RMS values within 1e-5. Sample lengths
 * and span ends sit around multiples of the first level's bucket size, so both partial and whole
 * buckets are exercised. The last test grows a cache laid out for the full sample with extendTo
 * and compares it with one built from only the frames taken in so far.
 */
#include "PeakCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Values without a pattern the levels could line up with; the second channel is the first's
// negative, so lowest and highest swap.
std::shared_ptr<const juce::AudioBuffer<float>> irregular (int length)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, length);
    // Seeded with the length, so each run of a test sees the same values.
    juce::Random random (length);
    for (int i = 0; i < length; ++i)
    {
        // A random value in -1 to 1, scaled by a ramp that climbs from 1/997 up to 1 and restarts
        // every 997 frames.
        const float value = (random.nextFloat() * 2.0f - 1.0f) * (float) (1 + i % 997) / 997.0f;
        buffer->setSample (0, i, value);
        buffer->setSample (1, i, -value);
    }
    return buffer;
}

juce::Range<float> bruteForce (const juce::AudioBuffer<float>& buffer, int channel, juce::int64 begin, juce::int64 end)
{
    // Starts from the sample at begin, so callers must pass a non-empty span inside the buffer;
    // min and max do no arithmetic, which lets the tests compare ranges exactly.
    float low = buffer.getSample (channel, (int) begin), high = low;
    for (auto i = begin; i < end; ++i)
    {
        low = std::min (low, buffer.getSample (channel, (int) i));
        high = std::max (high, buffer.getSample (channel, (int) i));
    }
    return { low, high };
}
float bruteForceRms (const juce::AudioBuffer<float>& buffer, int channel, juce::int64 begin, juce::int64 end)
{
    double squares = 0.0;
    for (auto i = begin; i < end; ++i)
        squares += (double) buffer.getSample (channel, (int) i) * buffer.getSample (channel, (int) i);
    // The mean of the squares is taken in double and divided by end - begin, which the callers
    // keep above zero.
    return (float) std::sqrt (squares / (double) (end - begin));
}
} // namespace

TEST (WaveformPeakCache, EverySpanGivesTheExactLowestAndHighestValueAndItsLevel)
{
    constexpr int bucket = 1 << PeakCache::firstLevelShift;
    for (int length : { 1, bucket - 1, bucket, bucket + 1, 5 * bucket + 17, 300'007 })
    {
        SCOPED_TRACE (length);
        const auto sample = irregular (length);
        const auto cache = PeakCache::build (sample, 48000.0);
        ASSERT_EQ (cache.numFrames(), length);
        ASSERT_EQ (cache.numChannels(), 2);

        // Spans on and off bucket edges, short and long, and random ones.
        std::vector<std::pair<juce::int64, juce::int64>> spans { { 0, length }, { 0, 1 }, { length - 1, length } };
        for (juce::int64 edge : { bucket, 4 * bucket, 64 * bucket })
            spans.push_back ({ juce::jmin<juce::int64> (edge, length - 1), juce::jmin<juce::int64> (3 * edge + 1, length) });
        juce::Random random (7);
        for (int i = 0; i < 300; ++i)
        {
            // a is at most length - 1 and b at most length, so once ordered, every kept span is
            // non-empty and inside the sample.
            const auto a = (juce::int64) random.nextInt (length), b = (juce::int64) random.nextInt (length + 1);
            if (a != b)
                spans.push_back ({ juce::jmin (a, b), juce::jmax (a, b) });
        }

        for (int channel = 0; channel < 2; ++channel)
            for (auto [begin, end] : spans)
            {
                const auto span = cache.span (channel, begin, end);
                ASSERT_EQ (span.range, bruteForce (*sample, channel, begin, end))
                    << "channel " << channel << ", frames " << begin << " to " << end;
                ASSERT_NEAR (span.rms, bruteForceRms (*sample, channel, begin, end), 1e-5f)
                    << "channel " << channel << ", frames " << begin << " to " << end;
            }
    }
}

TEST (WaveformPeakCache, SpansAreClampedToTheSampleAndNothingGivesAnEmptyRange)
{
    const auto sample = irregular (1000);
    const auto cache = PeakCache::build (sample, 44100.0);

    // Clamping turns -500 into frame 0 and 1 << 30 into the length, 1000.
    EXPECT_EQ (cache.range (0, -500, 10), bruteForce (*sample, 0, 0, 10));
    EXPECT_EQ (cache.range (1, 990, 1 << 30), bruteForce (*sample, 1, 990, 1000));

    // A begin at the sample's end, an empty span, a reversed span and channels outside 0 and 1
    // each give a default, empty range.
    for (auto [channel, begin, end] : { std::tuple { 0, 1000, 2000 }, { 0, 10, 10 }, { 0, 20, 10 }, { 2, 0, 10 }, { -1, 0, 10 } })
        EXPECT_EQ (cache.range (channel, begin, end), juce::Range<float>()) << channel << ": " << begin << " to " << end;

    for (const auto& empty : { PeakCache(), PeakCache::build (nullptr, 44100.0),
                               PeakCache::build (std::make_shared<const juce::AudioBuffer<float>> (2, 0), 44100.0) })
    {
        EXPECT_EQ (empty.numFrames(), 0);
        EXPECT_EQ (empty.range (0, 0, 100), juce::Range<float>());
    }
}

// Taken in piece by piece as a sample is decoded, on and off bucket edges, the cache answers for
// the frames taken in exactly as one built from them alone, and has nothing past them.
TEST (WaveformPeakCache, TakenInPieceByPieceItAnswersAsOneBuiltFromThoseFrames)
{
    constexpr int bucket = 1 << PeakCache::firstLevelShift;
    const int length = 300'007;
    const auto sample = irregular (length);
    // The cache reports the full length before any frames are taken in, yet it answers with empty
    // ranges.
    auto cache = PeakCache::laidOut (sample, 48000.0);
    EXPECT_EQ (cache.numFrames(), length);
    EXPECT_EQ (cache.range (0, 0, length), juce::Range<float>());

    for (juce::int64 upTo : { (juce::int64) 1, (juce::int64) bucket - 1, (juce::int64) bucket, (juce::int64) 3 * bucket + 5,
                              (juce::int64) 64 * bucket + 1, (juce::int64) 100'000, (juce::int64) length - 1, (juce::int64) length })
    {
        SCOPED_TRACE (upTo);
        cache.extendTo (upTo);
        ASSERT_EQ (cache.framesIn(), upTo);
        juce::AudioBuffer<float> prefix (2, (int) upTo);
        for (int channel = 0; channel < 2; ++channel)
            prefix.copyFrom (channel, 0, *sample, channel, 0, (int) upTo);
        // Built from only the first upTo frames, so spans reaching past upTo must agree with a
        // cache that has nothing there.
        const auto whole = PeakCache::build (std::make_shared<const juce::AudioBuffer<float>> (std::move (prefix)), 48000.0);

        juce::Random random (upTo);
        for (int i = 0; i < 200; ++i)
        {
            // These spans may run past upTo, or be empty when a equals b.
            const auto a = (juce::int64) random.nextInt (length), b = (juce::int64) random.nextInt (length + 1);
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto span = cache.span (channel, std::min (a, b), std::max (a, b));
                const auto expected = whole.span (channel, std::min (a, b), std::max (a, b));
                ASSERT_EQ (span.range, expected.range) << std::min (a, b) << " to " << std::max (a, b);
                ASSERT_NEAR (span.rms, expected.rms, 1e-5f);
            }
        }
    }
}
