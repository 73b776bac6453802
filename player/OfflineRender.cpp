#include "OfflineRender.h"
#include "Feeder.h"

namespace offline_render
{
bool renderRegion (Feeder& feeder, juce::AudioFormatWriter* writer, const Hooks& hooks)
{
    // This thread renders: it acts on its own start before the first block.
    feeder.setTransportState (Feeder::TransportRequest::start);
    feeder.applyPendingRequest();
    if (! feeder.isActive())
        return false;

    const double totalFrames = (double) feeder.sample().getNumSamples();
    int countdown = 1;
    for (;;)
    {
        if (hooks.shouldExit && hooks.shouldExit())
            return false;

        const int frames = feeder.renderOfflineBlock();
        if (writer != nullptr)
        {
            writer->writeFromAudioSampleBuffer (feeder.renderBuffer, 0, frames);
            writer->flush();
        }

        if (countdown == 0)
        {
            if (hooks.setProgress)
                hooks.setProgress ((double) (feeder.playPosition.load() + Feeder::offlineBlockFrames) / totalFrames);
            countdown = 32;
        }
        else
            --countdown;

        if (! feeder.isActive())
            return true;
    }
}
} // namespace offline_render
