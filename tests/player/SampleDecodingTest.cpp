// The decoding step on files built in memory: what it keeps of a good file, what it believes of
// a header, and how it can be stopped.

#include "PcmLayout.h"
#include "SampleDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
juce::AudioBuffer<float> tones (int channels, int frames, double rate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, 0.5f * (float) std::sin (6.283185307179586 * 440.0 * (ch + 1) * i / rate));
    return audio;
}

template <typename Format>
juce::MemoryBlock encoded (const juce::AudioBuffer<float>& audio, double rate)
{
    Format format;
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::MemoryOutputStream (bytes, false), rate, (unsigned int) audio.getNumChannels(), 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return bytes;
}

template <typename Format>
std::unique_ptr<juce::AudioFormatReader> readerOf (const juce::MemoryBlock& bytes)
{
    return std::unique_ptr<juce::AudioFormatReader> (
        Format().createReaderFor (new juce::MemoryInputStream (bytes, true), true));
}

sample_decoding::RateChoice at (double rate)
{
    return [rate] (double) { return rate; };
}

// The whole file read at once and resampled in one call, as loading always did.
juce::AudioBuffer<float> resampledInOneGo (juce::AudioFormatReader& reader, double rate)
{
    const int inputFrames = (int) reader.lengthInSamples;
    const double ratio = reader.sampleRate / rate;
    const int outputFrames = (int) ((double) inputFrames / ratio);
    juce::AudioBuffer<float> decoded ((int) reader.numChannels, inputFrames), out ((int) reader.numChannels, outputFrames);
    reader.read (&decoded, 0, inputFrames, 0, true, true);
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        juce::LagrangeInterpolator interpolator;
        // Its latency taken in first, so that its output starts on the first frame.
        float lagging[2];
        const int used = interpolator.process (1.0, decoded.getReadPointer (ch), lagging, 2, inputFrames, 0);
        interpolator.process (ratio, decoded.getReadPointer (ch) + used, out.getWritePointer (ch), outputFrames, inputFrames - used, 0);
    }
    return out;
}

// Sliced so that it can be cancelled, the decoding still gives exactly what one call gave.
TEST (SampleDecoding, GoodFilesComeOutAsFromOneWholeResampling)
{
    struct Case
    {
        int channels;
        double fileRate, rate;
    };
    for (const Case c : { Case { 1, 44100, 44100 }, Case { 2, 44100, 48000 }, Case { 2, 96000, 44100 }, Case { 1, 8000, 196000 } })
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, " << c.fileRate << " to " << c.rate);
        const auto bytes = encoded<juce::WavAudioFormat> (tones (c.channels, 100003, c.fileRate), c.fileRate);
        const auto expected = resampledInOneGo (*readerOf<juce::WavAudioFormat> (bytes), c.rate);

        const auto result = sample_decoding::decode (*readerOf<juce::WavAudioFormat> (bytes), at (c.rate));
        ASSERT_TRUE (result.decoded()) << result.problem;
        EXPECT_EQ (result.rate, c.rate);
        ASSERT_EQ (result.sample->getNumChannels(), c.channels);
        ASSERT_EQ (result.sample->getNumSamples(), expected.getNumSamples());
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                ASSERT_EQ (result.sample->getSample (ch, i), expected.getSample (ch, i)) << "frame " << i;
    }
}

// The sample starts on the file's first frame and ends on its last: at the file's own rate it is
// the file, frame for frame; at another, the tone is where the file has it at each moment.
TEST (SampleDecoding, NoFrameIsLostOrDelayed)
{
    for (const double rate : { 44100.0, 48000.0, 32000.0 })
    {
        SCOPED_TRACE (rate);
        const auto bytes = encoded<juce::WavAudioFormat> (tones (1, 20011, 44100), 44100);
        auto reader = readerOf<juce::WavAudioFormat> (bytes);
        juce::AudioBuffer<float> file (1, 20011);
        reader->read (&file, 0, 20011, 0, true, true);

        const auto result = sample_decoding::decode (*readerOf<juce::WavAudioFormat> (bytes), at (rate));
        ASSERT_TRUE (result.decoded()) << result.problem;
        const int frames = result.sample->getNumSamples();
        double worst = 0.0;
        for (int i = 0; i < frames - 3; ++i)
        {
            const double t = i * 44100.0 / rate;
            const double tone = 0.5 * std::sin (6.283185307179586 * 440.0 * t / 44100.0);
            worst = std::max (worst, std::abs (result.sample->getSample (0, i) - tone));
        }
        EXPECT_LT (worst, 2e-3) << "a two-frame lag is off by 0.06";
        if (rate == 44100.0)
        {
            for (const int i : { 0, 1, frames - 2, frames - 1 })
                EXPECT_EQ (result.sample->getSample (0, i), file.getSample (0, i)) << "frame " << i;
        }
    }
}

