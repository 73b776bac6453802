#include "NamedLoops.h"
#include "TimeRuler.h"

#include <gtest/gtest.h>

TEST (WaveformTimeRuler, LabelsAreMinutesSecondsAndMilliseconds)
{
    for (auto [milliseconds, text] : { std::pair<juce::int64, const char*> { 0, "0:00.000" }, { 7, "0:00.007" },
                                       { 61'250, "1:01.250" }, { 599'999, "9:59.999" }, { 3'723'004, "62:03.004" } })
        EXPECT_EQ (time_ruler::label (milliseconds), text);
}

TEST (WaveformTimeRuler, IntervalIsTheShortestRoundOneThatKeepsLabelsApart)
{
    // labelSpacing is 84 pixels.
    for (auto [perPixel, interval] : { std::pair<double, juce::int64> { 0.01, 1 }, { 0.1, 10 }, { 0.125, 20 },
                                       { 1.0, 100 }, { 1.2, 200 }, { 50.0, 5000 }, { 120.0, 15000 },
                                       { 4000.0, 600000 }, { 1.0e6, 7200000 } })
    {
        EXPECT_EQ (time_ruler::intervalMilliseconds (perPixel), interval) << perPixel << " ms per pixel";
        EXPECT_TRUE ((double) interval >= time_ruler::labelSpacing * perPixel || interval == 7200000);
    }
}

TEST (WaveformNamedLoops, OverlappingLoopsTakeTheFirstFreeRowAndTheLastRowTakesTheRest)
{
    const std::vector<NamedLoop> loops { { "verse", 0, 100 },  { "fill", 50, 150 }, { "bridge", 100, 200 },
                                         { "solo", 60, 90 },   { "end", 140, 145 }, { "coda", 200, 300 } };
    // verse row 0; fill overlaps it; bridge touches verse's end only; solo overlaps verse and
    // fill; end overlaps fill and bridge, so the last row; coda starts where bridge ends.
    EXPECT_EQ (named_loops::rows (loops, 3), (std::vector<int> { 0, 1, 0, 2, 2, 0 }));
    EXPECT_EQ (named_loops::rows (loops, 1), (std::vector<int> (6, 0)));
    EXPECT_TRUE (named_loops::rows ({}, 3).empty());
}
