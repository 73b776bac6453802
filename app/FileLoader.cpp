#include "FileLoader.h"
#include "ContentFingerprint.h"
#include "SampleDecoding.h"
#include "Varnel.h"

#include <cmath>
#include <utility>

FileLoader::FileLoader (juce::AudioFormatManager& f)
    : juce::Thread ("Varnel file loader"), formats (f)
{
}

FileLoader::~FileLoader()
{
    cancel();
}

void FileLoader::start (const juce::File& file, double deviceRate, EngineMode mode)
{
    cancel();
    request = { file, deviceRate, mode };
    fraction = 0.0;
    loading = analysing = true;
    // Decoding may take the whole of a core for seconds: it gets what the audio leaves.
    startThread (juce::Thread::Priority::background);
}

void FileLoader::cancel()
{
    // The decoding polls for this every few milliseconds.
    stopThread (-1);
    const juce::ScopedLock sl (finishedLock);
    finished = nullptr;
    analysed.reset();
    loading = analysing = false;
}

std::unique_ptr<FileLoader::Loaded> FileLoader::takeFinished()
{
    const juce::ScopedLock sl (finishedLock);
    if (finished != nullptr)
    {
        loading = false;
        analysing = finished->sample != nullptr;
    }
    return std::move (finished);
}

std::optional<RecordingAnalysis> FileLoader::takeAnalysis()
{
    const juce::ScopedLock sl (finishedLock);
    if (analysed)
        analysing = false;
    return std::exchange (analysed, std::nullopt);
}

void FileLoader::run()
{
    auto loaded = std::make_unique<Loaded>();
    loaded->file = request.file;

    const double deviceRate = request.deviceRate;
    sample_decoding::Controls controls;
    controls.shouldCancel = [this] { return threadShouldExit(); };
    // Decoding is most of a load, but not all of it: the bar does not stand full while the rest
    // is made.
    constexpr double decodedShare = 0.8;
    controls.setProgress = [this] (double done) { fraction = decodedShare * done; };
    auto decoded = sample_decoding::decodeFile (request.file, formats, [deviceRate] (double fileRate) {
        return deviceRate > 0.0 ? deviceRate
                                : juce::jlimit ((double) varnelLowestSampleRate, (double) varnelHighestSampleRate, std::round (fileRate));
    }, controls);
    if (threadShouldExit())
        return;

    if (! decoded.decoded())
    {
        loaded->problem = decoded.problem;
    }
    else
    {
        auto audio = std::make_shared<const juce::AudioBuffer<float>> (std::move (decoded.sample));
        loaded->peaks = PeakCache::build (audio, decoded.rate);
        fraction = 0.85;
        loaded->sample = PreparedSample::prepare (std::move (audio), decoded.rate, request.mode);
        fraction = 0.9;
        if (loaded->sample == nullptr)
            loaded->problem = "it cannot be played at the device's rate of " + juce::String (decoded.rate) + " Hz";
        else
            loaded->fingerprint = content_fingerprint::of (request.file);
    }

    // Measured once the sample can play, so that a file is heard before it is measured.
    const auto sample = loaded->sample != nullptr ? loaded->sample->audio : nullptr;
    const double rate = decoded.rate;
    {
        const juce::ScopedLock sl (finishedLock);
        if (threadShouldExit())
            return;
        finished = std::move (loaded);
    }
    if (sample == nullptr)
        return;
    auto analysis = RecordingAnalysis::of (*sample, rate);
    const juce::ScopedLock sl (finishedLock);
    if (! threadShouldExit())
        analysed = std::move (analysis);
}
