#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// A sample's lowest and highest value, and its RMS level, over any span of frames, found in a
// handful of steps whatever the span's length: per channel, levels of buckets of 2^k frames (k
// from firstLevelShift up) keep each bucket's minimum, maximum and sum of squares, and the sample
// itself serves the few frames at a span's ends that no whole bucket covers. The cache shares the sample, which is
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

    struct Span
    {
        juce::Range<float> range; // of the values
        float rms = 0.0f;
    };

    // The channel's values from frame `begin` up to `end`, clamped to the sample: their exact
    // range (empty, (0, 0), when nothing is left) and their RMS level.
    Span span (int channel, juce::int64 begin, juce::int64 end) const;
    juce::Range<float> range (int channel, juce::int64 begin, juce::int64 end) const { return span (channel, begin, end).range; }

private:
    struct Bucket
    {
        float low, high;
        double squares; // the sum of the values' squares
    };
    // One channel's buckets at one level.
    using Level = std::vector<Bucket>;

    struct Found
    {
        void add (juce::Range<float> more, double moreSquares);
        juce::Range<float> range;
        double squares = 0.0;
        bool any = false;
    };

    void widen (Found& found, int channel, int level, juce::int64 begin, juce::int64 end) const;

    std::shared_ptr<const juce::AudioBuffer<float>> audio;
    double rate = 0.0;
    std::vector<std::vector<Level>> levels; // [channel][level]
};
