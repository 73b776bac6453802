#include "Player.h"
#include "RegionEdits.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>

void PrintTo (const PlayRegion& region, std::ostream* os)
{
    *os << "[" << region.start << ", " << region.end << ")";
}

namespace
{
// One second at 44.1 kHz: 10 ms is 441 frames, 100 ms 4410, and the shortest region 480.
constexpr double rate = 44100.0;
constexpr juce::int64 frames = 44100;
constexpr juce::int64 shortest = Player::minimumRegionFrames;
static_assert (shortest == 480, "the cases below are worked out for 480 frames");

using RegionEdit = std::function<PlayRegion (const RegionEdits&, PlayRegion)>;

struct EditCase
{
    const char* name;
    PlayRegion from;
    RegionEdit edit;
    PlayRegion expected;
};

void PrintTo (const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

RegionEdit startAt (juce::int64 frame)
{
    return [frame] (const RegionEdits& e, PlayRegion r) { return e.withEdgeAt (r, RegionEdge::start, frame); };
}
RegionEdit endAt (juce::int64 frame)
{
    return [frame] (const RegionEdits& e, PlayRegion r) { return e.withEdgeAt (r, RegionEdge::end, frame); };
}
RegionEdit nudge (RegionEdge edge, double milliseconds)
{
    return [edge, milliseconds] (const RegionEdits& e, PlayRegion r) { return e.nudged (r, edge, milliseconds); };
}
const RegionEdit halve = [] (const RegionEdits& e, PlayRegion r) { return e.halved (r); };
const RegionEdit twice = [] (const RegionEdits& e, PlayRegion r) { return e.doubled (r); };
const RegionEdit pageDown = [] (const RegionEdits& e, PlayRegion r) { return e.shiftedForwards (r); };
const RegionEdit pageUp = [] (const RegionEdits& e, PlayRegion r) { return e.shiftedBackwards (r); };
const RegionEdit fit = [] (const RegionEdits& e, PlayRegion r) { return e.fitted (r); };

class RegionEditsOfOneSecond : public testing::TestWithParam<EditCase>
{
};

TEST_P (RegionEditsOfOneSecond, GiveTheRegionWithinTheSampleAndNeverTooShort)
{
    const EditCase& c = GetParam();
    const juce::AudioBuffer<float> silence (1, (int) frames);
    const RegionEdits edits (silence, rate);
    const PlayRegion result = c.edit (edits, c.from);
    EXPECT_EQ (result, c.expected);
    EXPECT_GE (result.start, 0);
    EXPECT_LE (result.end, frames);
    EXPECT_GE (result.length(), shortest);
}

constexpr PlayRegion middle { 1000, 20000 };

INSTANTIATE_TEST_SUITE_P (
    Cases, RegionEditsOfOneSecond,
    testing::Values (
        EditCase { "StartInside", middle, startAt (5000), { 5000, 20000 } },
        EditCase { "StartExactlyTheShortestBeforeTheEnd", middle, startAt (20000 - shortest), { 20000 - shortest, 20000 } },
        // A start that leaves no room before the end starts a new region running to the sample's end.
        EditCase { "StartJustBeforeTheEnd", middle, startAt (19800), { 19800, frames } },
        EditCase { "StartAtTheEnd", middle, startAt (20000), { 20000, frames } },
        EditCase { "StartAfterTheEnd", middle, startAt (30000), { 30000, frames } },
        EditCase { "StartTooNearTheSampleEnd", middle, startAt (44000), { frames - shortest, frames } },
        EditCase { "StartBeyondTheSample", middle, startAt (frames + 99), { frames - shortest, frames } },
        EditCase { "StartBeforeTheSample", middle, startAt (-5), { 0, 20000 } },
        EditCase { "EndInside", middle, endAt (15000), { 1000, 15000 } },
        // An end just after the start keeps the shortest region, as a click there does.
        EditCase { "EndJustAfterTheStart", middle, endAt (1100), { 1000, 1000 + shortest } },
        // An end at or before the start ends a new region running from the sample's start.
        EditCase { "EndAtTheStart", middle, endAt (1000), { 0, 1000 } },
        EditCase { "EndBeforeTheStart", middle, endAt (600), { 0, 600 } },
        EditCase { "EndBeforeTheStartTooNearTheSampleStart", middle, endAt (100), { 0, shortest } },
        EditCase { "EndBeyondTheSample", middle, endAt (frames * 3), { 1000, frames } },
        EditCase { "StartNudgedBy10ms", middle, nudge (RegionEdge::start, 10), { 1441, 20000 } },
        EditCase { "StartNudgedBackPastTheSampleStart", middle, nudge (RegionEdge::start, -100), { 0, 20000 } },
        EditCase { "StartNudgedIntoTheEndStopsShort", { 1000, 1600 }, nudge (RegionEdge::start, 100), { 1600 - shortest, 1600 } },
        EditCase { "EndNudgedBy100ms", middle, nudge (RegionEdge::end, 100), { 1000, 24410 } },
        EditCase { "EndNudgedBack10ms", middle, nudge (RegionEdge::end, -10), { 1000, 19559 } },
        EditCase { "EndNudgedPastTheSampleEnd", { 1000, 44000 }, nudge (RegionEdge::end, 100), { 1000, frames } },
        EditCase { "EndNudgedIntoTheStartStopsShort", { 1000, 1600 }, nudge (RegionEdge::end, -100), { 1000, 1000 + shortest } },
        EditCase { "NudgeRoundsToTheNearestFrame", middle, nudge (RegionEdge::end, -0.5), { 1000, 19978 } }, // 22.05 frames
        EditCase { "NudgeOfNoNumberChangesNothing", middle,
                   nudge (RegionEdge::start, std::numeric_limits<double>::quiet_NaN()), middle },
        EditCase { "NudgeBeyondAnyLength", middle, nudge (RegionEdge::end, 1.0e300), { 1000, frames } },
        EditCase { "Halved", { 1000, 21000 }, halve, { 1000, 11000 } },
        EditCase { "HalvedOddLength", { 0, 1001 }, halve, { 0, 500 } },
        EditCase { "HalvedNoShorterThanTheShortest", { 1000, 1700 }, halve, { 1000, 1000 + shortest } },
        EditCase { "Doubled", { 1000, 11000 }, twice, { 1000, 21000 } },
        EditCase { "DoubledStopsAtTheSampleEnd", { 30000, 40000 }, twice, { 30000, frames } },
        EditCase { "ShiftedForwards", { 1000, 11000 }, pageDown, { 11000, 21000 } },
        EditCase { "ShiftedForwardsStopsAtTheSampleEnd", { 30000, 40000 }, pageDown, { 34100, frames } },
        EditCase { "ShiftedForwardsAtTheSampleEnd", { 34100, frames }, pageDown, { 34100, frames } },
        EditCase { "ShiftedBackwards", { 21000, 31000 }, pageUp, { 11000, 21000 } },
        EditCase { "ShiftedBackwardsStopsAtTheSampleStart", { 5000, 15000 }, pageUp, { 0, 10000 } },
        EditCase { "WholeSampleShiftsNowhere", { 0, frames }, pageDown, { 0, frames } },
        // Regions from elsewhere (a shorter sample, a stale edit) are brought within bounds first.
        EditCase { "FittedBeyondBothEnds", { -100, 50000 }, fit, { 0, frames } },
        EditCase { "FittedReversed", { 2000, 1000 }, fit, { 2000, 2000 + shortest } },
        EditCase { "FittedTooShortAtTheSampleEnd", { 44000, 44050 }, fit, { frames - shortest, frames } },
        EditCase { "FittedEntirelyBeyond", { 60000, 70000 }, fit, { frames - shortest, frames } },
        EditCase { "HalvedFromBeyondBothEnds", { -100, 50000 }, halve, { 0, 22050 } }),
    [] (const testing::TestParamInfo<EditCase>& info) { return std::string (info.param.name); });

// A sample shorter than the shortest region is always played whole, and an empty one has only the
// empty region: no edit makes a region outside it.
TEST (RegionEditsOfTinySamples, KeepTheWholeSample)
{
    for (const int length : { 0, 1, 300 })
    {
        const juce::AudioBuffer<float> silence (2, length);
        const RegionEdits edits (silence, rate);
        const PlayRegion whole { 0, length };
        EXPECT_EQ (edits.shortestRegionFrames(), length);
        for (const RegionEdit& edit : { startAt (100), startAt (-1), endAt (50), endAt (0), nudge (RegionEdge::start, 1),
                                        nudge (RegionEdge::end, -1), halve, twice, pageDown, pageUp, fit })
            EXPECT_EQ (edit (edits, { 100, 200 }), whole) << length;
        EXPECT_EQ (edits.snappedToZeroCrossing ({ 100, 200 }, RegionEdge::end), whole) << length;
    }
}

// Setting an edge at a frame agrees with the player's own edits (a click on the waveform) wherever
// those move it; the player only differs by keeping its start where an end comes at or before it.
TEST (RegionEditsAndPlayer, SetTheSameRegionForTheSameEdit)
{
    Player player;
    ASSERT_TRUE (player.installSample (juce::AudioBuffer<float> (1, (int) frames), rate, EngineMode::classic));
    const RegionEdits edits (player.sample(), rate);
    ASSERT_EQ (edits.shortestRegionFrames(), player.shortestRegionFrames());

    const auto playerRegion = [&] { return PlayRegion { player.regionStart.load(), player.regionEnd.load() }; };
    const auto setPlayerRegion = [&] (PlayRegion r)
    {
        player.setRegionEnd (frames);
        player.setStartOrPosition (r.start);
        player.setRegionEnd (r.end);
        ASSERT_EQ (playerRegion(), r);
    };

    for (const PlayRegion from : { middle, PlayRegion { 0, frames }, PlayRegion { 43000, frames } })
    {
        for (const juce::int64 frame : { (juce::int64) -1, (juce::int64) 0, (juce::int64) 900, from.start + 1, from.end - shortest,
                                         from.end - 1, from.end, from.end + 1, frames - 1, frames, frames + 1 })
        {
            setPlayerRegion (from);
            player.setStartOrPosition (frame);
            EXPECT_EQ (playerRegion(), edits.withEdgeAt (from, RegionEdge::start, frame)) << "start at " << frame;

            if (frame > from.start)
            {
                setPlayerRegion (from);
                player.setRegionEnd (frame);
                EXPECT_EQ (playerRegion(), edits.withEdgeAt (from, RegionEdge::end, frame)) << "end at " << frame;
            }
        }
    }
}

// Stereo audio whose channels cross zero at different frames from their sum.
class RegionSnapping : public testing::Test
{
protected:
    static constexpr juce::int64 reach = 441; // 10 ms

    // Left holds 0.5 throughout; right runs +0.2 until channelCrossing, -0.2 until mixCrossing,
    // then -1: only the mix crosses at mixCrossing, and only the right channel at channelCrossing.
    void crossAt (int channelCrossing, int mixCrossing)
    {
        for (int i = 0; i < (int) frames; ++i)
        {
            audio.setSample (0, i, 0.5f);
            audio.setSample (1, i, i < channelCrossing ? 0.2f : i < mixCrossing ? -0.2f : -1.0f);
        }
    }

    PlayRegion snapped (PlayRegion from, RegionEdge edge) const { return RegionEdits (audio, rate).snappedToZeroCrossing (from, edge); }

    juce::AudioBuffer<float> audio { 2, (int) frames };
};

TEST_F (RegionSnapping, MovesAnEdgeToTheMixesNearestCrossingWithinReach)
{
    crossAt (9900, 10100);
    struct Case
    {
        PlayRegion from;
        RegionEdge edge;
        PlayRegion expected;
    };
    for (const Case c : {
             Case { { 9950, 20000 }, RegionEdge::start, { 10100, 20000 } }, // not to the right channel's own crossing
             Case { { 10100 + reach, 20000 }, RegionEdge::start, { 10100, 20000 } },
             Case { { 10100 - reach, 20000 }, RegionEdge::start, { 10100, 20000 } },
             Case { { 10100 + reach + 1, 20000 }, RegionEdge::start, { 10100 + reach + 1, 20000 } }, // out of reach: stays
             Case { { 1000, 10000 }, RegionEdge::end, { 1000, 10100 } },
             Case { { 1000, 10100 }, RegionEdge::end, { 1000, 10100 } },
             Case { { 1000, 10100 - reach - 1 }, RegionEdge::end, { 1000, 10100 - reach - 1 } },
             // Only where the region keeps its shortest length: here the crossing is too near the other edge.
             Case { { 10000, 10100 + shortest - 1 }, RegionEdge::start, { 10000, 10100 + shortest - 1 } },
             Case { { 10100 - shortest + 1, 10300 + shortest }, RegionEdge::end, { 10100 - shortest + 1, 10300 + shortest } },
             Case { { 10000, 10100 + shortest }, RegionEdge::start, { 10100, 10100 + shortest } },
             // A region out of bounds is fitted first.
             Case { { 10050, 10060 }, RegionEdge::start, { 10050, 10050 + shortest } } })
    {
        EXPECT_EQ (snapped (c.from, c.edge), c.expected) << testing::PrintToString (c.from) << (c.edge == RegionEdge::start ? " start" : " end");
    }
}

TEST_F (RegionSnapping, TakesTheNearerOfTwoCrossingsAndTheEarlierOfEquals)
{
    // Mix: +0.7, then -0.5 from 10000, then +0.7 again from 10200.
    crossAt (0, 10000);
    for (int i = 0; i < (int) frames; ++i)
        audio.setSample (1, i, i >= 10000 && i < 10200 ? -1.0f : 0.2f);

    EXPECT_EQ (snapped ({ 10080, 30000 }, RegionEdge::start).start, 10000);
    EXPECT_EQ (snapped ({ 10120, 30000 }, RegionEdge::start).start, 10200);
    EXPECT_EQ (snapped ({ 10100, 30000 }, RegionEdge::start).start, 10000);
}

TEST_F (RegionSnapping, CountsAnExactZeroAndTheSampleEndOnlyWhenItCrosses)
{
    audio.clear();
    // A mix of exactly zero is a crossing wherever it is: an edge in silence stays put.
    EXPECT_EQ (snapped ({ 1234, 5678 }, RegionEdge::start), (PlayRegion { 1234, 5678 }));

    // A constant has none: both edges stay.
    for (int i = 0; i < (int) frames; ++i)
        audio.setSample (0, i, 0.25f);
    EXPECT_EQ (snapped ({ 1234, 5678 }, RegionEdge::start), (PlayRegion { 1234, 5678 }));
    EXPECT_EQ (snapped ({ 1234, 5678 }, RegionEdge::end), (PlayRegion { 1234, 5678 }));

    // An end at the sample's end moves to a crossing in reach, or stays.
    audio.setSample (0, (int) frames - 100, 0.0f);
    EXPECT_EQ (snapped ({ 0, frames }, RegionEdge::end), (PlayRegion { 0, frames - 100 }));
    audio.setSample (0, (int) frames - 100, 0.25f);
    EXPECT_EQ (snapped ({ 0, frames }, RegionEdge::end), (PlayRegion { 0, frames }));
}
} // namespace
