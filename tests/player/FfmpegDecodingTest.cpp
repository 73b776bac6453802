// Files made by the ffmpeg and lame programs from a generated WAV, decoded as the application
// and varnel-render decode them: their length and content against the WAV's, the stream chosen
// in a file of several, and what is refused.

#include "AudioFormats.h"
#include "FfmpegAudioFormat.h"
#include "SampleDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace
{
// Two seconds and a bit: a length no codec's frame size divides.
constexpr int sourceFrames = 88200 + 777;

// Notes over noise, different on each channel: its cross-correlation has one sharp peak.
juce::AudioBuffer<float> music (int channels, double rate, int frames = sourceFrames, double pitch = 1.0)
{
    juce::AudioBuffer<float> audio (channels, frames);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            const double note = pitch * 220.0 * std::pow (2.0, ((int) (t * 8.0) % 12 + 5 * ch) / 12.0);
            audio.setSample (ch, i, 0.4f * (float) std::sin (6.283185307179586 * note * t) + noise (random));
        }
    return audio;
}

// Correlation of `decoded` with `source` when the decoded audio is shifted by `lag` frames,
// normalised by the source's energy, over a third of a second of the source from `from`.
double correlationAt (const juce::AudioBuffer<float>& decoded, const juce::AudioBuffer<float>& source, int channel, int lag,
                      int from = 20000)
{
    double sum = 0.0, energy = 0.0;
    for (int i = std::max (from, -lag); i < from + 16384 && i < source.getNumSamples() && i + lag < decoded.getNumSamples(); ++i)
    {
        sum += (double) decoded.getSample (channel, i + lag) * source.getSample (channel, i);
        energy += (double) source.getSample (channel, i) * source.getSample (channel, i);
    }
    return energy > 0.0 ? sum / energy : 0.0;
}

int correlationPeakLag (const juce::AudioBuffer<float>& decoded, const juce::AudioBuffer<float>& source, int channel = 0)
{
    int best = 0;
    double highest = correlationAt (decoded, source, channel, 0);
    for (int lag = -4000; lag <= 4000; ++lag)
        if (const double value = correlationAt (decoded, source, channel, lag); value > highest)
        {
            best = lag;
            highest = value;
        }
    return best;
}

// Signal to error, in dB, with the decoded audio shifted by `lag` frames, over the frames both have.
double snrDecibels (const juce::AudioBuffer<float>& decoded, const juce::AudioBuffer<float>& source, int lag = 0)
{
    double signal = 0.0, error = 0.0;
    for (int ch = 0; ch < source.getNumChannels(); ++ch)
        for (int i = std::max (0, -lag); i < source.getNumSamples() && i + lag < decoded.getNumSamples(); ++i)
        {
            const double s = source.getSample (ch, i), e = decoded.getSample (ch, i + lag) - s;
            signal += s * s;
            error += e * e;
        }
    return 10.0 * std::log10 (signal / std::max (error, 1e-30));
}

// A steady tone of amplitude 0.5 on every channel.
juce::AudioBuffer<float> tone (int channels, double rate, double hz, int frames)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, 0.5f * (float) std::sin (6.283185307179586 * hz * i / rate));
    return audio;
}

// The Hann-windowed spectrum of channel 0 over `count` frames from `from`, as the amplitude of a
// steady tone at each bin's frequency (bin k at k * rate / count Hz).
std::vector<double> amplitudes (const juce::AudioBuffer<float>& audio, int from, int count)
{
    std::vector<double> windowed ((size_t) count), cosine ((size_t) count), sine ((size_t) count);
    double windowSum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double angle = 6.283185307179586 * i / count, w = 0.5 - 0.5 * std::cos (angle);
        windowSum += w;
        windowed[(size_t) i] = w * audio.getSample (0, from + i);
        cosine[(size_t) i] = std::cos (angle);
        sine[(size_t) i] = std::sin (angle);
    }
    std::vector<double> spectrum ((size_t) count / 2);
    for (int k = 0; k < count / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const auto turn = (size_t) (((juce::int64) k * i) % count);
            re += windowed[(size_t) i] * cosine[turn];
            im -= windowed[(size_t) i] * sine[turn];
        }
        spectrum[(size_t) k] = 2.0 * std::hypot (re, im) / windowSum;
    }
    return spectrum;
}

