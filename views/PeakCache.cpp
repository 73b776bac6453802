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

PeakCache PeakCache::laidOut (std::shared_ptr<const juce::AudioBuffer<float>> sample, double sampleRate)
{
    PeakCache cache;
    cache.rate = sampleRate;
    if (sample == nullptr)
        return cache;

    constexpr int firstBucket = 1 << firstLevelShift;
    const juce::int64 frames = sample->getNumSamples();
    cache.levels.resize ((size_t) sample->getNumChannels());
    for (auto& channelLevels : cache.levels)
    {
        // The last bucket of a level may hold fewer frames; it is only read whole.
        channelLevels.emplace_back ((size_t) ((frames + firstBucket - 1) / firstBucket));
        while (channelLevels.back().size() > 1)
            channelLevels.emplace_back ((channelLevels.back().size() + 1) / 2);
    }
    cache.audio = std::move (sample);
    return cache;
}

PeakCache PeakCache::build (std::shared_ptr<const juce::AudioBuffer<float>> sample, double sampleRate)
{
    auto cache = laidOut (std::move (sample), sampleRate);
    cache.extendTo (cache.numFrames());
    return cache;
}

// Each level's buckets from the one the old end fell into (it may have held part of its frames)
// up to the one the new end falls into, from the frames taken in only.
void PeakCache::extendTo (juce::int64 frames)
{
    frames = juce::jlimit (ready, numFrames(), frames);
    if (frames == ready)
        return;

    for (int channel = 0; channel < numChannels(); ++channel)
    {
        auto& channelLevels = levels[(size_t) channel];
        const float* data = audio->getReadPointer (channel);
        for (size_t level = 0; level < channelLevels.size(); ++level)
        {
            const int shift = firstLevelShift + (int) level;
            const juce::int64 size = (juce::int64) 1 << shift;
            auto& buckets = channelLevels[level];
            for (juce::int64 bucket = ready >> shift; bucket < (frames + size - 1) >> shift; ++bucket)
            {
                const juce::int64 from = bucket << shift;
                if (level == 0)
                {
                    const int count = (int) std::min (size, frames - from);
                    const auto found = juce::FloatVectorOperations::findMinAndMax (data + from, count);
                    buckets[(size_t) bucket] = { found.getStart(), found.getEnd(), sumOfSquares (data + from, count) };
                    continue;
                }
                const auto& below = channelLevels[level - 1];
                const auto& left = below[(size_t) (2 * bucket)];
                // A right half with none of its frames taken in yet holds nothing.
                const bool paired = (size_t) (2 * bucket + 1) < below.size() && from + size / 2 < frames;
                const auto& right = paired ? below[(size_t) (2 * bucket + 1)] : left;
                buckets[(size_t) bucket] = { juce::jmin (left.low, right.low), juce::jmax (left.high, right.high),
                                             left.squares + (paired ? right.squares : 0.0) };
            }
        }
    }
    ready = frames;
}

PeakCache::Span PeakCache::span (int channel, juce::int64 begin, juce::int64 end) const
{
    begin = juce::jmax<juce::int64> (0, begin);
    end = juce::jmin (end, ready);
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
