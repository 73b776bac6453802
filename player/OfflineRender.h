#pragma once
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

class Player;

// Renders the player's play region once, from freshly reset engines, with the current settings,
// faster than real time: the work of the save job, shared with the command-line renderer so that
// both give identical files for identical settings.
namespace offline_render
{
struct Hooks
{
    std::function<bool()> shouldExit;            // polled before every block
    std::function<void (double)> setProgress;    // 0..1 of the whole sample, every 33 blocks
};

// Writes each block to `writer` (when not null) and flushes it, so the file on disk is always
// complete. Returns true when the region was rendered to its end, false when asked to exit or
// when the region is empty.
bool renderRegion (Player& player, juce::AudioFormatWriter* writer, const Hooks& hooks);
} // namespace offline_render
