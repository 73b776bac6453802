// Holds the sound measures to answers known without them: ideal and smeared click trains,
// tones with noise at a known level, vowels with formants moved by a known amount.
#include "SoundMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>

using namespace sound_measures;

namespace
{
constexpr double rate = 44100;
constexpr double twoPi = 6.283185307179586;

double energy (const std::vector<float>& x, size_t start, size_t length)
{
    double sum = 0;
    for (size_t i = start; i < std::min (x.size(), start + length); ++i)
        sum += (double) x[i] * x[i];
    return sum;
}

// ---- Transients ----------------------------------------------------------------------------

// An ideal render at another speed: the same clicks, spacing divided by the speed, all late by
// `latency` frames.
std::vector<float> idealRender (const ClickTrain& train, double speed, long latency)
{
    const size_t clickLength = (size_t) (0.020 * rate);
    std::vector<float> out ((size_t) (train.signal.size() / speed) + (size_t) latency, 0.0f);
    for (double start : train.clickFrames)
    {
        const size_t to = (size_t) ((long) (start / speed) + latency);
        for (size_t i = 0; i < clickLength && to + i < out.size() && (size_t) start + i < train.signal.size(); ++i)
            out[to + i] = train.signal[(size_t) start + i];
    }
    return out;
}

TEST (ClickMeasures, IdealRenderAtAnySpeedKeepsTheClicksOwnFiguresAndFindsTheLatency)
{
    const ClickTrain train = clickTrain (rate, (size_t) (3 * rate), 0.25, 0.1);
    const ClickMeasures own = measureClicks (train.signal, train.signal, 1.0, rate);
    ASSERT_EQ (own.clicks, 12);
    EXPECT_EQ (own.offsetFrames, 0);
    EXPECT_LT (own.preEchoDb, -60.0); // silence before every click
    // The click decays with tau = 1 ms (power: 0.5 ms, 10..90 % in 1.1 ms); the sharp first
    // sample holds a quarter of it and shortens that.
    EXPECT_GT (own.spreadMs, 0.3);
    EXPECT_LT (own.spreadMs, 1.3);

    for (double speed : { 0.5, 2.0 })
    {
        const long latency = 777;
        const ClickMeasures m = measureClicks (train.clickFrames, idealRender (train, speed, latency), speed, rate);
        const std::string label = "speed " + std::to_string (speed);
        EXPECT_GE (m.clicks, 11) << label;
        EXPECT_NEAR ((double) m.offsetFrames, (double) latency, 25.0) << label; // clicks given by onset, found by peak
        EXPECT_LT (m.preEchoDb, -60.0) << label;
        EXPECT_NEAR (m.spreadMs, own.spreadMs, 0.05) << label;
        EXPECT_EQ (m.lostFraction, 0.0) << label;
    }
}

// A click decaying with amplitude time constant tau holds 80 % of its energy over
// (tau / 2) ln 9; its sharp first sample matters little once tau is long.
TEST (ClickMeasures, SpreadOfALongerDecayFollowsItsTimeConstant)
{
    for (double decayMs : { 4.0, 10.0 })
    {
        const ClickTrain train = clickTrain (rate, (size_t) (4 * rate), 0.3, 0.1, decayMs);
        const ClickMeasures m = measureClicks (train.signal, train.signal, 1.0, rate);
        EXPECT_NEAR (m.spreadMs, decayMs / 2 * std::log (9.0), 0.1 * decayMs) << decayMs << " ms";
    }
}

// Noise decaying away from 30 ms before each click, with a set share of the click's energy:
// nearly all of it comes before the onset, so the pre-echo is that share of the window's. (A
// smear loud enough to reach half the click's envelope would become the onset itself.)
TEST (ClickMeasures, PreEchoIsTheShareOfEnergySmearedBeforeTheOnset)
{
    const ClickTrain train = clickTrain (rate, (size_t) (3 * rate), 0.25, 0.1);
    const size_t lead = (size_t) (0.030 * rate), clickLength = (size_t) (0.020 * rate);
    for (double smearDb : { -20.0, -10.0, -6.0 })
    {
        auto smeared = train.signal;
        for (size_t k = 0; k < train.clickFrames.size(); ++k)
        {
            const size_t click = (size_t) train.clickFrames[k];
            auto smear = gaussianNoise (lead, 1.0, 500 + (std::uint32_t) k);
            for (size_t i = 0; i < lead; ++i)
                smear[i] *= (float) std::exp (-(double) i / (0.004 * rate));
            const double gain = std::sqrt (energy (train.signal, click, clickLength) * std::pow (10.0, smearDb / 10)
                                           / energy (smear, 0, lead));
            for (size_t i = 0; i < lead; ++i)
                smeared[click - lead + i] += (float) (gain * smear[i]);
        }
        const double share = std::pow (10.0, smearDb / 10);
        const ClickMeasures m = measureClicks (train.clickFrames, smeared, 1.0, rate);
        EXPECT_NEAR (m.preEchoDb, 10 * std::log10 (share / (1 + share)), 0.2) << smearDb << " dB smear";
    }
}

TEST (ClickMeasures, DroppedClicksAreCountedAndLeftOutOfTheMedians)
{
    const ClickTrain train = clickTrain (rate, (size_t) (3 * rate), 0.25, 0.1);
    auto output = train.signal;
    for (int k : { 3, 7 })
        std::fill_n (output.begin() + (long) train.clickFrames[(size_t) k], (long) (0.020 * rate), 0.0f);
    const ClickMeasures full = measureClicks (train.clickFrames, train.signal, 1.0, rate);
    const ClickMeasures m = measureClicks (train.clickFrames, output, 1.0, rate);
    EXPECT_EQ (m.clicks, 12);
    EXPECT_NEAR (m.lostFraction, 2.0 / 12, 1e-9);
    EXPECT_NEAR (m.spreadMs, full.spreadMs, 0.1);
    EXPECT_LT (m.preEchoDb, -60.0);
}

TEST (ClickMeasures, TooFewClicksGiveNoFigures)
{
    const ClickTrain train = clickTrain (rate, (size_t) (0.5 * rate), 0.2, 0.1); // two clicks
    ASSERT_EQ (findClicks (train.signal, rate).size(), 2u);
    EXPECT_TRUE (std::isnan (measureClicks (train.signal, train.signal, 1.0, rate).preEchoDb));
}

// Stereo: channels' powers are summed; a click in one channel only is still found.
TEST (ClickMeasures, InterleavedChannelsAreSummed)
{
    const ClickTrain train = clickTrain (rate, (size_t) (2 * rate), 0.25, 0.1);
    std::vector<float> stereo (train.signal.size() * 2, 0.0f);
    for (size_t i = 0; i < train.signal.size(); ++i)
        stereo[2 * i + 1] = train.signal[i];
    EXPECT_EQ (findClicks (stereo, rate, 2), findClicks (train.signal, rate));
    const ClickMeasures m = measureClicks (stereo, stereo, 1.0, rate, 2);
    EXPECT_EQ (m.clicks, 8);
    EXPECT_LT (m.preEchoDb, -60.0);
}

// ---- Steady tones --------------------------------------------------------------------------

std::vector<float> tone (double fundamental, int partials, double secondHarmonicDb, size_t frames)
{
    std::vector<float> out (frames);
    for (size_t i = 0; i < frames; ++i)
    {
        double v = 0;
        for (int k = 1; k <= partials; ++k)
            v += std::sin (twoPi * k * fundamental * (double) i / rate + 0.3 * k) / k;
        v += std::pow (10.0, secondHarmonicDb / 20) * std::sin (twoPi * 2 * fundamental * (double) i / rate);
        out[i] = (float) (0.3 * v);
    }
    return out;
}

// White noise at a known level below the tone: the share of it that falls within +-6 bins of
// the harmonics counts as tone, the rest as noise.
TEST (Purity, FollowsNoiseAddedAtAKnownLevel)
{
    const double f0 = 200; // harmonics close enough for their +-6 bins to hold a third of the band
    const int partials = 5;
    const auto clean = tone (f0, partials, -300, (size_t) (1.5 * rate));
    EXPECT_GT (purityDb (clean, rate, 0.25), 85.0); // the window's sidelobes: about 90 dB

    const double harmonicsBelowNyquist = std::floor (rate / 2 / f0);
    const double maskedShare = harmonicsBelowNyquist * 49 * rate / 32768 / (rate / 2 - 20);
    for (double snr : { 40.0, 20.0, 0.0 })
    {
        auto noisy = clean;
        const double signalPower = energy (clean, 0, clean.size()) / (double) clean.size();
        const auto noise = gaussianNoise (clean.size(), std::sqrt (signalPower * std::pow (10.0, -snr / 10)), 7);
        for (size_t i = 0; i < noisy.size(); ++i)
            noisy[i] += noise[i];
        const double r = std::pow (10.0, -snr / 10);
        const double expected = 10 * std::log10 ((1 + maskedShare * r) / ((1 - maskedShare) * r));
        EXPECT_NEAR (purityDb (noisy, rate, 0.25), expected, 0.25) << snr << " dB SNR";
    }
}

TEST (Purity, FundamentalOnlyCountsASecondHarmonicAsDistortion)
{
    const auto distorted = tone (440, 1, -40, (size_t) (1.5 * rate));
    // The second harmonic at -40 dB re a fundamental of level 1.
    EXPECT_NEAR (purityDb (distorted, rate, 0.25, true), 40.0, 0.3);
    EXPECT_GT (purityDb (distorted, rate, 0.25, false), 85.0);
}

// In a vowel a partial near the first formant outweighs the fundamental: harmonics of that
// partial leave the others out, unless the fundamental is named.
TEST (Purity, NamedFundamentalFindsAVowelsHarmonics)
{
    const auto v = vowel (Vowel {}, rate, (size_t) (1.5 * rate));
    EXPECT_LT (purityDb (v, rate, 0.25), 20.0);
    EXPECT_GT (purityDb (v, rate, 0.25, false, 150.0), 80.0);
}

TEST (Purity, TooShortGivesNoFigure)
{
    EXPECT_TRUE (std::isnan (purityDb (tone (440, 3, -300, 16384), rate, 0.1)));
}

// ---- Spectral envelope ---------------------------------------------------------------------

const size_t vowelFrames = (size_t) (2 * rate);

Vowel withSecondFormant (double frequency)
{
    Vowel v;
    v.formants[1].frequencyHz = frequency;
    return v;
}

TEST (EnvelopeDistance, ZeroForTheSameSoundAndGrowingAsAFormantMoves)
{
    const auto input = vowel (Vowel {}, rate, vowelFrames);
    EXPECT_LT (envelopeDistanceDb (input, input, rate), 1e-6);
    // Level is not the envelope, and another fundamental samples the same envelope at other
    // frequencies: a little distance (0.85 dB here), less than any formant move below.
    Vowel otherPitch;
    otherPitch.fundamentalHz = 190;
    otherPitch.peak = 0.1;
    double previous = envelopeDistanceDb (input, vowel (otherPitch, rate, vowelFrames), rate);
    EXPECT_LT (previous, 1.5);

    for (double f2 : { 1300.0, 1500.0, 1800.0 })
    {
        const double d = envelopeDistanceDb (input, vowel (withSecondFormant (f2), rate, vowelFrames), rate);
        EXPECT_GT (d, previous + 1.0) << "F2 at " << f2 << " Hz";
        previous = d;
    }
}

// Two vowels taking turns every 0.25 s: only the right alignment pairs like with like.
TEST (EnvelopeDistance, FindsTheOutputsLatency)
{
    std::vector<float> input;
    for (int turn = 0; turn < 8; ++turn)
    {
        const auto part = vowel (withSecondFormant (turn % 2 ? 2000 : 1000), rate, (size_t) (0.25 * rate));
        input.insert (input.end(), part.begin(), part.end());
    }
    const long latency = 4410;
    std::vector<float> late ((size_t) latency, 0.0f);
    late.insert (late.end(), input.begin(), input.end());

    EXPECT_NEAR ((double) envelopeLagFrames (input, late, rate), (double) latency, 0.005 * rate);
    EXPECT_LT (envelopeDistanceDb (input, late, rate), 1.0);
    EXPECT_LT (envelopeDistanceDb (input, late, rate, latency), 0.01);
    EXPECT_GT (envelopeDistanceDb (input, late, rate, 0), 3.0);
}

// Frames more than 25 dB below the loudest input frame are left out: a render's faint noise in
// the input's silence must not count as a different envelope.
TEST (EnvelopeDistance, QuietFramesDoNotCount)
{
    auto input = gaussianNoise (2 * (size_t) rate, 3e-5, 10); // -90 dBFS
    auto output = input;
    const auto voice = vowel (Vowel {}, rate, (size_t) rate);
    const auto hiss = gaussianNoise (output.size(), 1e-4, 11); // -80 dBFS
    for (size_t i = 0; i < output.size(); ++i)
    {
        const float v = i < voice.size() ? voice[i] : 0.0f;
        input[i] += v;
        output[i] = v + hiss[i];
    }
    EXPECT_LT (envelopeDistanceDb (input, output, rate, 0), 0.5);
}

struct ShiftCase
{
    const char* name;
    double inputF0, outputF0, formantSemitones, vibratoCents;
};

void PrintTo (const ShiftCase& c, std::ostream* os)
{
    *os << c.name;
}

class EnvelopeShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P (EnvelopeShift, FindsTheFormantsFrequencyScale)
{
    const ShiftCase c = GetParam();
    Vowel in, out;
    in.fundamentalHz = c.inputF0;
    out.fundamentalHz = c.outputF0;
    in.vibratoCents = out.vibratoCents = c.vibratoCents;
    out.formantScale = std::pow (2.0, c.formantSemitones / 12);
    const double shift = envelopeShiftSemitones (vowel (in, rate, vowelFrames), vowel (out, rate, vowelFrames), rate, 0);
    EXPECT_NEAR (shift, c.formantSemitones, 0.5);
}

INSTANTIATE_TEST_SUITE_P (
    Vowels, EnvelopeShift,
    ::testing::Values (ShiftCase { "FormantsUp", 150, 150, 5, 0 }, ShiftCase { "FormantsDown", 150, 150, -5, 0 },
                       ShiftCase { "PitchUpFormantsKept", 150, 150 * 1.3348398541700344, 0, 20 },
                       ShiftCase { "PitchDownFormantsUp", 200, 150, 3, 20 }),
    [] (const auto& info) { return std::string (info.param.name); });

// ---- Level ---------------------------------------------------------------------------------

TEST (Level, RmsInDecibelsOverSpans)
{
    const auto v = vowel (Vowel {}, rate, 44100);
    auto half = v;
    for (float& s : half)
        s *= 0.5f;
    EXPECT_NEAR (levelChangeDb (v, half), -6.0206, 1e-3);

    std::vector<float> sine (44100);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (twoPi * 441 * (double) i / rate); // 100 whole cycles
    EXPECT_NEAR (levelDb (sine), -3.0103, 1e-3);

    // Spans pick the parts compared: silence, then the sine.
    std::vector<float> gated (22050, 0.0f);
    gated.insert (gated.end(), sine.begin(), sine.end());
    EXPECT_NEAR (levelChangeDb (sine, gated, {}, { 22050, 44100 }), 0.0, 1e-6);
    EXPECT_EQ (levelDb (gated, { 0, 22050 }), -300.0);
    EXPECT_EQ (levelDb (gated, { 100000, 10 }), -300.0); // beyond the end
}

// ---- Texture -------------------------------------------------------------------------------

// Noise under a chord: the texture measures' own answers.
std::vector<float> noisyChord (double flutterHz)
{
    auto x = gaussianNoise ((size_t) (3 * rate), 0.05, 7);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        const double flutter = flutterHz > 0 ? 0.5 + 0.5 * std::sin (twoPi * flutterHz * t) : 1.0;
        x[i] = (float) ((x[i] + 0.1 * (std::sin (twoPi * 220 * t) + std::sin (twoPi * 330 * t))) * flutter);
    }
    return x;
}

