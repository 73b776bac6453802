// Decoding five minutes of stereo 44.1 kHz music-like material through each path that can read
// it: the framework's readers (WAV, FLAC, MP3) and FFmpeg's (all four, M4A/AAC too). Reports
// the time to decode the whole file and how exactly the result lines up with the source: the
// frames it has too many or too few, and the lag of its cross-correlation peak. Then the whole
// load of an MP3, an M4A and a WAV as the application does it, resampled to 48 kHz.
// The compressed files are made with the lame and ffmpeg programs.
#include "AudioFormats.h"
#include "BenchSignal.h"
#include "FfmpegAudioFormat.h"
#include "SampleDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
constexpr int minutes = 5;
constexpr int sourceFrames = minutes * 60 * varnelbench::sampleRate;

struct Material
{
    juce::TemporaryFile folder;
    juce::AudioBuffer<float> source; // as the 16-bit WAV holds it

    ~Material() { folder.getFile().deleteRecursively(); }

    juce::File file (const char* extension) const { return folder.getFile().getChildFile (juce::String ("source.") + extension); }
};

bool run (const juce::String& command)
{
    return std::system (command.toRawUTF8()) == 0;
}

const Material& material()
{
    static const std::unique_ptr<Material> made = [] {
        auto m = std::make_unique<Material>();
        m->folder.getFile().createDirectory();
        const auto& signal = varnelbench::testSignal();
        juce::AudioBuffer<float> audio (varnelbench::numChannels, sourceFrames);
        for (int ch = 0; ch < varnelbench::numChannels; ++ch)
            for (int i = 0; i < sourceFrames; ++i)
                audio.setSample (ch, i, 0.7f * signal[(size_t) ((i % varnelbench::sourceFrames) * varnelbench::numChannels + ch)]);
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
                m->file ("wav").createOutputStream().release(), varnelbench::sampleRate, varnelbench::numChannels, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (audio, 0, sourceFrames);
        }
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (m->file ("wav").createInputStream().release(), true));
        m->source.setSize (varnelbench::numChannels, sourceFrames);
        reader->read (&m->source, 0, sourceFrames, 0, true, true);

        const juce::String wav = m->file ("wav").getFullPathName().quoted();
        const bool encoded = run ("lame --quiet -b 192 " + wav + " " + m->file ("mp3").getFullPathName().quoted())
                          && run ("ffmpeg -nostdin -v error -y -i " + wav + " -c:a aac -b:a 192k " + m->file ("m4a").getFullPathName().quoted())
                          && run ("ffmpeg -nostdin -v error -y -i " + wav + " -c:a flac " + m->file ("flac").getFullPathName().quoted());
        if (! encoded)
            std::abort();
        return m;
    }();
    return *made;
}

// The lag, within ±3000 frames, at which the decoded channel matches the source best, over a
// second of music well into the file.
int correlationPeakLag (const juce::AudioBuffer<float>& decoded, const juce::AudioBuffer<float>& source)
{
    constexpr int from = 10 * varnelbench::sampleRate, length = varnelbench::sampleRate, most = 3000;
    int best = 0;
    double bestSum = -1.0e300;
    for (int lag = -most; lag <= most; ++lag)
    {
        if (from + lag < 0 || from + lag + length > decoded.getNumSamples())
            continue;
        const float* d = decoded.getReadPointer (0, from + lag);
        const float* s = source.getReadPointer (0, from);
        double sum = 0.0;
        for (int i = 0; i < length; ++i)
            sum += (double) d[i] * s[i];
        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

enum class Path
{
    framework,
    ffmpeg
};

std::unique_ptr<juce::AudioFormatReader> open (const char* extension, Path path)
{
    auto stream = material().file (extension).createInputStream().release();
    std::unique_ptr<juce::AudioFormat> format;
    if (path == Path::ffmpeg)
        format = std::make_unique<FfmpegAudioFormat>();
    else if (juce::String (extension) == "wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (juce::String (extension) == "flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::MP3AudioFormat>();
    return std::unique_ptr<juce::AudioFormatReader> (format->createReaderFor (stream, true));
}

void BM_Decode (benchmark::State& state, const char* extension, Path path)
{
    material();
    juce::AudioBuffer<float> decoded;
    for (auto _ : state)
    {
        auto reader = open (extension, path);
        if (reader == nullptr)
        {
            state.SkipWithError ("no reader");
            return;
        }
        if (auto* whole = dynamic_cast<FfmpegAudioReader*> (reader.get()))
            whole->decodeAll ({});
        decoded.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&decoded, 0, decoded.getNumSamples(), 0, true, true);
        benchmark::DoNotOptimize (decoded.getReadPointer (0));
    }
    state.counters["frames_off"] = decoded.getNumSamples() - sourceFrames;
    state.counters["lag"] = correlationPeakLag (decoded, material().source);
}
BENCHMARK_CAPTURE (BM_Decode, wav_framework, "wav", Path::framework)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Decode, wav_ffmpeg, "wav", Path::ffmpeg)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Decode, flac_framework, "flac", Path::framework)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Decode, flac_ffmpeg, "flac", Path::ffmpeg)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Decode, mp3_framework, "mp3", Path::framework)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Decode, mp3_ffmpeg, "mp3", Path::ffmpeg)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Decode, m4a_ffmpeg, "m4a", Path::ffmpeg)->Unit (benchmark::kMillisecond);

// The application's whole load: decoding with progress and cancel polls, then resampling; and
// how soon the first slice of the sample is there to play.
void BM_Load (benchmark::State& state, const char* extension)
{
    material();
    juce::AudioFormatManager formats;
    audio_formats::registerAll (formats);
    double firstSlice = 0.0;
    for (auto _ : state)
    {
        const double started = juce::Time::getMillisecondCounterHiRes();
        double reported = 0.0;
        sample_decoding::Controls controls;
        controls.decodedSoFar = [&] (const sample_decoding::Sample&, double, juce::int64) {
            if (reported == 0.0)
                reported = juce::Time::getMillisecondCounterHiRes();
        };
        const auto result = sample_decoding::decodeFile (material().file (extension), formats, [] (double) { return 48000.0; }, controls);
        if (! result.decoded())
        {
            state.SkipWithError (result.problem.toRawUTF8());
            return;
        }
        firstSlice += reported - started;
    }
    state.counters["first_slice_ms"] = benchmark::Counter (firstSlice, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE (BM_Load, mp3_at_48k, "mp3")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Load, m4a_at_48k, "m4a")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Load, wav_at_48k, "wav")->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