// How long each stretch of sound in channel 0 lasts, in seconds, in blocks of 10 ms: the
// stretches of a tone of amplitude 0.5 between silences.
std::vector<double> soundingStretches (const juce::AudioBuffer<float>& audio, double rate)
{
    const int block = (int) (0.01 * rate);
    std::vector<double> stretches;
    bool sounding = false;
    for (int at = 0; at + block <= audio.getNumSamples(); at += block)
    {
        const bool loud = audio.getRMSLevel (0, at, block) > 0.1f;
        if (loud && ! sounding)
            stretches.push_back (0.0);
        if (loud)
            stretches.back() += 0.01;
        sounding = loud;
    }
    return stretches;
}

double decibels (double amplitude)
{
    return 20.0 * std::log10 (std::max (amplitude, 1e-12));
}

class FfmpegDecoding : public testing::Test
{
protected:
    void SetUp() override { folder.getFile().createDirectory(); }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }

    // The 16-bit WAV of `audio`, and `audio` as it holds it.
    juce::AudioBuffer<float> writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate) const
    {
        file (name).deleteFile(); // a file output stream appends
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
                file (name).createOutputStream().release(), rate, (unsigned) audio.getNumChannels(), 16, {}, 0));
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file (name).createInputStream().release(), true));
        juce::AudioBuffer<float> held (audio.getNumChannels(), audio.getNumSamples());
        reader->read (&held, 0, held.getNumSamples(), 0, true, true);
        return held;
    }

    // Runs a command in the scratch folder, its own messages kept quiet.
    void run (const std::string& command) const
    {
        const std::string line = "cd " + folder.getFile().getFullPathName().quoted().toStdString() + " && " + command + " >/dev/null 2>&1";
        ASSERT_EQ (std::system (line.c_str()), 0) << command;
    }

    void ffmpeg (const std::string& arguments) const { run ("ffmpeg -nostdin -y " + arguments); }

    // Decoded at its own rate, as a load does it.
    sample_decoding::Result decode (const juce::String& name) const
    {
        juce::AudioFormatManager formats;
        audio_formats::registerAll (formats);
        return sample_decoding::decodeFile (file (name), formats, [] (double fileRate) { return fileRate; });
    }

    juce::TemporaryFile folder;
};

// Gapless: the encoder's delay and padding trimmed (the LAME header), the WAV comes back frame
// for frame in place, at CBR and VBR, in mono and stereo, at two rates.
TEST_F (FfmpegDecoding, LameMp3HasTheWavsLengthAndLinesUpWithIt)
{
    struct Case
    {
        const char* options;
        int channels;
        double rate;
    };
    for (const Case c : { Case { "-b 128", 2, 44100 }, Case { "-V 2", 2, 44100 }, Case { "-b 96", 1, 44100 }, Case { "-V 4", 2, 48000 } })
    {
        SCOPED_TRACE (testing::Message() << c.options << ", " << c.channels << " channels at " << c.rate);
        const auto source = writeWav ("source.wav", music (c.channels, c.rate), c.rate);
        run (std::string ("lame --quiet ") + c.options + " source.wav encoded.mp3");

        const auto result = decode ("encoded.mp3");
        ASSERT_TRUE (result.decoded()) << result.problem;
        EXPECT_EQ (result.rate, c.rate);
        ASSERT_EQ (result.sample->getNumChannels(), c.channels);
        EXPECT_EQ (result.sample->getNumSamples(), sourceFrames);
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ (correlationPeakLag (*result.sample, source, ch), 0) << "channel " << ch;
        EXPECT_GT (snrDecibels (*result.sample, source), 15.0);
    }
}

