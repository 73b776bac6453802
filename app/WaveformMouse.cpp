#include "MainContentComponent.h"

// Presses and drags on the waveform edit the region markers while stopped and seek while playing.
// The waveform forwards its events with positions relative to itself, and its viewport maps
// columns to frames at whatever zoom it shows. The feeder keeps every region at least its
// shortest length: a click right of the region's end starts a new region there that runs to the
// sample's end, so the markers always show what the feeder holds.

std::optional<MainContentComponent::WaveformHit> MainContentComponent::hitOnWaveform (const juce::MouseEvent& e,
                                                                                      bool clampToView) const
{
    const juce::int64 length = feeder.sample().getNumSamples();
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
    const auto start = feeder.regionStart.load();
    if (hit.frame < start || hit.frame > feeder.regionEnd.load())
        hit.frame = start;

    feeder.setStartOrPosition (hit.frame);
}

void MainContentComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto hit = hitOnWaveform (e, false);
    if (! hit)
        return;

    // While playing the feeder posts the seek to the next block.
    if (transport.isActive())
    {
        seek (*hit);
        return;
    }

    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
        feeder.setRegionEnd (hit->frame);
    else
        feeder.setStartOrPosition (hit->frame);

    waveform.setStartMarker (feeder.regionStart.load());
    waveform.setEndMarker (feeder.regionEnd.load());
    waveform.repaint();
}

void MainContentComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto hit = hitOnWaveform (e, true);
    if (! hit)
        return;

    if (transport.isActive())
    {
        seek (*hit);
        return;
    }

    // Stopped: only this thread moves the region or starts playback.
    if (hit->frame < feeder.regionStart.load())
    {
        feeder.setStartOrPosition (hit->frame);
        waveform.setStartMarker (feeder.regionStart.load());
    }
    else
    {
        feeder.setRegionEnd (hit->frame);
        waveform.setEndMarker (feeder.regionEnd.load());
    }
    waveform.repaint();
}
