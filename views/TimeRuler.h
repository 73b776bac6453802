#pragma once

#include "WaveformViewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The time scale along the bottom of the waveform: a labelled tick at every whole multiple of a
// round interval, chosen so that neighbouring labels stay apart at the current zoom.
namespace time_ruler
{
// Labels closer together than this many pixels would run into each other.
constexpr double labelSpacing = 84.0;

// The shortest round interval (1, 2 or 5 times a power of ten milliseconds, or a round number of
// seconds or minutes) at least labelSpacing pixels wide; the longest one, an hour, past that.
juce::int64 intervalMilliseconds (double millisecondsPerPixel);

// minutes:seconds.milliseconds, minutes growing past 59.
juce::String label (juce::int64 milliseconds);

// Message thread. Nothing but the strip without a sample rate.
void draw (juce::Graphics& g, juce::Rectangle<int> strip, const WaveformViewport& view, double sampleRate);
} // namespace time_ruler
