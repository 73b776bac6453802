// The recording's analysis as the loader makes it: its channels mixed down before measuring, and
// the key line the window shows beside the pitch shift; the rhythm when asked for.

#include "BarBeat.h"
#include "RecordingAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using varnel::analysis::Key;
using varnel::analysis::Mode;

// A D minor chord (D, F, A, each with a few partials) detuned by `cents`, on the left channel
// only: the right is silent, so only a mix-down that takes every channel sees it whole.
juce::AudioBuffer<float> dMinorOnTheLeft (double cents, double rate)
{
    juce::AudioBuffer<float> audio (2, (int) (6 * rate));
    audio.clear();
    for (const int midi : { 62, 65, 69, 74 })
    {
        const double f = 440.0 * std::exp2 ((midi - 69 + cents / 100.0) / 12.0);
        for (int partial = 1; partial <= 4; ++partial)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.getWritePointer (0)[i] += (float) (0.1 / partial * std::sin (juce::MathConstants<double>::twoPi * f * partial * i / rate));
    }
    return audio;
}
} // namespace

TEST (RecordingAnalysis, MeasuresTheMixedDownChannels)
{
    const auto analysis = RecordingAnalysis::of (dMinorOnTheLeft (-23.0, 44100.0), 44100.0);
    ASSERT_TRUE (analysis.tuningCents.has_value());
    EXPECT_NEAR (*analysis.tuningCents, -23.0, 3.0);
    ASSERT_TRUE (analysis.key.has_value());
    EXPECT_EQ (*analysis.key, (Key { 2, Mode::minor }));

    juce::AudioBuffer<float> silence (2, 44100);
    silence.clear();
    const auto none = RecordingAnalysis::of (silence, 44100.0);
    EXPECT_FALSE (none.tuningCents.has_value());
    EXPECT_FALSE (none.key.has_value());
    EXPECT_EQ (none.keyLine (2.0), "");
}

TEST (RecordingAnalysis, TheKeyLineFollowsThePitchShift)
{
    const RecordingAnalysis dMinor { 0.0, Key { 2, Mode::minor }, std::nullopt };
    const auto arrow = juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 "));
    for (const auto& [pitch, line] : { std::pair { 0.0, juce::String ("D minor") },
                                       { 2.0, "D minor" + arrow + "E minor at +2" },
                                       { -3.0, "D minor" + arrow + "B minor at -3" },
                                       { 12.0, "D minor" + arrow + "D minor at +12" },
                                       { 2.5, "D minor" + arrow + "about F minor at +2.5" } })
        EXPECT_EQ (dMinor.keyLine (pitch), line) << pitch;
}

// The rhythm only when asked for (the loader asks; a render's fine tune does not need it), from
// the channels mixed down: a kick and a snare taking turns at 120 BPM on the right channel alone.
TEST (RecordingAnalysis, MeasuresTheRhythmWhenAskedFor)
{
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> groove (2, (int) (12 * rate));
    groove.clear();
    juce::Random random (5);
    for (int beat = 0; beat < 24; ++beat)
        for (int i = 0; i < (int) (0.15 * rate); ++i)
        {
            const double t = i / rate;
            const float hit = beat % 2 == 0 ? (float) (std::sin (juce::MathConstants<double>::twoPi * 60.0 * t) * std::exp (-t / 0.05))
                                            : (random.nextFloat() - 0.5f) * (float) std::exp (-t / 0.02);
            groove.setSample (1, (int) (beat * 0.5 * rate) + i, 0.8f * hit);
        }

    EXPECT_FALSE (RecordingAnalysis::of (groove, rate).rhythm);
    const auto measured = RecordingAnalysis::of (groove, rate, 4);
    ASSERT_TRUE (measured.rhythm && measured.rhythm->tempoBpm);
    EXPECT_NEAR (*measured.rhythm->tempoBpm, 120.0, 1.0);
    EXPECT_GE (measured.rhythm->beats.size(), 20u);
}

// The bar and beat the window shows beside the time: bars of 4 after a pickup of two beats, a
// beat every half second from 0.5 s, the first bar from 1.5 s.
TEST (BarBeat, CountsBarsAndBeatsFromTheBarsFirstBeatsAndAPickupBackFromTheFirst)
{
    varnel::analysis::RhythmEstimate rhythm;
    for (int i = 0; i < 12; ++i)
        rhythm.beats.push_back (0.5 + 0.5 * i);
    rhythm.downbeats = { 1.5, 3.5, 5.5 };

    struct Case
    {
        double seconds;
        const char* shown; // empty: none
    };
    for (const Case c : { Case { 0.2, "" }, Case { 0.5, "0.3" }, Case { 1.2, "0.4" }, Case { 1.5, "1.1" }, Case { 1.99, "1.1" },
                          Case { 3.4, "1.4" }, Case { 3.5, "2.1" }, Case { 5.6, "3.1" }, Case { 6.2, "3.2" }, Case { 60.0, "3.2" } })
    {
        const auto position = bar_beat::at (rhythm, 4, c.seconds);
        EXPECT_EQ (position ? bar_beat::text (*position) : juce::String(), c.shown) << c.seconds << " s";
    }
    rhythm.downbeats.clear();
    EXPECT_FALSE (bar_beat::at (rhythm, 4, 2.0)) << "beats without bars";
}

TEST (BarBeat, TheTempoShowsAsPlayed)
{
    EXPECT_EQ (bar_beat::tempoAsPlayed (120.0, 100.0), "120 BPM");
    EXPECT_EQ (bar_beat::tempoAsPlayed (120.0, 80.0), "120 BPM, 96 at 80 %");
    EXPECT_EQ (bar_beat::tempoAsPlayed (119.6, -50.0), "120 BPM, 60 at 50 %");
    EXPECT_EQ (bar_beat::tempoAsPlayed (100.0, 62.5), "100 BPM, 63 at 62.5 %");
}
