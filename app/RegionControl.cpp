/*
 * The window's side of the play region. The region is read from the session, and edits go to the
 * session. showRegion pushes the markers, needle and loops to the waveform and loop list, and the
 * times to the time display.
 */
#include "MainContentComponent.h"

// The play region, the loops and the needle as the waveform, the loop list and the times show
// them; the session makes the edits (see Session::applyRegion).

PlayRegion MainContentComponent::playRegion() const
{
    return session.region();
}

void MainContentComponent::applyRegion (PlayRegion region, Session::RegionChange change)
{
    session.applyRegion (region, change);
    showRegion();
}

void MainContentComponent::editRegion (commands::Invocation invocation)
{
    using commands::Id;
    switch (invocation.id)
    {
        case Id::startAtPosition: session.setEdgeHere (RegionEdge::start); break;
        case Id::endAtPosition: session.setEdgeHere (RegionEdge::end); break;
        case Id::nudgeStart: session.nudge (RegionEdge::start, invocation.amount); break;
        case Id::nudgeEnd: session.nudge (RegionEdge::end, invocation.amount); break;
        case Id::halve: session.halve(); break;
        case Id::doubleLength: session.doubleLength(); break;
        // The amount arrives as a double; shifting takes whole steps, so it is truncated.
        case Id::shiftRegion: session.shift ((int) invocation.amount); break;
        // Commands that are not region edits are ignored here.
        default: break;
    }
}

void MainContentComponent::showRegion()
{
    const auto& state = session.state();
    const auto region = playRegion();
    waveform.setStartMarker (region.start);
    waveform.setEndMarker (region.end);
    waveform.setPlayPosition (state.needle);

    // Built once: the loop list gets a copy, then the vector is moved into the waveform, so that
    // move must stay last.
    std::vector<NamedLoop> named;
    for (const auto& loop : state.loops.loops())
        named.push_back ({ loop.name, loop.start, loop.end });
    loopList.setLoops (named, state.loops.activeIndex(), player.sampleRate());
    waveform.setLoops (std::move (named), state.loops.activeIndex());
    waveform.repaint();
    showTimes();
}

// Only the needle and the times are refreshed; markers and loops stay as drawn.
void MainContentComponent::followPlayPosition()
{
    session.followPlayPosition();
    waveform.setPlayPosition (session.state().needle);
    showTimes();
}

void MainContentComponent::showTimes()
{
    const auto region = playRegion();
    timeDisplay.setTimes (session.state().needle, region.start, region.end, player.sample().getNumSamples(), player.sampleRate());
}
