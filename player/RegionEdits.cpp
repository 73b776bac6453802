/*
 * Every edit first passes the region through fitted(), then moves its edges with clamps that keep
 * it inside [0, frames] and at least shortest frames long. The object holds a reference to the
 * sample and caches its length and the shortest length; snapping reads the channels summed frame
 * by frame.
 */
#include "RegionEdits.h"
#include "Player.h"

#include <algorithm>
#include <cmath>

RegionEdits::RegionEdits (const juce::AudioBuffer<float>& sampleToEdit, double rate) noexcept
    : sample (sampleToEdit),
      sampleRate (rate),
      frames (sampleToEdit.getNumSamples()),
      shortest (std::min (Player::minimumRegionFrames, frames))
{
}

PlayRegion RegionEdits::fitted (PlayRegion region) const noexcept
{
    const juce::int64 start = std::clamp (region.start, (juce::int64) 0, frames);
    // std::max keeps the clamp's bounds ordered. With 1000 frames and shortest 100, {950, 980}
    // gives end 1050, past the sample, so it becomes {900, 1000}.
    const juce::int64 end = std::clamp (region.end, start + shortest, std::max (frames, start + shortest));
    if (end <= frames)
        return { start, end };
    return { frames - shortest, frames };
}

PlayRegion RegionEdits::withEdgeAt (PlayRegion region, RegionEdge edge, juce::int64 frame) const noexcept
{
    const PlayRegion r = fitted (region);
    const juce::int64 at = std::clamp (frame, (juce::int64) 0, frames);

    if (edge == RegionEdge::start)
    {
        // With an end at 1000 and shortest 100, a start at 990 becomes {900, 1000}.
        if (r.end - at >= shortest)
            return { at, r.end };
        return { std::min (at, frames - shortest), frames };
    }
    if (at <= r.start)
        return { 0, std::max (at, shortest) };
    return { r.start, std::max (at, r.start + shortest) };
}

PlayRegion RegionEdits::nudged (PlayRegion region, RegionEdge edge, double milliseconds) const noexcept
{
    const PlayRegion r = fitted (region);
    // 10 ms at 48000 Hz is 480 frames.
    const double distance = milliseconds * sampleRate / 1000.0;
    // A non-finite rate or amount leaves the fitted region as it is.
    if (! std::isfinite (distance))
        return r;
    // Limited before rounding: no nudge goes further than the sample is long.
    const auto by = (juce::int64) std::llround (std::clamp (distance, (double) -frames, (double) frames));

    if (edge == RegionEdge::start)
        return { std::clamp (r.start + by, (juce::int64) 0, r.end - shortest), r.end };
    return { r.start, std::clamp (r.end + by, r.start + shortest, frames) };
}

PlayRegion RegionEdits::halved (PlayRegion region) const noexcept
{
    const PlayRegion r = fitted (region);
    // A 150-frame region with shortest 100 halves to 100, not 75.
    return { r.start, r.start + std::max (shortest, r.length() / 2) };
}

PlayRegion RegionEdits::doubled (PlayRegion region) const noexcept
{
    const PlayRegion r = fitted (region);
    return { r.start, std::min (frames, r.start + 2 * r.length()) };
}

PlayRegion RegionEdits::shiftedForwards (PlayRegion region) const noexcept
{
    const PlayRegion r = fitted (region);
    // With 1000 frames, {700, 900} cannot move by 200: it stops at {800, 1000}.
    const juce::int64 start = std::min (r.end, frames - r.length());
    return { start, start + r.length() };
}

PlayRegion RegionEdits::shiftedBackwards (PlayRegion region) const noexcept
{
    const PlayRegion r = fitted (region);
    const juce::int64 start = std::max ((juce::int64) 0, r.start - r.length());
    return { start, start + r.length() };
}

PlayRegion RegionEdits::snappedToZeroCrossing (PlayRegion region, RegionEdge edge) const noexcept
{
    const PlayRegion r = fitted (region);
    // Also catches a NaN rate, which fails every comparison.
    if (! (sampleRate > 0.0))
        return r;
    const bool start = edge == RegionEdge::start;
    const juce::int64 from = start ? r.start : r.end;
    // Where the edge may go and keep the region its shortest length.
    const juce::int64 lowest = start ? 0 : r.start + shortest;
    const juce::int64 highest = start ? r.end - shortest : frames;
    // 10 ms at 48000 Hz searches 480 frames each way.
    const auto reach = (juce::int64) std::llround (std::min (snapMilliseconds * sampleRate / 1000.0, (double) frames));

    for (juce::int64 distance = 0; distance <= reach; ++distance)
    {
        // The earlier frame is tried first, so it wins a tie; at distance 0 both are the edge
        // itself.
        for (const juce::int64 frame : { from - distance, from + distance })
        {
            if (frame >= lowest && frame <= highest && isZeroCrossing (frame))
                return start ? PlayRegion { frame, r.end } : PlayRegion { r.start, frame };
        }
    }
    return r;
}

float RegionEdits::mixedAt (juce::int64 frame) const noexcept
{
    float sum = 0.0f;
    for (int channel = 0; channel < sample.getNumChannels(); ++channel)
        sum += sample.getSample (channel, (int) frame);
    return sum;
}

bool RegionEdits::isZeroCrossing (juce::int64 frame) const noexcept
{
    // The sample's end has no frame of its own to look at.
    if (frame >= frames)
        return false;
    const float here = mixedAt (frame);
    if (here == 0.0f)
        return true;
    // Frame 0 has no frame before it, so it counts only when the mix there is exactly zero.
    return frame > 0 && (mixedAt (frame - 1) < 0.0f) != (here < 0.0f);
}
