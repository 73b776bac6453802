#pragma once
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>

// How much of a sample being decoded into place is there. The frames before the frontier are
// final; those after it are silence until it passes them. The decoding thread moves it on with a
// release, and whoever reads the sample (the player, the waveform) reads only up to what it
// acquires, so the frames it reads are whole and written.
class DecodingFrontier final
{
public:
    explicit DecodingFrontier (juce::int64 totalFrames) noexcept : total (totalFrames) {}

    // [decoding thread] The frames before `frames` are final.
    void reach (juce::int64 frames) noexcept { decoded.store (std::min (frames, total), std::memory_order_release); }
    // [decoding thread] Nothing more comes: a decoding cut short leaves the rest of the sample silent.
    void stop() noexcept { stopped.store (true, std::memory_order_release); }

    juce::int64 frames() const noexcept { return decoded.load (std::memory_order_acquire); }
    // Whether the frontier moves no more: the whole sample is decoded, or the decoding stopped.
    bool isSettled() const noexcept { return stopped.load (std::memory_order_acquire) || frames() >= total; }

    const juce::int64 total;

private:
    std::atomic<juce::int64> decoded { 0 };
    std::atomic<bool> stopped { false };
};
