// Non-finite and absurdly large input samples: the engine makes them safe where they enter, so
// the sound around them survives and no output sample is ever non-finite.
#include "SignalTools.h"
#include "VarnelInspector.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace signal_tools;

namespace
{
constexpr int rate = 44100;
constexpr int frameSize = 1024; // N at this rate
constexpr int hop = 256;
constexpr double toneFrequency = 1000.0;
constexpr float bound = varnelLargestInputMagnitude;

std::vector<float> render (const std::vector<float>& input)
{
    ScopedVarnel varnel (rate, 1);
    return runThrough (varnel.get(), input, 1).output;
}

int nonFiniteSamples (const std::vector<float>& x)
{
    int count = 0;
    for (float v : x)
        count += std::isfinite (v) ? 0 : 1;
    return count;
}

struct BadSample
{
    const char* name;
    float value;
    float rendersLike; // the sample the engine takes it for
};

class EngineBadSample : public ::testing::TestWithParam<BadSample> {};

// Against the clean render, every hop of output further than one frame from the bad sample keeps
// the sine: SNR 35 dB at worst (a sample at the bound), far more for a sample taken as silence.
// Within the frame the error falls off over the bass band's longer frame.
TEST_P (EngineBadSample, TheSineSurvivesBeyondOneFrameOfTheBadSample)
{
    const auto clean = sine (toneFrequency, rate, 2 * rate);
    const int badFrame = 30000;
    auto dirty = clean, equivalent = clean;
    dirty[badFrame] = GetParam().value;
    equivalent[badFrame] = GetParam().rendersLike;

    const auto reference = render (clean);
    const auto output = render (dirty);
    ASSERT_EQ (output.size(), reference.size());
    EXPECT_EQ (nonFiniteSamples (output), 0);
    EXPECT_EQ (output, render (equivalent));

    int hopsMeasured = 0;
    for (int start = 0; start + hop <= (int) output.size(); start += hop)
    {
        if (start + hop > badFrame - frameSize && start < badFrame + frameSize)
            continue;
        EXPECT_GT (snrDb (slice (reference, (size_t) start, hop), slice (output, (size_t) start, hop)), 30.0)
            << "hop at frame " << start;
        ++hopsMeasured;
    }
    EXPECT_EQ (hopsMeasured, (int) output.size() / hop - 9);
}

INSTANTIATE_TEST_SUITE_P (Samples, EngineBadSample, ::testing::Values (
    BadSample { "NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f },
    BadSample { "PlusInfinity", std::numeric_limits<float>::infinity(), 0.0f },
    BadSample { "MinusInfinity", -std::numeric_limits<float>::infinity(), 0.0f },
    BadSample { "Huge", 1e30f, bound },
    BadSample { "LargestNegative", -std::numeric_limits<float>::max(), -bound },
    BadSample { "AtTheBound", bound, bound }),
    [] (const auto& info) { return std::string (info.param.name); });

// A 1e30 sample every 997 frames leaves no frame untouched, yet the sine keeps its level in every
// stretch of output beside the clicks the clamped samples make.
TEST (EngineBadSample, TheSineKeepsItsLevelBesideRepeatedHugeSamples)
{
    const auto clean = sine (toneFrequency, rate, 2 * rate);
    auto dirty = clean;
    for (size_t i = 500; i < dirty.size(); i += 997)
        dirty[i] = 1e30f;

    const auto reference = render (clean);
    const auto output = render (dirty);
    ASSERT_EQ (output.size(), reference.size());
    EXPECT_EQ (nonFiniteSamples (output), 0);
    // 1000 Hz lies between the clicks' partials (multiples of 44.2 Hz).
    for (size_t start = 2048; start + 16384 <= output.size(); start += 16384)
    {
        const double level = magnitudeAt (slice (output, start, 16384), toneFrequency, rate);
        const double expected = magnitudeAt (slice (reference, start, 16384), toneFrequency, rate);
        EXPECT_NEAR (20.0 * std::log10 (level / expected), 0.0, 0.5) << "from frame " << start;
    }
}

// Input at the bound in every sample of 8 channels, at the largest frame size and the extremes of
// every parameter, frozen too: the worst the spectral stages can meet stays finite.
TEST (EngineBadSample, FullScaleNoiseAtTheBoundStaysFiniteAtEveryExtreme)
{
    const int highRate = 196000, channels = 8;
    std::mt19937 random (5);
    std::vector<float> noise ((size_t) highRate / 10 * channels);
    for (float& v : noise)
        v = (random() & 1) != 0 ? bound : -bound;

    struct Setting { float pitch, formant, speed; };
    for (const Setting s : { Setting { -24, 24, varnelLowestSpeedPercent }, Setting { 24, -24, varnelHighestSpeedPercent },
                             Setting { 0, 24, 100 } })
    {
        ScopedVarnel varnel (highRate, channels, 0);
        varnel->setPitchSemitones (s.pitch);
        varnel->setFormantSemitones (s.formant);
        varnel->setSpeedPercent (s.speed);
        auto output = runThrough (varnel.get(), noise, channels, false).output;
        varnel->setFreeze (true);
        for (int i = 0; i < 8; ++i)
            varnel->process();
        std::vector<float> sustained ((size_t) varnel->framesAvailable() * channels);
        varnel->readOutput (sustained.data(), varnel->framesAvailable());

        EXPECT_GT (output.size(), 0u) << s.pitch;
        EXPECT_GT (sustained.size(), 0u) << s.pitch;
        EXPECT_EQ (nonFiniteSamples (output) + nonFiniteSamples (sustained), 0) << s.pitch;
    }
}
} // namespace
