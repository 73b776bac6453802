#pragma once

#include <juce_core/juce_core.h>

// Which frames of a sample a view of `width` pixels shows, and how the user and the play position
// move that span. No GUI, message thread only.
//
// Pixel x covers the frames from frameAt (x) up to frameAt (x + 1); showing the whole sample, that
// is the frame length * x / width.
//
// Following: while following, a play position that leaves the span turns the page, so that the
// position stands a tenth of the span from its left edge. A zoom or scroll by the user that leaves
// the last play position outside the span stops following (the user looks elsewhere); following
// starts again with showAll, a new sample, or as soon as the play position is inside the span
// (the user scrolled back to it, or playback or a seek brought it in).
class WaveformViewport final
{
public:
    // Zooming in stops at this many frames per pixel, unless the whole sample is already finer.
    static constexpr double finestFramesPerPixel = 4.0;

    // A new sample shows whole and is followed.
    void setLength (juce::int64 frames);
    // Keeps the first frame and the frames per pixel; showing the whole sample, it stays whole.
    void setWidth (int pixels);

    juce::int64 length() const noexcept { return totalFrames; }
    int width() const noexcept { return pixels; }
    double firstFrame() const noexcept { return start; }
    double visibleFrames() const noexcept { return visible; }
    double framesPerPixel() const noexcept { return pixels > 0 ? visible / pixels : 0.0; }
    bool showsAll() const noexcept { return start <= 0.0 && visible >= (double) totalFrames; }
    bool isFollowing() const noexcept { return following; }

    // The frame under pixel x (rounded down), for any x, in the view or not.
    juce::int64 frameAt (double x) const noexcept;
    // The pixel column that holds the frame; left of the view it is negative.
    int columnOf (juce::int64 frame) const noexcept;
    bool isVisible (juce::int64 frame) const noexcept;

    // Multiplies the visible frames by `factor` (below 1 zooms in), keeping the frame under pixel x
    // where it is.
    void zoomAround (double x, double factor);
    void showAll();
    // The frames from first to last with a little room either side, as far as the zoom goes.
    void showSpan (juce::int64 first, juce::int64 last);
    // Moves the span by that many pixels' worth of frames (positive shows later frames).
    void scrollBy (double pixelsLater);

    // The play position, as often as it is shown. Returns whether the span moved.
    bool follow (juce::int64 playFrame);

private:
    void clampSpan();
    void userMovedTheSpan();

    juce::int64 totalFrames = 0;
    int pixels = 0;
    double start = 0.0;
    double visible = 0.0;
    juce::int64 lastPlayFrame = 0;
    bool following = true;
};
