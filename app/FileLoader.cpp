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
    const double deviceRate = request.deviceRate;
    std::shared_ptr<DecodingFrontier> frontier;
    sample_decoding::Controls controls;
    controls.shouldCancel = [this] { return threadShouldExit() || refused.load(); };
    controls.setProgress = [this] (double done) { fraction = done; };
    controls.decodedSoFar = [&] (const sample_decoding::Sample& sample, double rate, juce::int64 frames) {
        const bool first = frontier == nullptr;
        if (first)
            frontier = std::make_shared<DecodingFrontier> (sample->getNumSamples());
        frontier->reach (frames);
        if (first)
            handOver (sample, rate, frontier);
    };
    refused = false;
    auto decoded = sample_decoding::decodeFile (request.file, formats, [deviceRate] (double fileRate) {
        return deviceRate > 0.0 ? deviceRate
                                : juce::jlimit ((double) varnelLowestSampleRate, (double) varnelHighestSampleRate, std::round (fileRate));
    }, controls);

    if (frontier != nullptr && ! decoded.decoded())
    {
        // Cut short after the sample was handed over: what is there plays, the rest is silence.
        frontier->stop();
        return;
    }
    if (threadShouldExit())
        return;
    if (frontier == nullptr)
    {
        auto failed = std::make_unique<Loaded>();
        failed->file = request.file;
        failed->problem = decoded.problem;
        const juce::ScopedLock sl (finishedLock);
        if (! threadShouldExit())
            finished = std::move (failed);
        return;
    }

    // Measured once the whole sample is there, so that a file is heard before it is measured.
    auto analysis = RecordingAnalysis::of (*decoded.sample, decoded.rate, beatsPerBar);
    const juce::ScopedLock sl (finishedLock);
    if (! threadShouldExit())
        analysed = std::move (analysis);
}

// The first slice is decoded: the sample goes to whoever takes the finished load, and plays while
// the rest follows.
void FileLoader::handOver (const sample_decoding::Sample& sample, double rate, std::shared_ptr<DecodingFrontier> frontier)
{
    auto loaded = std::make_unique<Loaded>();
    loaded->file = request.file;
    loaded->sample = PreparedSample::prepare (sample, rate, request.mode, frontier);
    if (loaded->sample == nullptr)
    {
        loaded->problem = "it cannot be played at the device's rate of " + juce::String (rate) + " Hz";
        refused = true;
        frontier->stop();
    }
    else
    {
        loaded->peaks = PeakCache::laidOut (sample, rate);
        loaded->fingerprint = content_fingerprint::of (request.file);
    }
    const juce::ScopedLock sl (finishedLock);
    if (! threadShouldExit())
        finished = std::move (loaded);
}
