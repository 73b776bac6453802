/*
 * Maps sample frames to pixel columns through two values: `start`, the first frame shown, and
 * `visible`, how many frames the `pixels` columns span. Every zoom, scroll or span change sets
 * these two and then calls clampSpan, which keeps the span inside the sample. `following` is set
 * by showAll, showSpan and follow, and cleared by a user move that leaves the last play frame out
 * of view.
 */
#include "WaveformViewport.h"

#include <cmath>

void WaveformViewport::setLength (juce::int64 frames)
{
    totalFrames = juce::jmax<juce::int64> (0, frames);
    // A later user move is then tested against frame 0 of the new sample, not against a frame of
    // the old one.
    lastPlayFrame = 0;
    showAll();
}

void WaveformViewport::setWidth (int newWidth)
{
    // Both are read before `pixels` changes, since framesPerPixel divides by it; e.g. at 5 frames
    // per pixel, widening to 400 gives 2000 frames, clamped to the sample.
    const bool wasWhole = showsAll();
    const double perPixel = framesPerPixel();
    pixels = juce::jmax (0, newWidth);

    // A width of 0 leaves no frames-per-pixel to keep, so the whole sample shows.
    if (wasWhole || perPixel <= 0.0)
        visible = (double) totalFrames;
    else
        visible = perPixel * pixels;

    clampSpan();
}

// The whole-sample case stays exactly length * x / width, as the region markers always had it.
juce::int64 WaveformViewport::frameAt (double x) const noexcept
{
    if (pixels == 0)
        return (juce::int64) start;

    return (juce::int64) std::floor (start + visible * x / pixels);
}

int WaveformViewport::columnOf (juce::int64 frame) const noexcept
{
    if (visible <= 0.0)
        return 0;

    // E.g. start 1000, visible 4000, 400 pixels: frame 1500 gives floor (500 * 400 / 4000) =
    // column 50.
    const double column = std::floor (((double) frame - start) * pixels / visible);
    return (int) juce::jlimit (-1.0e9, 1.0e9, column);
}

bool WaveformViewport::isVisible (juce::int64 frame) const noexcept
{
    return (double) frame >= start && (double) frame < start + visible;
}

void WaveformViewport::zoomAround (double x, double factor)
{
    if (pixels == 0 || totalFrames == 0 || ! (factor > 0.0) || ! std::isfinite (factor) || ! std::isfinite (x))
        return;

    // The anchor is taken before `visible` changes so that start can be set to keep it under x.
    const double anchor = start + visible * x / pixels;
    // Capped at the sample's length so the lower limit never passes the upper one.
    const double finest = juce::jmin ((double) totalFrames, finestFramesPerPixel * pixels);
    visible = juce::jlimit (finest, (double) totalFrames, visible * factor);
    start = anchor - visible * x / pixels;
    clampSpan();
    userMovedTheSpan();
}

void WaveformViewport::showAll()
{
    start = 0.0;
    visible = (double) totalFrames;
    following = true;
}

void WaveformViewport::showSpan (juce::int64 first, juce::int64 last)
{
    if (pixels == 0 || totalFrames == 0 || last <= first)
        return;
    // A twentieth of the span on either side, so that both markers stand clear of the edges.
    const double room = 0.05 * (double) (last - first);
    const double finest = juce::jmin ((double) totalFrames, finestFramesPerPixel * pixels);
    visible = juce::jlimit (finest, (double) totalFrames, (double) (last - first) + 2.0 * room);
    start = 0.5 * (double) (first + last) - 0.5 * visible;
    clampSpan();
    following = true;
}

void WaveformViewport::scrollBy (double pixelsLater)
{
    if (pixels == 0 || ! std::isfinite (pixelsLater))
        return;

    start += pixelsLater * visible / pixels;
    clampSpan();
    userMovedTheSpan();
}

bool WaveformViewport::follow (juce::int64 playFrame)
{
    lastPlayFrame = playFrame;

    if (isVisible (playFrame))
    {
        following = true;
        return false;
    }

    if (! following)
        return false;

    const double before = start;
    // E.g. visible 10000, play frame 50000: start becomes 49000.
    start = (double) playFrame - visible / 10.0;
    clampSpan();
    // Clamping at the sample's end can leave start where it was; then nothing needs repainting.
    return start != before;
}

void WaveformViewport::clampSpan()
{
    visible = juce::jlimit (0.0, (double) totalFrames, visible);
    // `visible` is limited first, so totalFrames - visible is never negative.
    start = juce::jlimit (0.0, (double) totalFrames - visible, start);
}

void WaveformViewport::userMovedTheSpan()
{
    following = isVisible (lastPlayFrame);
}
