#pragma once
#include "PeakCache.h"
#include "PreparedSample.h"
#include "RecordingAnalysis.h"
#include "SampleDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <optional>
#include <memory>

// Opens audio files on a thread of its own: decoding, resampling to the device rate, the file's
// fingerprint and the engines are all made there, so that neither the message thread nor the
// audio thread waits for a file, however long or slow to read. The sample is handed over as soon
// as its first slice is decoded, with a frontier that the decoding of the rest moves on, so that
// it plays (and its waveform fills in) while it is decoded; once it is whole, its tuning and key
// are measured there too. One load at a time; starting another cancels the one in progress, and a
// sample handed over but cut short stays silent past where its decoding stopped.
//
// Threads: everything is called on the message thread; the finished load is handed over under a
// lock that only the message thread and the loading thread take.
class FileLoader final : private juce::Thread
{
public:
    struct Loaded
    {
        juce::File file;
        std::unique_ptr<PreparedSample> sample; // null when the file could not be loaded
        PeakCache peaks;                        // laid out for the sample, to take it in as it is decoded
        juce::String problem;                   // one line, when sample is null
        juce::String fingerprint;               // of the file's contents (see ContentFingerprint.h)
    };

    explicit FileLoader (juce::AudioFormatManager& formats);
    ~FileLoader() override;

    // Loads the file at `deviceRate`, or at its own rate (as far as the engines take it) when
    // deviceRate is 0, with the waveform's peaks and engines in `mode`.
    void start (const juce::File& file, double deviceRate, EngineMode mode);

    // Ends the load in progress, if any, and drops what it made.
    void cancel();

    // From start until the finished load is taken or cancelled.
    bool isLoading() const noexcept { return loading; }
    double progress() const noexcept { return fraction.load (std::memory_order_relaxed); }
    juce::File fileBeingLoaded() const { return request.file; }

    // The finished load, once; null while still loading.
    std::unique_ptr<Loaded> takeFinished();

    // From start until the tuning and key of the sample it made are taken (or it made none).
    bool isAnalysing() const noexcept { return analysing; }
    // The tuning and key of the sample the finished load brought, once, after it.
    std::optional<RecordingAnalysis> takeAnalysis();

private:
    struct Request
    {
        juce::File file;
        double deviceRate = 0.0;
        EngineMode mode = EngineMode::fine;
    };

    void run() override;
    void handOver (const sample_decoding::Sample& sample, double rate, std::shared_ptr<DecodingFrontier> frontier);

    juce::AudioFormatManager& formats;
    Request request; // written only while the thread is stopped
    static constexpr int beatsPerBar = 4; // the bars the rhythm is counted in

    bool loading = false;
    std::atomic<bool> refused { false }; // the sample handed over could not be played: the decoding ends
    bool analysing = false;
    std::atomic<double> fraction { 0.0 };

    juce::CriticalSection finishedLock;
    std::unique_ptr<Loaded> finished;            // guarded by finishedLock
    std::optional<RecordingAnalysis> analysed;   // guarded by finishedLock

    JUCE_DECLARE_NON_COPYABLE (FileLoader)
};
