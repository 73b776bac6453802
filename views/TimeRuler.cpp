/*
 * Picks a label interval for the zoom and draws the ruler strip: a light background, a grey top
 * edge, a short tick at each minor step and a full-height labelled tick at each multiple of the
 * interval. Times are whole milliseconds, turned into frames through the sample rate and into
 * columns by the WaveformViewport.
 */
#include "TimeRuler.h"

#include <array>
#include <cmath>

namespace time_ruler
{
juce::int64 intervalMilliseconds (double millisecondsPerPixel)
{
    static constexpr std::array<juce::int64, 23> intervals { 1, 2, 5, 10, 20, 50, 100, 200, 500,
                                                             1000, 2000, 5000, 10000, 15000, 30000,
                                                             60000, 120000, 300000, 600000, 900000,
                                                             1800000, 3600000, 7200000 };
    // The table is ascending, so the first match is the shortest: at 10 ms per pixel a label needs
    // 840 ms, which gives 1000.
    for (auto interval : intervals)
        if ((double) interval >= labelSpacing * millisecondsPerPixel)
            return interval;

    return intervals.back();
}

juce::String label (juce::int64 milliseconds)
{
    // Example: 3723456 ms gives 62 minutes, 3 seconds and 456 ms, shown as 62:03.456.
    const auto minutes = milliseconds / 60000;
    const auto seconds = milliseconds / 1000 % 60;
    return juce::String (minutes) + ":" + juce::String (seconds).paddedLeft ('0', 2) + "."
           + juce::String (milliseconds % 1000).paddedLeft ('0', 3);
}

void draw (juce::Graphics& g, juce::Rectangle<int> strip, const WaveformViewport& view, double sampleRate)
{
    g.setColour (juce::Colour (0xffdfe3e8));
    g.fillRect (strip);
    g.setColour (juce::Colours::grey);
    g.fillRect (strip.withHeight (1));

    if (! (sampleRate > 0.0) || view.width() == 0 || view.visibleFrames() <= 0.0)
        return;

    const double millisecondsPerFrame = 1000.0 / sampleRate;
    const auto interval = intervalMilliseconds (view.framesPerPixel() * millisecondsPerFrame);
    // Five minor steps per label when the interval divides by five, else two: 1000 gives 200,
    // 15000 gives 3000, 2 gives 1.
    const auto minor = interval % 5 == 0 ? interval / 5 : interval / 2;
    // The first minor tick at or after the view's first frame, so ticks sit on whole multiples and
    // do not slide while scrolling.
    const auto firstMilliseconds = (juce::int64) std::ceil (view.firstFrame() * millisecondsPerFrame / (double) minor) * minor;
    const double lastMilliseconds = (view.firstFrame() + view.visibleFrames()) * millisecondsPerFrame;

    g.setFont (juce::Font (11.0f));
    for (auto milliseconds = firstMilliseconds; (double) milliseconds <= lastMilliseconds; milliseconds += juce::jmax<juce::int64> (1, minor))
    {
        // Rounded up to the first frame at or after that millisecond, which keeps each tick inside
        // the view.
        const int x = strip.getX() + view.columnOf ((juce::int64) std::ceil ((double) milliseconds / millisecondsPerFrame));
        const bool labelled = milliseconds % interval == 0;
        g.setColour (juce::Colours::darkgrey);
        g.fillRect (x, strip.getY() + 1, 1, labelled ? strip.getHeight() - 1 : 4);

        if (labelled)
            g.drawSingleLineText (label (milliseconds), x + 3, strip.getBottom() - 5);
    }
}
} // namespace time_ruler
