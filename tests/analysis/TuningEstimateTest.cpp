// The tuning estimate measured on generated material whose tuning is known.
#include "GeneratedMusic.h"
#include "TuningEstimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace generated;
using varnel::analysis::estimateTuning;
using varnel::analysis::TuningEstimate;

namespace
{
TuningEstimate tuningOf (const std::vector<float>& samples)
{
    return estimateTuning (samples.data(), samples.size(), sampleRate);
}

// Distance on the circle of 100 cents: +49 and -49 are 2 cents apart.
double centsApart (double a, double b)
{
    const double d = std::fmod (std::abs (a - b), 100.0);
    return std::min (d, 100.0 - d);
}

// Single notes over three octaves with eight slightly inharmonic partials (a string's).
std::vector<float> harmonicTones (double cents)
{
    std::vector<float> out;
    const std::vector<double> melody { 45, 52, 57, 60, 64, 67, 71, 74 };
    std::vector<Note> notes;
    for (std::size_t i = 0; i < melody.size(); ++i)
        notes.push_back ({ static_cast<double> (i), 1.0, melody[i] });
    addNotes (out, notes, Voice { 8, 1.0, 1.0e-4, 0.0, 0.0, false, 0.2 }, cents);
    return out;
}

// Triads and sevenths with a bass, six partials: harmonics of one note crowd those of another.
std::vector<float> chords (double cents)
{
    std::vector<float> out;
    const std::vector<std::vector<double>> progression { { 36, 48, 52, 55, 60 }, { 45, 57, 60, 64, 67 },
                                                         { 41, 53, 57, 60, 65 }, { 43, 55, 59, 62, 65 } };
    std::vector<Note> notes;
    for (std::size_t c = 0; c < progression.size(); ++c)
        for (const double midi : progression[c])
            notes.push_back ({ 2.0 * static_cast<double> (c), 2.0, midi });
    addNotes (out, notes, Voice { 6, 1.0, 0.0, 0.0, 0.0, false, 0.1 }, cents);
    return out;
}

// A sung line: twenty partials shaped by a vowel, +-30 cents of vibrato.
std::vector<float> sungLine (double cents, double transpose, double vibratoHz)
{
    std::vector<float> out;
    const std::vector<double> melody { 57, 60, 62, 64, 62, 60, 59, 57 };
    std::vector<Note> notes;
    for (std::size_t i = 0; i < melody.size(); ++i)
        notes.push_back ({ static_cast<double> (i), 1.0, melody[i] + transpose });
    addNotes (out, notes, Voice { 20, 1.0, 0.0, vibratoHz, 30.0, true, 0.2 }, cents);
    return out;
}

std::vector<float> vibratoVoice (double cents)
{
    return sungLine (cents, 0.0, 5.5);
}

// An octave lower the vowel's first resonance lifts the 5th harmonic (-14 cents) above the
// fundamental, and a slow vibrato leaves a wider spread in the frames.
std::vector<float> lowVoiceSlowVibrato (double cents)
{
    return sungLine (cents, -12.0, 4.5);
}

struct Material
{
    const char* name;
    std::vector<float> (*make) (double cents);
};

const Material materials[] { { "HarmonicTones", harmonicTones },
                             { "Chords", chords },
                             { "VibratoVoice", vibratoVoice },
                             { "LowVoiceSlowVibrato", lowVoiceSlowVibrato } };

class TuningOfMaterial : public testing::TestWithParam<std::tuple<Material, double>>
{
};

TEST_P (TuningOfMaterial, FoundWithinThreeCents)
{
    const auto& [material, cents] = GetParam();
    const TuningEstimate estimate = tuningOf (material.make (cents));
    ASSERT_TRUE (estimate.cents.has_value()) << "strength " << estimate.strength;
    EXPECT_GE (*estimate.cents, -50.0);
    EXPECT_LT (*estimate.cents, 50.0);
    EXPECT_LE (centsApart (*estimate.cents, cents), 3.0) << "estimated " << *estimate.cents;
    EXPECT_GT (estimate.strength, 0.5);
}

// +49 checks the fold: an estimate on either side of the +-50 seam is right.
INSTANTIATE_TEST_SUITE_P (Shifts, TuningOfMaterial,
                          testing::Combine (testing::ValuesIn (materials), testing::Values (-45.0, -23.0, 0.0, 17.0, 40.0, 49.0)),
                          [] (const auto& info) {
                              const double cents = std::get<1> (info.param);
                              return std::string (std::get<0> (info.param).name) + (cents < 0 ? "_minus" : "_plus")
                                   + std::to_string (static_cast<int> (std::abs (cents)));
                          });

struct Unpitched
{
    const char* name;
    std::vector<float> samples;
};

TEST (TuningOfUnpitched, NoEstimate)
{
    const std::vector<float> tones = harmonicTones (0.0);
    const Unpitched cases[] {
        { "silence", silence (10.0) },
        { "white noise", whiteNoise (10.0, 1) },
        { "pink noise", pinkNoise (10.0, 2) },
        { "shorter than a frame", std::vector<float> (tones.begin(), tones.begin() + 10000) },
        { "two frames' worth", std::vector<float> (tones.begin(), tones.begin() + 30000) },
    };
    for (const Unpitched& c : cases)
    {
        const TuningEstimate estimate = tuningOf (c.samples);
        EXPECT_FALSE (estimate.cents.has_value()) << c.name << ": " << *estimate.cents << " cents, strength " << estimate.strength;
    }
}

TEST (TuningOfUnusableInput, NoEstimate)
{
    const std::vector<float> samples = chords (0.0);
    EXPECT_FALSE (estimateTuning (nullptr, samples.size(), sampleRate).cents.has_value());
    for (const double rate : { 0.0, -44100.0, std::nan (""), 4000.0, 1.0e9 })
        EXPECT_FALSE (estimateTuning (samples.data(), samples.size(), rate).cents.has_value()) << rate << " Hz";
}

// The same samples read at another rate sound higher or lower by the ratio of the rates: a rate
// taken for 44.1 kHz somewhere inside would show as the wrong offset.
TEST (TuningAtOtherRates, FollowsTheRate)
{
    const std::vector<float> samples = chords (0.0);
    for (const double rate : { 22050.0, 32000.0, 48000.0, 96000.0 })
    {
        const double expected = 1200.0 * std::log2 (rate / sampleRate);
        const TuningEstimate estimate = estimateTuning (samples.data(), samples.size(), rate);
        ASSERT_TRUE (estimate.cents.has_value()) << rate << " Hz";
        EXPECT_LE (centsApart (*estimate.cents, expected), 3.0) << rate << " Hz: estimated " << *estimate.cents;
    }
}

// A NaN or an infinity (a damaged file) spoils only the frames that hold it.
TEST (TuningOfDamagedRecording, RestStillRead)
{
    for (const float damage : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        std::vector<float> samples = chords (17.0);
        for (std::size_t i = 0; i < samples.size(); i += samples.size() / 4)
            samples[i] = damage;
        const TuningEstimate estimate = tuningOf (samples);
        ASSERT_TRUE (estimate.cents.has_value()) << damage;
        EXPECT_LE (centsApart (*estimate.cents, 17.0), 3.0) << damage << ": estimated " << *estimate.cents;
    }
}

// A long recording is read in a bounded number of frames spread over it: a passage in its last
// tenth, after minutes of silence, is still found.
TEST (TuningOfLongRecording, LatePassageFound)
{
    std::vector<float> samples = silence (180.0);
    std::vector<float> late;
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        const std::vector<float> passage = chords (-23.0);
        late.insert (late.end(), passage.begin(), passage.end());
    }
    samples.insert (samples.end(), late.begin(), late.end());

    const TuningEstimate estimate = tuningOf (samples);
    ASSERT_TRUE (estimate.cents.has_value());
    EXPECT_LE (centsApart (*estimate.cents, -23.0), 3.0) << "estimated " << *estimate.cents;
}

// Noise under the music lowers the confidence but not the answer.
TEST (TuningOfNoisyMusic, StillFound)
{
    std::vector<float> samples = chords (17.0);
    const std::vector<float> noise = pinkNoise (static_cast<double> (samples.size()) / sampleRate, 3);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] += 0.3f * noise[i];
    const TuningEstimate estimate = tuningOf (samples);
    ASSERT_TRUE (estimate.cents.has_value());
    EXPECT_LE (centsApart (*estimate.cents, 17.0), 3.0) << "estimated " << *estimate.cents;
}
} // namespace