TEST (Texture, TheSameSoundScoresNothingAndAddedFlutterRaisesTheFlux)
{
    const auto x = noisyChord (0);
    const auto same = measureTexture (x, x, 1.0, rate);
    EXPECT_NEAR (same.bandLsdDb, 0.0, 1e-9);
    EXPECT_NEAR (same.fluxRatio, 1.0, 1e-9);
    EXPECT_NEAR (same.flatnessChangeDb, 0.0, 1e-9);

    const auto fluttering = measureTexture (x, noisyChord (12), 1.0, rate);
    EXPECT_GT (fluttering.fluxRatio, 1.5);
}

TEST (Texture, TonesInPlaceOfNoiseLowerTheFlatness)
{
    const auto noise = gaussianNoise ((size_t) (3 * rate), 0.1, 3);
    std::vector<float> tones (noise.size(), 0.0f);
    for (size_t i = 0; i < tones.size(); ++i)
        for (int h = 1; h <= 30; ++h)
            tones[i] += (float) (0.02 * std::sin (twoPi * 250 * h * (double) i / rate + h));
    const auto measured = measureTexture (noise, tones, 1.0, rate);
    EXPECT_LT (measured.flatnessChangeDb, -20.0);
    EXPECT_GT (measured.bandLsdDb, 3.0);
}

