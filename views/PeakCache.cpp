#include "PeakCache.h"

#include <cmath>

namespace
{
double sumOfSquares (const float* data, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) data[i] * data[i];
    return sum;
}
} // namespace

PeakCache PeakCache::build (std::shared_ptr<const juce::AudioBuffer<float>> sample, double sampleRate)
{
    PeakCache cache;
    cache.rate = sampleRate;
    if (sample == nullptr)
        return cache;

    const int frames = sample->getNumSamples();
    cache.levels.resize ((size_t) sample->getNumChannels());

    for (int channel = 0; channel < sample->getNumChannels(); ++channel)
    {
        auto& channelLevels = cache.levels[(size_t) channel];
        const float* data = sample->getReadPointer (channel);
        constexpr int firstBucket = 1 << firstLevelShift;

        // The last bucket of a level may hold fewer frames; it is only read whole.
        Level first ((size_t) (((juce::int64) frames + firstBucket - 1) / firstBucket));
        for (size_t bucket = 0; bucket < first.size(); ++bucket)
        {
            const int from = (int) bucket * firstBucket;
            const int count = juce::jmin (firstBucket, frames - from);
            const auto found = juce::FloatVectorOperations::findMinAndMax (data + from, count);
            first[bucket] = { found.getStart(), found.getEnd(), sumOfSquares (data + from, count) };
        }
        channelLevels.push_back (std::move (first));

        while (channelLevels.back().size() > 1)
        {
            const auto& below = channelLevels.back();
            Level level ((below.size() + 1) / 2);
            for (size_t bucket = 0; bucket < level.size(); ++bucket)
            {
                const auto& left = below[2 * bucket];
                const bool paired = 2 * bucket + 1 < below.size();
                const auto& right = paired ? below[2 * bucket + 1] : left;
                level[bucket] = { juce::jmin (left.low, right.low), juce::jmax (left.high, right.high),
                                  left.squares + (paired ? right.squares : 0.0) };
            }
            channelLevels.push_back (std::move (level));
        }
    }

    cache.audio = std::move (sample);
    return cache;
}

PeakCache::Span PeakCache::span (int channel, juce::int64 begin, juce::int64 end) const
{
    begin = juce::jmax<juce::int64> (0, begin);
    end = juce::jmin (end, numFrames());
    if (channel < 0 || channel >= numChannels() || begin >= end)
        return {};

    // The coarsest level whose buckets fit into the span: at most a few of them are whole in it.
    int level = -1;
    while (level + 1 < (int) levels[(size_t) channel].size() && ((juce::int64) 1 << (firstLevelShift + level + 1)) <= end - begin)
        ++level;

    Found found;
    widen (found, channel, level, begin, end);
    return { found.range, (float) std::sqrt (found.squares / (double) (end - begin)) };
}

void PeakCache::Found::add (juce::Range<float> more, double moreSquares)
{
    range = any ? range.getUnionWith (more) : more;
    squares += moreSquares;
    any = true;
}

// Whole buckets of this level, then the ends that fall into partial ones from the level below;
// level -1 is the sample itself.
void PeakCache::widen (Found& found, int channel, int level, juce::int64 begin, juce::int64 end) const
{
    if (begin >= end)
        return;

    if (level < 0)
    {
        const float* data = audio->getReadPointer (channel) + begin;
        found.add (juce::FloatVectorOperations::findMinAndMax (data, (int) (end - begin)), sumOfSquares (data, (int) (end - begin)));
        return;
    }

    const int shift = firstLevelShift + level;
    const juce::int64 firstWhole = (begin + ((juce::int64) 1 << shift) - 1) >> shift;
    const juce::int64 endWhole = end >> shift;
    if (firstWhole >= endWhole)
    {
        widen (found, channel, level - 1, begin, end);
        return;
    }

    const auto& buckets = levels[(size_t) channel][(size_t) level];
    for (auto bucket = firstWhole; bucket < endWhole; ++bucket)
        found.add ({ buckets[(size_t) bucket].low, buckets[(size_t) bucket].high }, buckets[(size_t) bucket].squares);

    widen (found, channel, level - 1, begin, firstWhole << shift);
    widen (found, channel, level - 1, endWhole << shift, end);
}