// Each format made by the ffmpeg program comes back at the source's length, in place, and
// within its codec's loss.
TEST_F (FfmpegDecoding, EachFormatRoundTripsToTheSourcesLengthAndContent)
{
    struct Case
    {
        const char* name;
        const char* encoding;
        double rate;
        int lengthTolerance; // frames: 0 where the container says exactly where the audio ends
        int mostLag;         // frames: 0 where the encoder's delay is trimmed
        double leastSnr;     // dB, where the decoded audio lines up best
    };
    for (const Case c : {
             // The ffmpeg program's AAC encoder gives its last packet a few dozen frames too
             // few, and its edit list ends there.
             Case { "aac.m4a", "-c:a aac -b:a 192k", 44100, 64, 0, 15.0 },
             Case { "alac.m4a", "-c:a alac", 44100, 0, 0, 90.0 },
             Case { "opus.opus", "-c:a libopus -b:a 128k", 48000, 0, 0, 10.0 },
             Case { "mp3.mp3", "-c:a libmp3lame -b:a 192k", 44100, 0, 0, 15.0 },
             // WMA keeps no account of its encoder's delay: its audio is shifted by a frame
             // and ends up to two frames late.
             Case { "wma.wma", "-c:a wmav2 -b:a 192k", 44100, 4096, 2048, 10.0 },
         })
    {
        SCOPED_TRACE (c.name);
        const auto source = writeWav ("source.wav", music (2, c.rate), c.rate);
        ffmpeg (std::string ("-i source.wav ") + c.encoding + " " + c.name);

        const auto result = decode (c.name);
        ASSERT_TRUE (result.decoded()) << result.problem;
        EXPECT_EQ (result.rate, c.rate);
        ASSERT_EQ (result.sample->getNumChannels(), 2);
        EXPECT_NEAR (result.sample->getNumSamples(), sourceFrames, c.lengthTolerance);
        const int lag = correlationPeakLag (*result.sample, source);
        EXPECT_LE (std::abs (lag), c.mostLag);
        EXPECT_GT (snrDecibels (*result.sample, source, lag), c.leastSnr);
    }
}

// The first audio stream of a video file, whatever the video is in.
TEST_F (FfmpegDecoding, VideoFilesOpenWithTheirAudio)
{
    const auto source = writeWav ("source.wav", music (2, 48000), 48000);
    for (const char* name : { "video.mp4", "video.mov", "video.mkv", "video.webm", "video.avi" })
    {
        SCOPED_TRACE (name);
        const std::string webm = juce::String (name).endsWith ("webm") ? "-c:v libvpx -c:a libopus" : "-c:v mpeg4";
        ffmpeg ("-f lavfi -i testsrc=size=64x48:rate=10:duration=2 -i source.wav -shortest " + webm + " " + name);

        const auto result = decode (name);
        ASSERT_TRUE (result.decoded()) << result.problem;
        EXPECT_EQ (result.sample->getNumChannels(), 2);
        EXPECT_NEAR (result.sample->getNumSamples(), sourceFrames, 0.05 * result.rate);
        EXPECT_GT (correlationAt (*result.sample, source, 0, correlationPeakLag (*result.sample, source)), 0.5);
    }
}

// Of two audio streams, the one marked default is read, first or not.
TEST_F (FfmpegDecoding, TheDefaultAudioStreamIsRead)
{
    const auto low = writeWav ("low.wav", music (2, 44100, sourceFrames, 1.0), 44100);
    const auto high = writeWav ("high.wav", music (2, 44100, sourceFrames, 1.5), 44100);
    for (const int chosen : { 0, 1 })
    {
        SCOPED_TRACE (chosen);
        ffmpeg ("-i low.wav -i high.wav -map 0 -map 1 -c:a flac -disposition:a:" + std::to_string (chosen) + " default -disposition:a:"
                + std::to_string (1 - chosen) + " 0 two.mkv");
        const auto result = decode ("two.mkv");
        ASSERT_TRUE (result.decoded()) << result.problem;
        EXPECT_GT (snrDecibels (*result.sample, chosen == 0 ? low : high), 60.0);
    }
}