// ---- Onset timing --------------------------------------------------------------------------

TEST (OnsetTiming, FindsADelayAndTheSpreadOfTheHits)
{
    const auto train = clickTrain (rate, (size_t) (4 * rate), 0.25);
    // Every hit 5 ms late; then alternately 3 ms early and late, about no delay.
    const long late = (long) (0.005 * rate), swing = (long) (0.003 * rate);
    std::vector<float> delayed (train.signal.size(), 0.0f), swinging (train.signal.size(), 0.0f);
    for (size_t i = 0; i < train.signal.size(); ++i)
        if (i + (size_t) late < delayed.size())
            delayed[i + (size_t) late] = train.signal[i];
    for (size_t n = 0; n < train.clickFrames.size(); ++n)
    {
        const long shift = n % 2 ? swing : -swing;
        const auto start = (long) train.clickFrames[n];
        for (long i = 0; i < (long) (0.02 * rate); ++i)
            swinging[(size_t) (start + shift + i)] = train.signal[(size_t) (start + i)];
    }
    const auto steady = measureOnsetTiming (train.clickFrames, train.signal, delayed, 1.0, rate);
    EXPECT_EQ (steady.hits, (int) train.clickFrames.size());
    EXPECT_NEAR (steady.delayMs, 5.0, 0.05);
    EXPECT_NEAR (steady.jitterMs, 0.0, 0.05);
    ASSERT_EQ (steady.outputOnsets.size(), train.clickFrames.size());
    for (size_t n = 0; n < train.clickFrames.size(); ++n)
        EXPECT_NEAR (steady.outputOnsets[n] - steady.inputOnsets[n], (double) late, 1.0);
    const auto uneven = measureOnsetTiming (train.clickFrames, train.signal, swinging, 1.0, rate);
    EXPECT_NEAR (uneven.jitterMs, 3.0, 0.1);
}

