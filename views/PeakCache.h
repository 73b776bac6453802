#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// A sample's lowest and highest value over any span of frames, found in a handful of steps
// whatever the span's length: per channel, levels of buckets of 2^k frames (k from
// firstLevelShift up) keep each bucket's minimum and maximum, and the sample itself serves the
// few frames at a span's ends that no whole bucket covers. The cache shares the sample, which is
// never changed, instead of copying it.
class PeakCache final
{
public:
    static constexpr int firstLevelShift = 8;

    PeakCache() = default;

    // Any thread: one pass over the sample per level, each level half the size of the one below.
    static PeakCache build (std::shared_ptr<const juce::AudioBuffer<float>> sample, double sampleRate);

    int numChannels() const noexcept { return audio != nullptr ? audio->getNumChannels() : 0; }
    juce::int64 numFrames() const noexcept { return audio != nullptr ? audio->getNumSamples() : 0; }
    double sampleRate() const noexcept { return rate; }

    // The exact range of the channel's values from frame `begin` up to `end`, clamped to the
    // sample; an empty range (0, 0) when nothing is left.
    juce::Range<float> range (int channel, juce::int64 begin, juce::int64 end) const;

private:
    struct Bucket
    {
        float low, high;
    };
    // One channel's buckets at one level.
    using Level = std::vector<Bucket>;

    struct Found
    {
        void add (juce::Range<float> more);
        juce::Range<float> range;
        bool any = false;
    };

    void widen (Found& found, int channel, int level, juce::int64 begin, juce::int64 end) const;

    std::shared_ptr<const juce::AudioBuffer<float>> audio;
    double rate = 0.0;
    std::vector<std::vector<Level>> levels; // [channel][level]
};
