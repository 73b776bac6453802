#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

// A play region, [start, end) in frames of a sample.
struct PlayRegion
{
    juce::int64 start = 0, end = 0;

    juce::int64 length() const noexcept { return end - start; }
    bool operator== (const PlayRegion& other) const noexcept { return start == other.start && end == other.end; }
    bool operator!= (const PlayRegion& other) const noexcept { return ! (*this == other); }
};

enum class RegionEdge
{
    start,
    end
};

// The play region's edits made from the keyboard, as pure functions of the region they start
// from. Each returns the new region, within the sample and never shorter than the player's
// shortest region (Player::shortestRegionFrames: Player::minimumRegionFrames, or the whole sample
// when that is shorter); a region given outside those bounds is first brought within them, as
// fitted() does. An empty sample only has the empty region. Nothing here allocates.
class RegionEdits final
{
public:
    // How far an edge may move to reach a zero crossing, either way.
    static constexpr double snapMilliseconds = 10.0;

    // The sample (all its channels, at sampleRate) must outlive this object: make one per edit.
    RegionEdits (const juce::AudioBuffer<float>& sample, double sampleRate) noexcept;

    juce::int64 shortestRegionFrames() const noexcept { return shortest; }

    // The region clamped to the sample; one shorter than the shortest region grows at its end,
    // or moves back from the sample's end when it has no room there.
    PlayRegion fitted (PlayRegion region) const noexcept;

    // An edge set at a frame (the keys "[" and "]" at the play position), as the player's own
    // edits set it; where the edge would meet or pass the other one, the other makes room:
    // - a start closer than the shortest region before the end (at it or after it included)
    //   starts a new region there that runs to the sample's end (moving back from it when too
    //   close), as Player::setStartOrPosition does;
    // - an end at or before the start ends a new region there that runs from the sample's start
    //   (at least the shortest region long); an end just after the start keeps the shortest
    //   region after it, as Player::setRegionEnd does.
    PlayRegion withEdgeAt (PlayRegion region, RegionEdge edge, juce::int64 frame) const noexcept;

    // An edge moved by a signed number of milliseconds (rounded to the nearest frame). A nudge
    // stops where the region would become too short, or at the sample's ends.
    PlayRegion nudged (PlayRegion region, RegionEdge edge, double milliseconds) const noexcept;

    // Half as long (never shorter than the shortest region), or twice as long (no further than
    // the sample's end); the start stays.
    PlayRegion halved (PlayRegion region) const noexcept;
    PlayRegion doubled (PlayRegion region) const noexcept;

    // Moved by its own length (page down, page up), stopping at the sample's ends with its
    // length kept.
    PlayRegion shiftedForwards (PlayRegion region) const noexcept;
    PlayRegion shiftedBackwards (PlayRegion region) const noexcept;

    // An edge moved to the nearest zero crossing of the mixed-down signal (all channels summed)
    // within snapMilliseconds, where the region keeps its shortest length; the earlier of two
    // equally near. A crossing is a frame where the mix is zero or has changed sign since the
    // frame before. With none in reach the edge stays where it was.
    PlayRegion snappedToZeroCrossing (PlayRegion region, RegionEdge edge) const noexcept;

private:
    float mixedAt (juce::int64 frame) const noexcept;
    bool isZeroCrossing (juce::int64 frame) const noexcept;

    const juce::AudioBuffer<float>& sample;
    const double sampleRate;
    const juce::int64 frames;
    const juce::int64 shortest;
};
