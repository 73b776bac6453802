#pragma once
#include "PreparedSample.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

// Makes the engines of a loaded sample anew, in another engine mode, on a thread of its own, so
// that neither the message thread nor the audio thread waits for them. The audio is shared with
// the sample playing, not decoded again; a player takes the result with offerEngines. One rebuild
// at a time: starting another ends the one in progress and drops what it made.
//
// Threads: everything is called on the message thread; the finished engines are handed over
// through an atomic pointer.
class EngineRebuilder final : private juce::Thread
{
public:
    EngineRebuilder();
    ~EngineRebuilder() override;

    // Makes engines in `mode` for the audio at `rate`, decoded as far as `frontier` says.
    void start (PreparedSample::Audio audio, PreparedSample::Frontier frontier, double rate, EngineMode mode);

    // Ends the rebuild in progress, if any, and drops what it made.
    void cancel();

    // The finished engines, once; null while they are being made, and when they could not be.
    std::unique_ptr<PreparedSample> takeFinished();

private:
    void run() override;

    // ---- written by start, then the thread's alone until it ends
    PreparedSample::Audio audio;
    PreparedSample::Frontier frontier;
    double rate = 0.0;
    EngineMode mode = EngineMode::fine;

    std::atomic<PreparedSample*> finished { nullptr }; // owned here until taken

    JUCE_DECLARE_NON_COPYABLE (EngineRebuilder)
};
