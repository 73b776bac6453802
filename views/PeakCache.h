#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// A sample's lowest and highest value, and its RMS level, over any span of frames, found in a
// handful of steps whatever the span's length: per channel, levels of buckets of 2^k frames (k
// from firstLevelShift up) keep each bucket's minimum, maximum and sum of squares, and the sample
// itself serves the few frames at a span's ends that no whole bucket covers. The cache shares the sample instead
// of copying it. A sample still being decoded is taken in as it fills in: frames the cache has
// not taken in yet count as none.
class PeakCache final
{
public:
    static constexpr int firstLevelShift = 8;

    PeakCache() = default;

    // Any thread: the levels laid out for the whole sample, none of its frames in them yet.
    static PeakCache laidOut (std::shared_ptr<const juce::AudioBuffer<float>> sample, double sampleRate);
    // Any thread: laid out, with the whole sample taken in.
    static PeakCache build (std::shared_ptr<const juce::AudioBuffer<float>> sample, double sampleRate);

    // The frames before `frames` are final in the sample: takes in those not taken in yet. Costs
    // a pass over them, and a few buckets per level.
    void extendTo (juce::int64 frames);
    juce::int64 framesIn() const noexcept { return ready; }

    int numChannels() const noexcept { return audio != nullptr ? audio->getNumChannels() : 0; }
    juce::int64 numFrames() const noexcept { return audio != nullptr ? audio->getNumSamples() : 0; }
    double sampleRate() const noexcept { return rate; }

    struct Span
    {
        juce::Range<float> range; // of the values
        float rms = 0.0f;
    };

    // The channel's values from frame `begin` up to `end`, clamped to what is taken in: their exact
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
    juce::int64 ready = 0; // the frames taken in, from the start
    std::vector<std::vector<Level>> levels; // [channel][level]
};
