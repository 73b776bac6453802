#include "RegionMouse.h"

RegionMouse::RegionMouse (Session& s, Player& p, Transport& t, Waveform& w)
    : session (s), player (p), transport (t), waveform (w)
{
    waveform.setRegionMouse (this);
}

RegionMouse::~RegionMouse()
{
    waveform.setRegionMouse (nullptr);
}

std::optional<juce::int64> RegionMouse::frameAt (const juce::MouseEvent& e) const
{
    // Within this many pixels left or right of the view a press still counts, at the view's edge.
    constexpr int margin = 4;
    if (player.sample().getNumSamples() == 0)
        return std::nullopt;

    const int x = (int) e.position.x, y = (int) e.position.y;
    if (x < -margin || x >= waveform.getWidth() + margin || y < 0 || y >= waveform.getHeight())
        return std::nullopt;
    return waveform.viewport().frameAt (juce::jlimit (0, waveform.getWidth(), x));
}

void RegionMouse::seek (juce::int64 frame)
{
    session.playFrom (frame);
    if (onStateChanged)
        onStateChanged();
}

std::optional<RegionEdge> RegionMouse::markerNear (const juce::MouseEvent& e) const
{
    // Within this many pixels of a marker a press takes hold of it.
    constexpr int reach = 5;
    if (player.sample().getNumSamples() == 0)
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

void RegionMouse::mark (PlayRegion region, Session::RegionChange change)
{
    session.applyRegion (region, change);
    if (onStateChanged)
        onStateChanged();
}

void RegionMouse::mouseDown (const juce::MouseEvent& e)
{
    const auto frame = frameAt (e);
    if (! frame)
        return;

    // A marker is taken hold of by a plain press, at any zoom, playing or not.
    if (! e.mods.isAnyModifierKeyDown() && ! e.mods.isRightButtonDown() && (draggedMarker = markerNear (e)))
        return;

    const bool setsEnd = e.mods.isRightButtonDown() || e.mods.isCtrlDown();
    // Playing, a plain click seeks; the player posts it to the next block.
    if (transport.isActive() && ! setsEnd && ! e.mods.isShiftDown())
        seek (*frame);
    else if (setsEnd)
        mark (draggedEdge (RegionEdge::end, *frame), Session::RegionChange::mark);
    else
        mark (RegionEdits (player.sample(), player.sampleRate()).withEdgeAt (session.region(), RegionEdge::start, *frame),
              Session::RegionChange::mark);
}

void RegionMouse::mouseDrag (const juce::MouseEvent& e)
{
    const auto frame = frameAt (e);
    if (! frame)
        return;

    if (draggedMarker)
        mark (draggedEdge (*draggedMarker, *frame), Session::RegionChange::refine);
    else if (transport.isActive())
        seek (*frame);
    else
        // Stopped: left of the start the start follows, else the end does.
        mark (draggedEdge (*frame < player.regionStart.load() ? RegionEdge::start : RegionEdge::end, *frame),
              Session::RegionChange::mark);
}

PlayRegion RegionMouse::draggedEdge (RegionEdge edge, juce::int64 frame) const
{
    // A dragged edge stops where the region would become too short; it never jumps past the other.
    const auto shortest = player.shortestRegionFrames();
    auto region = session.region();
    if (edge == RegionEdge::start)
        region.start = std::min (frame, region.end - shortest);
    else
        region.end = std::max (frame, region.start + shortest);
    return region;
}

void RegionMouse::mouseUp (const juce::MouseEvent&)
{
    draggedMarker.reset();
}
