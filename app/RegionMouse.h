#pragma once
#include "Session.h"
#include "Waveform.h"

#include <functional>
#include <optional>

// What presses and drags on the waveform do to the play region and the play position: while
// stopped they set the region's markers, while playing they seek (outside the region, playback
// goes on from there through the whole sample, see Session::playFrom); a marker pressed within reach
// is dragged, and SHIFT (start) or CTRL / the right button (end) set an edge, playing or not.
// Columns map to frames through the waveform's viewport, at whatever zoom it shows. The player
// keeps every region at least its shortest length: a click right of the region's end starts a
// new region there that runs to the sample's end, so the markers always show what the player
// holds. [message thread]
class RegionMouse final : public juce::MouseListener
{
public:
    RegionMouse (Session& session, Player& player, Transport& transport, Waveform& waveform);
    ~RegionMouse() override;

    // After the region changed.
    std::function<void()> onStateChanged;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    // The frame under a position on the waveform, or none off it; a few pixels either side still
    // count, as its edge.
    std::optional<juce::int64> frameAt (const juce::MouseEvent& e) const;
    void seek (juce::int64 frame);
    // The marker within grabbing reach of a press, if any.
    std::optional<RegionEdge> markerNear (const juce::MouseEvent& e) const;
    // The region with an edge dragged to a frame.
    PlayRegion draggedEdge (RegionEdge edge, juce::int64 frame) const;
    void mark (PlayRegion region, Session::RegionChange change);

    Session& session;
    Player& player;
    Transport& transport;
    Waveform& waveform;
    std::optional<RegionEdge> draggedMarker; // while a marker is dragged

    JUCE_DECLARE_NON_COPYABLE (RegionMouse)
};
