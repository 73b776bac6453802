#pragma once

#include "WaveformViewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A loop the user named: the frames from start up to end.
struct NamedLoop
{
    juce::String name;
    juce::int64 start = 0;
    juce::int64 end = 0;
};

// The named loops as labelled spans in rows along the top of the waveform.
namespace named_loops
{
constexpr int rowHeight = 16;

// The row of each loop: the first from the top in which it overlaps no loop placed before it,
// the last row taking whatever does not fit above it.
std::vector<int> rows (const std::vector<NamedLoop>& loops, int rowCount);

// The loop whose label is at the point, if any (the one drawn last, on top, where two overlap).
int at (juce::Point<int> point, juce::Rectangle<int> area, const WaveformViewport& view, const std::vector<NamedLoop>& loops);

// Message thread. The active loop (an index into loops; any other value for none) is highlighted
// and its edges run down the whole area. A name longer than its span is cut: `at` finds it for a
// tooltip.
void draw (juce::Graphics& g, juce::Rectangle<int> area, const WaveformViewport& view,
           const std::vector<NamedLoop>& loops, int active);
} // namespace named_loops
