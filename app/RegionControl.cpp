#include "MainContentComponent.h"
#include "RegionEdits.h"

// The play region and the loop library. A region marked anew (by "[", "]" or a click) is taken
// from nowhere: no loop is active until "m" keeps it. A region refined (nudged, halved, doubled,
// shifted, snapped, typed or dragged by a marker) takes its active loop along, so a kept loop is
// made exact where it is. The feeder gets the region at once, playing or not: playing goes on
// where it is, and a looped playback outside the new region crosses over into it.

PlayRegion MainContentComponent::playRegion() const
{
    return { feeder.regionStart.load(), feeder.regionEnd.load() };
}

void MainContentComponent::applyRegion (PlayRegion region, RegionChange change)
{
    if (feeder.sample().getNumSamples() == 0)
        return;

    const RegionEdits edits (feeder.sample(), feeder.sampleRate());
    region = edits.fitted (region);
    if (snapEdges && change != RegionChange::select)
        for (const auto edge : { RegionEdge::start, RegionEdge::end })
            region = edits.snappedToZeroCrossing (region, edge);

    feeder.setRegion (region.start, region.end);
    region = playRegion();

    if (change == RegionChange::mark)
        loops.deselect();
    else if (change == RegionChange::refine)
        loops.moveActive (region.start, region.end);

    // Stopped, playing starts at the region's start, so the needle shows it there.
    if (! transport.isActive())
        needle = region.start;
    showRegion();
    settingsChanged();
}

void MainContentComponent::showRegion()
{
    const auto region = playRegion();
    waveform.setStartMarker (region.start);
    waveform.setEndMarker (region.end);
    waveform.setPlayPosition (needle);

    std::vector<NamedLoop> named;
    for (const auto& loop : loops.loops())
        named.push_back ({ loop.name, loop.start, loop.end });
    loopList.setLoops (named, loops.activeIndex(), feeder.sampleRate());
    waveform.setLoops (std::move (named), loops.activeIndex());
    waveform.repaint();
    showTimes();
}

juce::int64 MainContentComponent::heardPosition() const
{
    return transport.isActive() ? feeder.playPosition.load() : needle;
}

void MainContentComponent::editRegion (commands::Invocation invocation)
{
    using commands::Id;
    if (feeder.sample().getNumSamples() == 0)
        return;

    const RegionEdits edits (feeder.sample(), feeder.sampleRate());
    const auto region = playRegion();
    switch (invocation.id)
    {
        case Id::startAtPosition:
            applyRegion (edits.withEdgeAt (region, RegionEdge::start, heardPosition()), RegionChange::mark);
            break;
        case Id::endAtPosition:
            applyRegion (edits.withEdgeAt (region, RegionEdge::end, heardPosition()), RegionChange::mark);
            break;
        case Id::nudgeStart:
            applyRegion (edits.nudged (region, RegionEdge::start, invocation.amount), RegionChange::refine);
            break;
        case Id::nudgeEnd:
            applyRegion (edits.nudged (region, RegionEdge::end, invocation.amount), RegionChange::refine);
            break;
        case Id::halve:
            applyRegion (edits.halved (region), RegionChange::refine);
            break;
        case Id::doubleLength:
            applyRegion (edits.doubled (region), RegionChange::refine);
            break;
        case Id::shiftRegion:
            applyRegion (invocation.amount > 0 ? edits.shiftedForwards (region) : edits.shiftedBackwards (region),
                         RegionChange::refine);
            break;
        default:
            break;
    }
}

void MainContentComponent::setSnapEdges (bool on)
{
    snapEdges = on;
    snapButton.setToggleState (on, juce::dontSendNotification);
    if (on)
        applyRegion (playRegion(), RegionChange::refine);
}

void MainContentComponent::edgeTyped (bool isEnd, double seconds)
{
    const auto frame = FileRecord::frameAt (seconds, feeder.sampleRate());
    // A typed start past the end (or end before the start) takes the other edge along.
    const RegionEdits edits (feeder.sample(), feeder.sampleRate());
    applyRegion (edits.withEdgeAt (playRegion(), isEnd ? RegionEdge::end : RegionEdge::start, frame), RegionChange::refine);
}

void MainContentComponent::keepLoop()
{
    if (feeder.sample().getNumSamples() == 0)
        return;
    const auto region = playRegion();
    loops.add (region.start, region.end);
    showRegion();
    settingsChanged();
}

void MainContentComponent::selectLoop (int index)
{
    if (! loops.select (index))
        return;
    const auto* loop = loops.activeLoop();
    applyRegion ({ loop->start, loop->end }, RegionChange::select);
    // Playing, the chosen loop starts from its beginning.
    if (transport.isActive())
        feeder.setStartOrPosition (loop->start);
}

void MainContentComponent::stepLoop (int direction)
{
    if (const auto index = direction > 0 ? loops.next() : loops.previous())
        selectLoop (*index);
}

void MainContentComponent::renameLoop (int index, const juce::String& name)
{
    loops.rename (index, name);
    showRegion();
    settingsChanged();
}

void MainContentComponent::removeLoop (int index)
{
    loops.remove (index);
    showRegion();
    settingsChanged();
}

void MainContentComponent::followPlayPosition()
{
    if (transport.isActive())
    {
        const auto position = feeder.playPosition.load();
        // A playback that ended after the read put the position back at the region's start: the
        // needle keeps the place it had reached.
        if (feeder.state.load() != Feeder::stopped)
            needle = position;
    }
    waveform.setPlayPosition (needle);
    showTimes();
}

void MainContentComponent::showTimes()
{
    const auto region = playRegion();
    timeDisplay.setTimes (needle, region.start, region.end, feeder.sample().getNumSamples(), feeder.sampleRate());
}
