#pragma once
#include "RhythmEstimate.h"

#include <juce_core/juce_core.h>

#include <optional>

// Where a moment of a recording falls in its bars, and its tempo as it plays at a speed, as the
// window shows them. [any thread]
namespace bar_beat
{
struct Position
{
    int bar = 0;  // from 1; 0 holds the beats before the first bar's first beat (a pickup)
    int beat = 0; // from 1 at each bar's first beat; a pickup's beats end on the bar's last
};

// The bar and beat of the last beat at or before `seconds`: none before the first beat, or
// without beats.
std::optional<Position> at (const varnel::analysis::RhythmEstimate& rhythm, int beatsPerBar, double seconds);

// "5.3": bar 5, beat 3.
juce::String text (Position position);

// "120 BPM", and at another speed what it plays at: "120 BPM, 96 at 80 %". Backwards plays at
// the speed's size.
juce::String tempoAsPlayed (double bpm, double speedPercent);
} // namespace bar_beat