TEST_F (FfmpegDecoding, RefusalsSayWhatIsMissing)
{
    struct Case
    {
        const char* name;
        std::string make;
        std::string problem;
    };
    writeWav ("source.wav", music (2, 44100), 44100);
    for (const Case& c : {
             Case { "silent.mp4", "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v mpeg4 silent.mp4", "contains no audio stream" },
             Case { "silent.mkv", "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v mpeg4 silent.mkv", "contains no audio stream" },
             Case { "text.m4a", "", "not an audio file or unsupported format" },
         })
    {
        SCOPED_TRACE (c.name);
        if (c.make.empty())
            file (c.name).replaceWithText ("no audio in here, only words\n");
        else
            ffmpeg (c.make);
        EXPECT_EQ (decode (c.name).problem.toStdString(), c.problem);
    }
}

// Cut short, damaged or made of noise: decoded as far as it goes or refused in one line; never
// a crash or a hang (the sanitizers and the test's time limit watch).
TEST_F (FfmpegDecoding, DamagedFilesDecodeOrAreRefusedInOneLine)
{
    writeWav ("source.wav", music (2, 44100), 44100);
    ffmpeg ("-i source.wav -c:a aac -b:a 128k whole.m4a");
    ffmpeg ("-i source.wav -c:a libopus whole.opus");
    run ("lame --quiet -b 128 source.wav whole.mp3");

    std::mt19937 random (3);
    for (const char* name : { "whole.m4a", "whole.opus", "whole.mp3" })
    {
        juce::MemoryBlock whole;
        ASSERT_TRUE (file (name).loadFileAsData (whole));
        const juce::String extension = file (name).getFileExtension();
        std::vector<std::pair<std::string, juce::MemoryBlock>> damaged;
        for (const size_t size : { (size_t) 0, (size_t) 20, (size_t) 100, whole.getSize() / 2, whole.getSize() - 1 })
            damaged.emplace_back ("cut to " + std::to_string (size), juce::MemoryBlock (whole.getData(), size));
        for (const size_t from : { (size_t) 8, (size_t) 64, whole.getSize() / 3 })
        {
            juce::MemoryBlock flipped (whole);
            for (size_t i = from; i < std::min (whole.getSize(), from + 400); ++i)
                flipped[i] = (char) random();
            damaged.emplace_back ("noise from " + std::to_string (from), flipped);
        }
        juce::MemoryBlock noise (whole.getSize());
        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random();
        damaged.emplace_back ("all noise", noise);

        for (const auto& [what, bytes] : damaged)
        {
            SCOPED_TRACE (std::string (name) + ", " + what);
            ASSERT_TRUE (file ("damaged" + extension).replaceWithData (bytes.getData(), bytes.getSize()));
            const auto result = decode ("damaged" + extension);
            if (result.decoded())
            {
                EXPECT_GT (result.sample->getNumSamples(), 0);
                EXPECT_LE (result.sample->getNumSamples(), sourceFrames * result.rate / 44100 + 4096);
            }
            else
            {
                EXPECT_FALSE (result.problem.containsAnyOf ("\r\n"));
                EXPECT_TRUE (result.problem.isNotEmpty());
            }
        }
    }
}

// The decoding of a compressed file reports its progress and stops when asked, in FFmpeg's
// decoding as in the rest.
TEST_F (FfmpegDecoding, ProgressClimbsAndACancelStopsTheDecoding)
{
    writeWav ("source.wav", music (2, 44100, 44100 * 20), 44100);
    run ("lame --quiet -b 128 source.wav long.mp3");
    juce::AudioFormatManager formats;
    audio_formats::registerAll (formats);

    std::vector<double> progress;
    int polls = 0;
    sample_decoding::Controls controls;
    controls.shouldCancel = [&] { ++polls; return false; };
    controls.setProgress = [&] (double fraction) { progress.push_back (fraction); };
    ASSERT_TRUE (sample_decoding::decodeFile (file ("long.mp3"), formats, [] (double) { return 48000.0; }, controls).decoded());
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_GT (std::count_if (progress.begin(), progress.end(), [] (double p) { return p > 0.0 && p < 0.45; }), 10);
    EXPECT_DOUBLE_EQ (progress.back(), 1.0);

    for (const int stopAt : { 5, polls / 4 })
    {
        int count = 0;
        controls.shouldCancel = [&] { return ++count >= stopAt; };
        const auto cancelled = sample_decoding::decodeFile (file ("long.mp3"), formats, [] (double) { return 48000.0; }, controls);
        EXPECT_TRUE (cancelled.cancelled()) << stopAt;
        EXPECT_EQ (count, stopAt);
    }
}

