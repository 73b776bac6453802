// The tempo, beats and bars measured on grooves of real drum hits whose beats are known, and what
// the analysis says of material without a pulse.
#include "DrumGrooves.h"
#include "GeneratedMusic.h"
#include "RhythmEstimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

using namespace varnel::analysis;

namespace drum_grooves
{
void PrintTo (const Recipe& recipe, std::ostream* os)
{
    *os << recipe.name();
}
} // namespace drum_grooves

namespace
{
constexpr double tolerance = 0.070; // seconds within which a beat counts as found

// True times matched one to one by estimated ones within the tolerance.
std::size_t matched (const std::vector<double>& estimated, const std::vector<double>& truth)
{
    std::size_t count = 0, next = 0;
    for (const double time : truth)
    {
        while (next < estimated.size() && estimated[next] < time - tolerance)
            ++next;
        if (next < estimated.size() && std::abs (estimated[next] - time) <= tolerance)
        {
            ++count;
            ++next;
        }
    }
    return count;
}

double fMeasure (const std::vector<double>& estimated, const std::vector<double>& truth)
{
    const auto hits = static_cast<double> (matched (estimated, truth));
    return hits == 0.0 ? 0.0 : 2.0 * hits / static_cast<double> (estimated.size() + truth.size());
}

RhythmEstimate estimate (const std::vector<float>& signal, int beatsPerBar = 4)
{
    return estimateRhythm (signal.data(), signal.size(), drum_grooves::sampleRate, beatsPerBar);
}

class RhythmOfGrooves : public testing::TestWithParam<drum_grooves::Recipe>
{
};

// Tempo within 2 %, nine beats in ten found and few invented; with the band, the bars' first
// beats in four bars out of five. Drums alone repeat every half bar but for a crash every fourth
// bar, so only their tempo and beats are held to the goals.
TEST_P (RhythmOfGrooves, FindsTheTempoBeatsAndBars)
{
    const drum_grooves::Recipe recipe = GetParam();
    const auto groove = drum_grooves::make (recipe);
    ASSERT_TRUE (groove.has_value()) << "install hydrogen-drumkits and sox";
    const RhythmEstimate rhythm = estimate (groove->signal);
    ASSERT_TRUE (rhythm.tempoBpm.has_value());
    EXPECT_NEAR (*rhythm.tempoBpm, groove->medianBpm, 0.02 * groove->medianBpm);
    EXPECT_GE (fMeasure (rhythm.beats, groove->beats), 0.9);
    if (recipe.accompanied)
    {
        EXPECT_GE (static_cast<double> (matched (rhythm.downbeats, groove->downbeats)), 0.8 * static_cast<double> (groove->downbeats.size()));
    }
}

INSTANTIATE_TEST_SUITE_P (Grooves, RhythmOfGrooves,
                          testing::Values (drum_grooves::Recipe { 62.0, false, false, 0.0, 16.0, 11 },
                                           drum_grooves::Recipe { 96.0, true, false, 0.0, 12.0, 12 },
                                           drum_grooves::Recipe { 124.0, false, true, 0.0, 12.0, 13 },
                                           drum_grooves::Recipe { 176.0, false, true, 0.0, 20.0, 14 },
                                           drum_grooves::Recipe { 110.0, false, true, 0.05, 24.0, 15 }),
                          [] (const testing::TestParamInfo<drum_grooves::Recipe>& info) { return "Groove" + std::to_string (info.index); });

// The bars follow the length asked for: every beat a bar at 1, every third beat at 3.
TEST (RhythmBars, FollowTheBeatsPerBar)
{
    const auto groove = drum_grooves::make ({ 120.0, false, true, 0.0, 8.0, 21 });
    ASSERT_TRUE (groove.has_value()) << "install hydrogen-drumkits and sox";
    for (const int beatsPerBar : { 1, 3, 7 })
    {
        const RhythmEstimate rhythm = estimate (groove->signal, beatsPerBar);
        ASSERT_GE (rhythm.beats.size(), 8u);
        ASSERT_FALSE (rhythm.downbeats.empty());
        std::size_t first = 0;
        while (rhythm.beats[first] != rhythm.downbeats.front())
            ++first;
        EXPECT_LT (first, static_cast<std::size_t> (beatsPerBar)) << beatsPerBar;
        for (std::size_t bar = 0; bar < rhythm.downbeats.size(); ++bar)
            EXPECT_EQ (rhythm.downbeats[bar], rhythm.beats[first + bar * static_cast<std::size_t> (beatsPerBar)]) << beatsPerBar;
    }
}

// Without a pulse to hear, no tempo and no beats rather than invented ones: silence, noise, a
// chord held for seconds, and a groove shorter than a bar.
TEST (RhythmWithoutPulse, TellsNoTempo)
{
    std::vector<float> chord;
    generated::addNotes (chord, { { 0.0, 8.0, 57.0 }, { 0.0, 8.0, 60.0 }, { 0.0, 8.0, 64.0 } }, generated::Voice {}, 0.0);
    auto shortGroove = drum_grooves::make ({ 100.0, false, false, 0.0, 2.0, 22 });
    ASSERT_TRUE (shortGroove.has_value()) << "install hydrogen-drumkits and sox";
    struct Case
    {
        const char* name;
        std::vector<float> signal;
    };
    for (const Case& c : { Case { "silence", generated::silence (10.0) }, Case { "white noise", generated::whiteNoise (10.0, 3) },
                           Case { "pink noise", generated::pinkNoise (10.0, 4) }, Case { "held chord", chord },
                           Case { "shorter than a bar", shortGroove->signal }, Case { "nothing", {} } })
    {
        const RhythmEstimate rhythm = estimate (c.signal);
        EXPECT_FALSE (rhythm.tempoBpm.has_value()) << c.name << ": " << *rhythm.tempoBpm << " BPM, clarity " << rhythm.clarity;
        EXPECT_TRUE (rhythm.beats.empty()) << c.name;
        EXPECT_TRUE (rhythm.downbeats.empty()) << c.name;
    }
}
} // namespace
