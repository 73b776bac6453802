#include "MainContentComponent.h"

// Presses and drags on the waveform edit the region markers while stopped and seek while playing;
// a marker pressed within reach is dragged, and SHIFT (start) or CTRL / the right button (end)
// set an edge, playing or not.
// The waveform forwards its events with positions relative to itself, and its viewport maps
// columns to frames at whatever zoom it shows. The player keeps every region at least its
// shortest length: a click right of the region's end starts a new region there that runs to the
// sample's end, so the markers always show what the player holds.

std::optional<MainContentComponent::WaveformHit> MainContentComponent::hitOnWaveform (const juce::MouseEvent& e,
                                                                                      bool clampToView) const
{
    const juce::int64 length = player.sample().getNumSamples();
    if (length == 0)
        return {};

    const auto view = waveform.getBounds();
    const int px = (int) e.position.x;
    const int py = (int) e.position.y;
    if (px < view.getX() - 4 || py < view.getY() || px >= view.getRight() + 4 || py >= view.getBottom())
        return {};

    int x = px - (view.getX() - 4);
    if (clampToView)
        x = juce::jlimit (0, view.getWidth(), x);

    return WaveformHit { waveform.viewport().frameAt (x) };
}

void MainContentComponent::seek (WaveformHit hit)
{
    // Outside the marked region playback jumps to the region's start.
    const auto start = player.regionStart.load();
    if (hit.frame < start || hit.frame > player.regionEnd.load())
        hit.frame = start;

    player.setStartOrPosition (hit.frame);
}

std::optional<RegionEdge> MainContentComponent::markerNear (const juce::MouseEvent& e) const
{
    // Within this many pixels of a marker a press takes hold of it.
    constexpr int reach = 5;
    if (player.sample().getNumSamples() == 0 || e.eventComponent != &waveform)
        return std::nullopt;

    const int x = juce::roundToInt (e.position.x);
    const int toStart = std::abs (x - waveform.startMarkerX());
    const int toEnd = std::abs (x - waveform.endMarkerX());
    if (std::min (toStart, toEnd) > reach)
        return std::nullopt;
    // Two markers in reach: the nearer, or the one on the pointer's side.
    if (toStart == toEnd)
        return x > waveform.startMarkerX() ? RegionEdge::end : RegionEdge::start;
    return toStart < toEnd ? RegionEdge::start : RegionEdge::end;
}

void MainContentComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto hit = hitOnWaveform (e, false);
    if (! hit)
        return;

    // A marker is taken hold of by a plain press, at any zoom, playing or not.
    if (! e.mods.isAnyModifierKeyDown() && ! e.mods.isRightButtonDown() && (draggedMarker = markerNear (e)))
        return;

    const bool setsEnd = e.mods.isRightButtonDown() || e.mods.isCtrlDown();
    // Playing, a plain click seeks; the player posts it to the next block.
    if (transport.isActive() && ! setsEnd && ! e.mods.isShiftDown())
        seek (*hit);
    else if (setsEnd)
        applyRegion (draggedEdge (RegionEdge::end, hit->frame), Session::RegionChange::mark);
    else
        applyRegion (RegionEdits (player.sample(), player.sampleRate()).withEdgeAt (playRegion(), RegionEdge::start, hit->frame),
                     Session::RegionChange::mark);
}

void MainContentComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto hit = hitOnWaveform (e, true);
    if (! hit)
        return;

    if (draggedMarker)
    {
        applyRegion (draggedEdge (*draggedMarker, hit->frame), Session::RegionChange::refine);
        return;
    }

    if (transport.isActive())
    {
        seek (*hit);
        return;
    }

    // Stopped: left of the start the start follows, else the end does.
    const auto edge = hit->frame < player.regionStart.load() ? RegionEdge::start : RegionEdge::end;
    applyRegion (draggedEdge (edge, hit->frame), Session::RegionChange::mark);
}

PlayRegion MainContentComponent::draggedEdge (RegionEdge edge, juce::int64 frame) const
{
    // A dragged edge stops where the region would become too short; it never jumps past the other.
    const auto shortest = player.shortestRegionFrames();
    auto region = playRegion();
    if (edge == RegionEdge::start)
        region.start = std::min (frame, region.end - shortest);
    else
        region.end = std::max (frame, region.start + shortest);
    return region;
}

void MainContentComponent::mouseUp (const juce::MouseEvent&)
{
    draggedMarker.reset();
}