// A header that claims more than the file holds gets exactly the frames that are there.
TEST (SampleDecoding, ALyingDataSizeIsBoundByTheFile)
{
    auto bytes = encoded<juce::WavAudioFormat> (tones (2, 5000, 44100), 44100);
    const std::string content (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const size_t size = content.find ("data") + 4;
    for (juce::uint32 claim : { 20000u + (1u << 30), 0xFFFFFFFFu })
    {
        for (int i = 0; i < 4; ++i)
            bytes[size + (size_t) i] = (char) (claim >> (8 * i));
        const auto reader = readerOf<juce::WavAudioFormat> (bytes);
        ASSERT_GT (reader->lengthInSamples, 100000000);
        const auto result = sample_decoding::decode (*reader, at (44100));
        ASSERT_TRUE (result.decoded()) << result.problem;
        EXPECT_EQ (result.sample->getNumSamples(), 5000);
    }
}

TEST (SampleDecoding, LengthsBeyondWhatCanBeHeldAreRefusedSayingWhy)
{
    using sample_decoding::lengthProblem;
    EXPECT_EQ (lengthProblem ((1ll << 31) + 1000, 1, 192000, 192000),
               "too long: 3.1 hours at 192000 Hz is more than this program can hold");
    // Resampled up, the sample would outgrow what a buffer can count.
    EXPECT_EQ (lengthProblem (100000000, 1, 8000, 196000), "too long: 3.5 hours at 8000 Hz is more than this program can hold");
    // More than the machine's memory.
    EXPECT_TRUE (lengthProblem (2000000000, 8, 384000, 384000).startsWith ("too long: 1.4 hours at 384000 Hz"));
    EXPECT_EQ (lengthProblem (44100 * 600, 2, 44100, 48000), "");
}

// The framework's AIFF reader would take its rate from bytes that never arrived.
TEST (SampleDecoding, AnAiffCutAnywhereInItsHeaderIsCutShort)
{
    const auto whole = encoded<juce::AiffAudioFormat> (tones (1, 1000, 44100), 44100);
    juce::MemoryInputStream wholeStream (whole, false);
    const auto layout = pcm_layout::read (wholeStream);
    ASSERT_EQ (layout.container, pcm_layout::Container::aiff);
    ASSERT_TRUE (layout.headerComplete);
    ASSERT_TRUE (layout.dataStart.has_value());
    EXPECT_EQ (*layout.dataStart, (juce::int64) whole.getSize() - 2000);

    for (size_t size = 12; size < (size_t) *layout.dataStart; ++size)
    {
        juce::MemoryInputStream cut (whole.getData(), size, false);
        EXPECT_FALSE (pcm_layout::read (cut).headerComplete) << "cut to " << size << " bytes";
    }
    const juce::MemoryBlock cutInItsRate (whole.getData(), 30);
    const auto reader = readerOf<juce::AiffAudioFormat> (cutInItsRate);
    if (reader != nullptr)
    {
        EXPECT_EQ (sample_decoding::decode (*reader, at (44100)).problem, "the file is cut short: its header is incomplete");
    }
}

TEST (SampleDecoding, RefusalsNameWhatIsWrongWithTheFile)
{
    auto withRate = [] (juce::uint32 rate) {
        auto bytes = encoded<juce::WavAudioFormat> (tones (1, 1000, 44100), 44100);
        const size_t field = std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()).find ("fmt ") + 12;
        for (int i = 0; i < 4; ++i)
            bytes[field + (size_t) i] = (char) (rate >> (8 * i));
        return bytes;
    };
    struct Case
    {
        juce::MemoryBlock bytes;
        std::string problem;
    };
    for (const Case& c : { Case { withRate (7999), "sample rate 7999 Hz is outside 8000..384000 Hz" },
                           Case { withRate (384001), "sample rate 384001 Hz is outside 8000..384000 Hz" },
                           Case { encoded<juce::WavAudioFormat> (juce::AudioBuffer<float> (1, 0), 44100), "contains no audio" },
                           Case { encoded<juce::WavAudioFormat> (tones (9, 100, 44100), 44100), "9 channels, at most 8 are supported" } })
    {
        const auto reader = readerOf<juce::WavAudioFormat> (c.bytes);
        ASSERT_NE (reader, nullptr);
        const auto result = sample_decoding::decode (*reader, at (44100));
        EXPECT_EQ (result.problem.toStdString(), c.problem);
        EXPECT_EQ (result.sample->getNumSamples(), 0);
    }
    // Edge rates are taken.
    for (juce::uint32 rate : { 8000u, 384000u })
        EXPECT_TRUE (sample_decoding::decode (*readerOf<juce::WavAudioFormat> (withRate (rate)), at (44100)).decoded()) << rate;
}