// A hit whose amplitude rises linearly over 5 ms and then decays: its 1 ms envelope rises from
// 10 % to 90 % in about 80 % of the ramp, and the same hit drawn out to twice its length in twice that.
TEST (OnsetTiming, MeasuresTheRiseOfEachHit)
{
    const auto hits = [] (double stretch) {
        std::vector<float> x ((size_t) (2 * rate * stretch), 0.0f);
        std::vector<double> frames;
        for (double at = 0.25 * rate; at + 0.2 * rate < 2 * rate; at += 0.3 * rate)
        {
            frames.push_back (at);
            const double ramp = 0.005 * rate * stretch;
            for (long i = 0; i < (long) (0.1 * rate * stretch); ++i)
            {
                const double shape = i < ramp ? i / ramp : std::exp (-(i - ramp) / (0.02 * rate * stretch));
                x[(size_t) (at * stretch) + (size_t) i] = (float) (shape * std::sin (0.3 * i));
            }
        }
        return std::make_pair (x, frames);
    };
    const auto [input, frames] = hits (1.0);
    const auto same = measureOnsetTiming (frames, input, input, 1.0, rate);
    EXPECT_NEAR (same.inputAttackMs, 4.0, 0.5);
    EXPECT_NEAR (same.attackMs, same.inputAttackMs, 1e-9);
    const auto drawnOut = measureOnsetTiming (frames, input, hits (2.0).first, 0.5, rate);
    EXPECT_NEAR (drawnOut.attackMs, 2.0 * drawnOut.inputAttackMs, 0.3);
}
} // namespace
