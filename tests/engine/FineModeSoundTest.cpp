// Measures the fine mode's sound on small fixtures: attacks, the purity of partials, formants,
// level, identity and the stereo image; and that it keeps the engine's rules (no allocation while
// processing, the same output run to run).
#include "RealTimeGuard.h"
#include "SignalTools.h"
#include "SoundMeasures.h"
#include "VarnelInspector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>

using namespace signal_tools;

namespace
{
constexpr double rate = 44100;

std::vector<float> renderFine (const std::vector<float>& input, int channels, float speedPercent, float pitch,
                               float formant = 0.0f)
{
    ScopedVarnel varnel ((int) rate, channels, 1, varnelFineMode);
    EXPECT_EQ (varnel.result, varnelOk);
    varnel->setSpeedPercent (speedPercent);
    varnel->setPitchSemitones (pitch);
    varnel->setFormantSemitones (formant);
    return runThrough (varnel.get(), input, channels).output;
}

struct AttackCase
{
    float speedPercent, pitch;
};

// An attack comes out as sharp as it went in: no energy before it, none smeared after.
TEST (FineMode, AttacksKeepTheirEdge)
{
    const auto clicks = sound_measures::clickTrain (rate, (size_t) (3.0 * rate), 0.25);
    for (const AttackCase c : { AttackCase { 50.0f, 0.0f }, AttackCase { 100.0f, 7.0f }, AttackCase { 150.0f, -5.0f } })
    {
        const auto output = renderFine (clicks.signal, 1, c.speedPercent, c.pitch);
        const auto measured = sound_measures::measureClicks (clicks.clickFrames, output, c.speedPercent / 100.0, rate);
        const std::string label = "speed " + std::to_string (c.speedPercent) + ", pitch " + std::to_string (c.pitch);
        EXPECT_LT (measured.preEchoDb, -30.0) << label;
        EXPECT_LT (measured.spreadMs, 3.0) << label;
        EXPECT_EQ (measured.lostFraction, 0.0) << label;
    }
}

// A harmonic tone an octave down keeps its partials clean: nothing between the harmonics.
TEST (FineMode, PartialsStayPureAnOctaveDown)
{
    const auto tone = harmonicTone (220, rate, (int) (2.5 * rate));
    const auto output = renderFine (tone, 1, 100.0f, -12.0f);
    EXPECT_GT (sound_measures::purityDb (output, rate, 0.4, false, 110.0), 50.0);
    EXPECT_NEAR (cents (peakFrequency (slice (output, 22050, 32768), rate, 100, 120), 110.0), 0.0, 1.0);
}

struct FormantCase
{
    float pitch, formant;
    double envelopeMoves; // semitones
};

// Formants move by the formant control alone, and stay where they were when kept, whichever way
// the pitch goes. The envelope measure reads about 5 % short of a true scaling.
TEST (FineMode, FormantsMoveByTheControlAndStayWhenKept)
{
    const auto input = sound_measures::vowelSequence (rate);
    for (const FormantCase c : { FormantCase { 0, 5, 5 }, FormantCase { 0, -5, -5 }, FormantCase { 4, -4, 0 },
                                 FormantCase { -5, 5, 0 }, FormantCase { 7, 0, 7 } })
    {
        const auto output = renderFine (input, 1, 100.0f, c.pitch, c.formant);
        const std::string label = "pitch " + std::to_string (c.pitch) + ", formant " + std::to_string (c.formant);
        EXPECT_NEAR (sound_measures::envelopeShiftSemitones (input, output, rate, 0L), 0.95 * c.envelopeMoves, 0.5) << label;
        if (c.envelopeMoves == 0.0)
        {
            EXPECT_LT (sound_measures::envelopeDistanceDb (input, output, rate, 0L), 3.0) << label;
        }
    }
}

// Level, length and identity: a stretch keeps the level of tonal material and of noise (whose
// frames no longer agree in phase where they overlap), every mode keeps the length within a few
// milliseconds, and no change at all gives the input back.
TEST (FineMode, LevelLengthAndIdentity)
{
    const auto vowels = sound_measures::vowelSequence (rate);
    const auto noise = sound_measures::gaussianNoise (vowels.size(), 0.1, 7);
    for (const auto& [material, input] : { std::pair { "vowels", &vowels }, std::pair { "noise", &noise } })
        for (const AttackCase c : { AttackCase { 50.0f, 0.0f }, AttackCase { 50.0f, 3.0f }, AttackCase { 200.0f, -7.0f },
                                    AttackCase { 100.0f, 0.0f } })
        {
            const auto output = renderFine (*input, 1, c.speedPercent, c.pitch);
            const std::string label = std::string (material) + ", speed " + std::to_string (c.speedPercent) + ", pitch "
                                      + std::to_string (c.pitch);
            // White noise shifted up loses the band moved above the Nyquist frequency.
            const double expectedDb = input == &noise && c.pitch > 0.0f ? -10.0 * std::log10 (std::exp2 (c.pitch / 12.0)) : 0.0;
            EXPECT_NEAR (sound_measures::levelChangeDb (*input, output), expectedDb, 0.5) << label;
            const double expectedFrames = (double) input->size() * 100.0 / c.speedPercent;
            EXPECT_NEAR ((double) output.size(), expectedFrames, 0.005 * rate) << label;
            if (c.speedPercent == 100.0f && c.pitch == 0.0f)
            {
                EXPECT_GT (snrDb (*input, output), 60.0) << label;
            }
        }
}

// Identical channels stay identical, sample for sample, through every stage.
TEST (FineMode, IdenticalChannelsStayIdentical)
{
    const auto mono = sound_measures::vowelSequence (rate);
    std::vector<float> stereo (2 * mono.size());
    for (size_t i = 0; i < mono.size(); ++i)
        stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    const auto output = renderFine (stereo, 2, 75.0f, -3.0f, 2.0f);
    ASSERT_FALSE (output.empty());
    for (size_t i = 0; i < output.size(); i += 2)
        ASSERT_EQ (output[i], output[i + 1]) << "frame " << i / 2;
}

// Plain play (speed 1, no shift) gives the input back; a freeze and a shift that follow take over
// from it at the level and pitch they should, without a step in the waveform.
TEST (FineMode, FreezeAndShiftTakeOverFromPlainPlay)
{
    const auto input = sine (440, rate, 3 * (int) rate);
    ScopedVarnel varnel ((int) rate, 1, 1, varnelFineMode);
    std::vector<float> output;
    int written = 0;
    auto playFor = [&] (double seconds) {
        const std::size_t start = output.size(), end = start + (std::size_t) (seconds * rate);
        while (output.size() < end)
        {
            const int need = varnel->framesNeeded();
            varnel->writeInput (input.data() + written, need, varnelForward);
            written += need;
            varnel->process();
            const std::size_t have = output.size();
            output.resize (have + (std::size_t) varnel->framesAvailable());
            varnel->readOutput (output.data() + have, (int) (output.size() - have));
        }
        return start;
    };
    const auto part = [&] (std::size_t start, double fromSeconds, double seconds) {
        return slice (output, start + (std::size_t) (fromSeconds * rate), (std::size_t) (seconds * rate));
    };
    playFor (1.0);
    varnel->setFreeze (true);
    const std::size_t frozen = playFor (0.5);
    varnel->setFreeze (false);
    varnel->setPitchSemitones (3.0f);
    const std::size_t shifted = playFor (0.8);

    EXPECT_GT (snrDb (slice (input, 4410, 35280), slice (output, 4410, 35280)), 60.0) << "plain play";
    const double shift = std::exp2 (3.0 / 12);
    for (const auto& [label, sound, frequency] : { std::tuple { "frozen", part (frozen, 0.05, 0.4), 440.0 },
                                                   std::tuple { "shifted", part (shifted, 0.2, 0.5), 440.0 * shift } })
    {
        EXPECT_NEAR (20.0 * std::log10 (rms (sound) / rms (input)), 0.0, 1.0) << label;
        EXPECT_NEAR (cents (peakFrequency (sound, rate, 300.0, 700.0), frequency), 0.0, 2.0) << label;
    }
    float largestStep = 0.0f;
    for (std::size_t i = 1; i < output.size(); ++i)
        largestStep = std::max (largestStep, std::fabs (output[i] - output[i - 1]));
    // The shifted sine's own largest step is its amplitude times its angular step.
    EXPECT_LT (largestStep, 1.5 * 0.5 * 2.0 * 3.14159265 * 440.0 * shift / rate);
}

// Processing allocates nothing and gives the same output every time.
TEST (FineMode, AllocatesNothingAndRepeatsItself)
{
    const int channels = 2, frames = (int) rate;
    const auto input = harmonicTone (330, rate, frames, channels);
    auto render = [&] {
        ScopedVarnel varnel ((int) rate, channels, 1, varnelFineMode);
        std::vector<float> output ((size_t) 4 * frames * channels);
        int written = 0, read = 0;
        const std::size_t before = realtime_guard::forbiddenAllocations();
        {
            realtime_guard::Scope noAllocation;
            varnel->setPitchSemitones (5.0f);
            varnel->setFormantSemitones (-3.0f);
            varnel->setSpeedPercent (80.0f);
            while (written < frames)
            {
                const int need = std::min (varnel->framesNeeded(), frames - written);
                varnel->writeInput (input.data() + (size_t) written * channels, need, varnelForward);
                written += need;
                varnel->process();
                const int available = varnel->framesAvailable();
                varnel->readOutput (output.data() + (size_t) read * channels, available);
                read += available;
            }
            varnel->flush();
            const int available = varnel->framesAvailable();
            varnel->readOutput (output.data() + (size_t) read * channels, available);
            read += available;
        }
        EXPECT_EQ (realtime_guard::forbiddenAllocations(), before);
        output.resize ((size_t) read * channels);
        return output;
    };
    const auto first = render();
    EXPECT_GT (first.size(), (size_t) frames); // 80 % speed
    EXPECT_EQ (render(), first);
}

} // namespace
