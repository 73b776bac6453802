#include "EngineRebuilder.h"

EngineRebuilder::EngineRebuilder() : juce::Thread ("Varnel engine rebuilder")
{
}

EngineRebuilder::~EngineRebuilder()
{
    cancel();
}

void EngineRebuilder::start (PreparedSample::Audio sampleAudio, PreparedSample::Frontier decoded, double sampleRate,
                             EngineMode engineMode)
{
    cancel();
    audio = std::move (sampleAudio);
    frontier = std::move (decoded);
    rate = sampleRate;
    mode = engineMode;
    // Below the audio, as a file load is.
    startThread (juce::Thread::Priority::background);
}

void EngineRebuilder::cancel()
{
    // Making engines cannot be interrupted: this waits for it (tens of milliseconds at most).
    stopThread (-1);
    delete finished.exchange (nullptr, std::memory_order_acq_rel);
}

std::unique_ptr<PreparedSample> EngineRebuilder::takeFinished()
{
    return std::unique_ptr<PreparedSample> (finished.exchange (nullptr, std::memory_order_acq_rel));
}

void EngineRebuilder::run()
{
    // The thread keeps no hold on the audio: a sample loaded meanwhile frees the old one.
    finished.store (PreparedSample::prepare (std::move (audio), rate, mode, std::move (frontier)).release(), std::memory_order_release);
}
