/*
 * render builds a second Player on the same sample and decoding frontier and copies the source's
 * controls. It then blocks in runThread while run waits for decoding to settle and renders. The
 * copy is dropped afterwards, and completed tells whether rendering finished.
 */
#include "SaveJob.h"
#include "OfflineRender.h"

SaveJob::SaveJob()
    : juce::ThreadWithProgressWindow ("Saving audio...", true, true, 10000, "cancel", nullptr)
{
}

bool SaveJob::render (const Player& source, EngineMode mode, juce::AudioFormatWriter* output)
{
    copy = std::make_unique<Player>();
    decoding = source.sharedFrontier();
    if (! copy->installSample (source.sharedSample(), source.sampleRate(), mode, decoding))
        return false;
    copy->copyControlsFrom (source);
    writer = output;
    completed = false;

    runThread();

    copy = nullptr;
    return completed;
}

void SaveJob::run()
{
    while (decoding != nullptr && ! decoding->isSettled())
    {
        if (threadShouldExit())
            return;
        // Polls every 10 ms, so a cancel during decoding returns with completed still false.
        wait (10);
    }
    completed = offline_render::renderRegion (*copy, writer,
                                              { [this] { return threadShouldExit(); },
                                                [this] (double progress) { setProgress (progress); } });
}
