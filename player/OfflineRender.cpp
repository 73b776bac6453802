/*
 * Drives one offline render on the calling thread. It starts the player, pulls fixed-size blocks
 * and writes each one when a writer is given. It stops once the player is no longer active, or as
 * soon as the exit hook says so.
 */
#include "OfflineRender.h"
#include "Player.h"

namespace offline_render
{
bool renderRegion (Player& player, juce::AudioFormatWriter* writer, const Hooks& hooks)
{
    // This thread renders: it acts on its own start before the first block.
    player.setTransportState (Player::TransportRequest::start);
    player.applyPendingRequest();
    // A start the player refused, for want of a sample or of a long enough region, leaves it
    // inactive, so nothing is rendered.
    if (! player.isActive())
        return false;

    const double totalFrames = (double) player.sample().getNumSamples();
    // Progress is first reported after the second block, then every 33rd block after that: blocks
    // 1, 34, 67 and so on.
    int countdown = 1;
    for (;;)
    {
        if (hooks.shouldExit && hooks.shouldExit())
            return false;

        const int frames = player.renderOfflineBlock();
        if (writer != nullptr)
        {
            writer->writeFromAudioSampleBuffer (player.renderBuffer, 0, frames);
            writer->flush();
        }

        if (countdown == 0)
        {
            if (hooks.setProgress)
                hooks.setProgress ((double) (player.playPosition.load() + Player::offlineBlockFrames) / totalFrames);
            countdown = 32;
        }
        else
            --countdown;

        // Checked after the write, so the last block, however short, is on disk before returning
        // true.
        if (! player.isActive())
            return true;
    }
}
} // namespace offline_render