// Two MP3 files end to end, as a careless joiner makes them: a second of a 10 kHz tone at 44.1 kHz
// in stereo, then a second of a 440 Hz tone at 8 kHz in mono. Each part keeps the band its own
// rate allows: the first its 10 kHz tone at its level, the second nothing above its 4 kHz.
TEST_F (FfmpegDecoding, AStreamChangingRateKeepsEachPartsBand)
{
    constexpr double highRate = 44100, lowRate = 8000;
    writeWav ("high.wav", tone (2, highRate, 10000.0, (int) highRate), highRate);
    writeWav ("low.wav", tone (1, lowRate, 440.0, (int) lowRate), lowRate);
    ffmpeg ("-i high.wav -c:a libmp3lame -b:a 192k high.mp3");
    ffmpeg ("-i low.wav -c:a libmp3lame low.mp3");
    juce::MemoryBlock joined, low;
    ASSERT_TRUE (file ("high.mp3").loadFileAsData (joined) && file ("low.mp3").loadFileAsData (low));
    joined.append (low.getData(), low.getSize());
    ASSERT_TRUE (file ("joined.mp3").replaceWithData (joined.getData(), joined.getSize()));

    const auto result = decode ("joined.mp3");
    ASSERT_TRUE (result.decoded()) << result.problem;
    ASSERT_EQ (result.rate, highRate);
    ASSERT_EQ (result.sample->getNumChannels(), 2);
    // Each tone as long as it was, with the silence of the second encoder's delay and padding
    // between them (trimmed by its header, had its file come first).
    const auto stretches = soundingStretches (*result.sample, highRate);
    ASSERT_EQ (stretches.size(), 2u);
    EXPECT_NEAR (stretches[0], 1.0, 0.02);
    EXPECT_NEAR (stretches[1], 1.0, 0.02);
    ASSERT_GT (result.sample->getNumSamples(), 2 * highRate);

    constexpr int window = 4410; // 10 Hz bins: each tone on one
    const auto first = amplitudes (*result.sample, (int) (0.3 * highRate), window);
    EXPECT_NEAR (decibels (first[(size_t) std::lround (10000.0 * window / highRate)]), decibels (0.5), 1.0);

    const auto second = amplitudes (*result.sample, (int) (1.5 * highRate), window);
    const auto above = second.begin() + (std::ptrdiff_t) std::lround (4200.0 * window / highRate);
    EXPECT_LT (decibels (*std::max_element (above, second.end())), decibels (0.5) - 60.0);
}

TEST (AudioFormats, EveryReadableExtensionIsOfferedAndTakenByItsDecoder)
{
    juce::AudioFormatManager formats;
    audio_formats::registerAll (formats);
    const juce::StringArray offered = juce::StringArray::fromTokens (audio_formats::openDialogPattern (formats), ";", "");
    for (const char* extension : { "wav", "aiff", "flac", "ogg", "mp3", "m4a", "opus", "wma", "mp4", "mov", "mkv", "webm", "avi" })
    {
        SCOPED_TRACE (extension);
        EXPECT_TRUE (offered.contains (juce::String ("*.") + extension));
        ASSERT_NE (formats.findFormatForFileExtension (extension), nullptr);
    }
    juce::StringArray once (offered);
    once.removeDuplicates (true);
    EXPECT_EQ (offered.size(), once.size());
    // Read by the framework where it is exact and fastest; MP3 by FFmpeg, which trims the
    // encoder's delay and padding.
    EXPECT_EQ (formats.findFormatForFileExtension ("wav")->getFormatName(), "WAV file");
    EXPECT_EQ (formats.findFormatForFileExtension ("flac")->getFormatName(), "FLAC file");
    EXPECT_EQ (formats.findFormatForFileExtension ("mp3")->getFormatName(), "FFmpeg");
}
} // namespace