// Polled often enough for a cancel to take effect within a few milliseconds: at least once per
// second of audio decoded and resampled (counted in work, not in time, which a loaded machine
// stretches); progress climbs to 1.
TEST (SampleDecoding, CancelIsPolledThroughoutAndProgressClimbs)
{
    const auto bytes = encoded<juce::WavAudioFormat> (tones (2, 44100 * 60, 44100), 44100);
    size_t polls = 0;
    std::vector<double> progress;
    sample_decoding::Controls controls;
    controls.shouldCancel = [&] { ++polls; return false; };
    controls.setProgress = [&] (double fraction) { progress.push_back (fraction); };

    const auto result = sample_decoding::decode (*readerOf<juce::WavAudioFormat> (bytes), at (48000), controls);
    ASSERT_TRUE (result.decoded());
    ASSERT_GE (polls, 60u);
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ (progress.back(), 1.0);

    // Cancelled at the start and near the end.
    for (size_t stopAt : { (size_t) 3, polls - 3 })
    {
        size_t count = 0;
        controls.shouldCancel = [&] { return ++count >= stopAt; };
        const auto cancelled = sample_decoding::decode (*readerOf<juce::WavAudioFormat> (bytes), at (48000), controls);
        EXPECT_TRUE (cancelled.cancelled());
        EXPECT_EQ (cancelled.problem, "cancelled");
        EXPECT_EQ (cancelled.sample->getNumSamples(), 0);
        EXPECT_EQ (count, stopAt);
    }
}

// The sample is reported as it fills in, so that it can play while the rest is decoded: laid out
// whole from the first report on, at the same place, with frames that never change once reported.
TEST (SampleDecoding, ReportsTheSampleAsItFillsInWithFramesFinalOnceReported)
{
    struct Case
    {
        double fileRate, rate;
    };
    for (const Case c : { Case { 44100, 44100 }, Case { 44100, 48000 }, Case { 96000, 44100 } })
    {
        SCOPED_TRACE (c.rate);
        const auto bytes = encoded<juce::WavAudioFormat> (tones (2, (int) c.fileRate * 4, c.fileRate), c.fileRate);
        struct Report
        {
            const juce::AudioBuffer<float>* sample;
            juce::int64 frames;
            std::vector<float> reported; // channel 1's frames as they were when reported
        };
        std::vector<Report> reports;
        sample_decoding::Controls controls;
        controls.decodedSoFar = [&] (const sample_decoding::Sample& sample, double rate, juce::int64 frames) {
            EXPECT_EQ (rate, c.rate);
            const float* data = sample->getReadPointer (1);
            reports.push_back ({ sample.get(), frames, std::vector<float> (data, data + frames) });
        };
        const auto result = sample_decoding::decode (*readerOf<juce::WavAudioFormat> (bytes), at (c.rate), controls);
        ASSERT_TRUE (result.decoded());
        ASSERT_GE (reports.size(), 3u) << "reported slice by slice";
        EXPECT_EQ (reports.back().frames, result.sample->getNumSamples());
        for (size_t i = 0; i < reports.size(); ++i)
        {
            EXPECT_EQ (reports[i].sample, result.sample.get());
            EXPECT_GT (reports[i].frames, i == 0 ? 0 : reports[i - 1].frames);
            EXPECT_TRUE (std::equal (reports[i].reported.begin(), reports[i].reported.end(), result.sample->getReadPointer (1)))
                << "report " << i << " of " << reports[i].frames << " frames changed later";
        }
    }
}
} // namespace
