/*
 * Places a moment in its bar by binary search over the estimate's sorted beat and downbeat times,
 * and formats positions and tempo for display.
 */
#include "BarBeat.h"

#include <algorithm>
#include <cmath>

namespace bar_beat
{
std::optional<Position> at (const varnel::analysis::RhythmEstimate& rhythm, int beatsPerBar, double seconds)
{
    const auto& beats = rhythm.beats;
    const auto& bars = rhythm.downbeats;
    const auto after = std::upper_bound (beats.begin(), beats.end(), seconds);
    // No beat at or before the moment, or no bars at all: no position.
    if (after == beats.begin() || bars.empty())
        return std::nullopt;
    const auto beat = (int) (after - beats.begin()) - 1;

    // The bars' first beats are beats: found among them exactly.
    const auto barAfter = std::upper_bound (bars.begin(), bars.end(), beats[(size_t) beat]);
    if (barAfter == bars.begin())
    {
        // A pickup: counted back from the first bar's first beat.
        const auto firstBar = std::lower_bound (beats.begin(), beats.end(), bars.front());
        // Beats from this one to the first bar's first beat: with 4 per bar, one before is beat 4,
        // two before beat 3; longer pickups clamp to 1.
        const int before = (int) (firstBar - beats.begin()) - beat;
        return Position { 0, std::max (1, beatsPerBar - before + 1) };
    }
    const auto barStart = std::lower_bound (beats.begin(), beats.end(), *(barAfter - 1));
    return Position { (int) (barAfter - bars.begin()), beat - (int) (barStart - beats.begin()) + 1 };
}

juce::String text (Position position)
{
    return juce::String (position.bar) + "." + juce::String (position.beat);
}

juce::String tempoAsPlayed (double bpm, double speedPercent)
{
    const auto whole = [] (double value) { return juce::String ((juce::int64) std::llround (value)); };
    const double speed = std::abs (speedPercent);
    // Within 0.05 of 100 % counts as normal speed.
    if (std::abs (speed - 100.0) < 0.05)
        return whole (bpm) + " BPM";
    return whole (bpm) + " BPM, " + whole (bpm * speed / 100.0) + " at " + juce::String (speed, speed == std::round (speed) ? 0 : 1) + " %";
}
} // namespace bar_beat
