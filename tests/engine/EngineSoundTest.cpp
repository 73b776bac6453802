// Measures what the engine does to sound: latency and identity, time-scale, pitch, formants,
// freeze, the two bands, parameter timing, direction, channels.
#include "RealTimeGuard.h"
#include "SignalTools.h"
#include "SoundMeasures.h"
#include "VarnelInspector.h"

#include <gtest/gtest.h>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <string>

using namespace signal_tools;

namespace
{
// Feeding 2N frames after reset runs the warm-up analyses; the first hop that comes out is
// the first hop that went in (no leading silence: the engine's delay is hidden by the tags).
TEST (EngineLatency, FirstProcessReproducesTheFirstHop)
{
    ScopedVarnel varnel (44100, 1);
    const auto input = harmonicTone (330, 44100, 2048);
    ASSERT_EQ (varnel->framesNeeded(), 2048);
    varnel->writeInput (input.data(), 2048, 0);
    ASSERT_EQ (varnel->process(), 256);

    std::vector<float> out (256);
    ASSERT_EQ (varnel->readOutput (out.data(), 256), varnelOk);
    EXPECT_GT (snrDb (slice (input, 0, 256), out), 45.0);
    EXPECT_NEAR (out[0], input[0], 0.01f);

    // Steady state: one hop needed, one hop out per call.
    EXPECT_EQ (varnel->framesNeeded(), 256);
}

struct IdentityCase
{
    int sampleRate;
    int highQuality;
    int channels;
};

class EngineIdentity : public ::testing::TestWithParam<IdentityCase> {};

// At p = s = f = 1 the whole signal comes back, frame for frame, after flush: the SNR reached
// is 58 dB at 44.1 kHz and 59..69 dB at the higher rates; 50 dB is required.
TEST_P (EngineIdentity, ReturnsEveryFrameWrittenAndMatchesTheInput)
{
    const IdentityCase c = GetParam();
    ScopedVarnel varnel (c.sampleRate, c.channels, c.highQuality);
    ASSERT_EQ (varnel.result, varnelOk);

    // Each channel gets its own pitch, so a mixed-up channel shows.
    const int frames = c.sampleRate;
    std::vector<float> input ((size_t) frames * c.channels);
    for (int ch = 0; ch < c.channels; ++ch)
    {
        const auto tone = harmonicTone (150.0 + 70.0 * ch, c.sampleRate, frames);
        for (int i = 0; i < frames; ++i)
            input[(size_t) i * c.channels + ch] = tone[(size_t) i];
    }

    const RunResult run = runThrough (varnel.get(), input, c.channels);
    ASSERT_EQ (run.output.size(), input.size());
    for (int ch = 0; ch < c.channels; ++ch)
    {
        const auto in = channel (input, c.channels, ch);
        const auto out = channel (run.output, c.channels, ch);
        EXPECT_GT (snrDb (in, out), 50.0) << "channel " << ch;
        // No leading silence and no silent filler at the end.
        EXPECT_NEAR (out.front(), in.front(), 0.02f);
        EXPECT_GT (rms (slice (out, out.size() - 64, 64)), 0.5 * rms (slice (in, in.size() - 64, 64)));
    }
}

INSTANTIATE_TEST_SUITE_P (RatesQualitiesChannels, EngineIdentity, ::testing::Values (
    IdentityCase { 44100, 1, 1 },
    IdentityCase { 44100, 0, 2 },
    IdentityCase { 48000, 1, 3 },
    IdentityCase { 64000, 1, 2 },
    IdentityCase { 96000, 0, 1 },
    IdentityCase { 192000, 1, 8 }));

TEST (EngineChannels, IdenticalInputChannelsGiveIdenticalOutputChannels)
{
    ScopedVarnel varnel (48000, 2);
    varnel->setPitchSemitones (-5);
    varnel->setFormantSemitones (3);
    varnel->setSpeedPercent (80);
    const auto input = harmonicTone (200, 48000, 48000, 2);
    const RunResult run = runThrough (varnel.get(), input, 2);
    ASSERT_FALSE (run.output.empty());
    EXPECT_EQ (channel (run.output, 2, 0), channel (run.output, 2, 1));
}

// Speed changes the length by 1/s and leaves the pitch; the length is exact to within one hop.
TEST (EngineTimeScale, LengthFollowsSpeedAndPitchStays)
{
    const auto input = harmonicTone (440, 44100, 88200);
    for (double speed : { 0.5, 2.0, 4.0 })
    {
        ScopedVarnel varnel (44100, 1);
        varnel->setSpeedPercent ((float) (speed * 100));
        const RunResult run = runThrough (varnel.get(), input, 1);
        const double expectedLength = input.size() / speed;
        EXPECT_NEAR ((double) run.output.size(), expectedLength, 256.0) << "speed " << speed;

        const double f = peakFrequency (slice (run.output, run.output.size() / 2 - 8192, 16384), 44100, 420, 460);
        EXPECT_NEAR (cents (f, 440), 0.0, 2.0) << "speed " << speed;
    }
}

TEST (EnginePitch, FundamentalMovesBySemitonesAndDurationStays)
{
    const auto input = harmonicTone (440, 44100, 88200);
    for (int semitones : { -24, -12, -7, 5, 12, 24 })
    {
        ScopedVarnel varnel (44100, 1);
        varnel->setPitchSemitones ((float) semitones);
        const RunResult run = runThrough (varnel.get(), input, 1);
        EXPECT_NEAR ((double) run.output.size(), (double) input.size(), 256.0) << semitones;

        const double expected = 440.0 * std::pow (2.0, semitones / 12.0);
        const double f = peakFrequency (slice (run.output, 22050, 32768), 44100, expected * 0.97, expected * 1.03);
        EXPECT_NEAR (cents (f, expected), 0.0, 3.0) << semitones << " semitones";
    }
}

struct FormantCase
{
    float pitch, formant;
    double leastMove, mostMove; // semitones the output's envelope moves
    double largestDistanceDb;   // from the input's envelope
};

// Formants stay where they were when kept, follow the pitch when not, and move with the formant
// control alone: measured as the movement of the cepstral envelope and its distance to the
// input's. The envelope is smoothed over a few bins, so it partly follows the harmonics: formants
// move about two thirds of the way, and a lowered pitch pulls kept formants down a little.
TEST (EngineFormant, EnvelopeMovesWithTheFormantControlAndStaysWhenKept)
{
    const double rate = 44100;
    const auto input = sound_measures::vowelSequence (rate);
    for (const FormantCase c : { FormantCase { 4, -4, -1.0, 1.0, 3.5 }, FormantCase { -5, 5, -2.5, 0.5, 5.0 },
                                 FormantCase { 4, 0, 3.0, 4.5, 99.0 }, FormantCase { 0, 5, 2.5, 5.5, 99.0 },
                                 FormantCase { 0, -5, -5.5, -2.5, 99.0 } })
    {
        ScopedVarnel varnel (44100, 1);
        varnel->setPitchSemitones (c.pitch);
        varnel->setFormantSemitones (c.formant);
        const auto output = runThrough (varnel.get(), input, 1).output;
        const std::string label = "pitch " + std::to_string (c.pitch) + ", formant " + std::to_string (c.formant);
        const double moved = sound_measures::envelopeShiftSemitones (input, output, rate, 0L);
        EXPECT_GE (moved, c.leastMove) << label;
        EXPECT_LE (moved, c.mostMove) << label;
        EXPECT_LT (sound_measures::envelopeDistanceDb (input, output, rate, 0L), c.largestDistanceDb) << label;
    }
}

// A formant shift moves a tone's envelope, which has no resonances to move: the steady tone
// never comes out louder than it went in. Its abrupt start is a click the shift may brighten, but
// within a few times the tone's level (the bounds on the warp: a fault shows as tens of dB).
TEST (EngineFormant, ExtremeShiftsOfASineStayBounded)
{
    for (double frequency : { 80.0, 330.0, 1000.0, 5000.0 })
        for (float semitones : { -24.0f, -12.0f, 12.0f, 24.0f })
        {
            ScopedVarnel varnel (44100, 1);
            varnel->setFormantSemitones (semitones);
            const RunResult run = runThrough (varnel.get(), sine (frequency, 44100, 44100, 1, 0.5f), 1);
            float edges = 0.0f, steady = 0.0f;
            for (size_t i = 0; i < run.output.size(); ++i)
            {
                const bool edge = i < 4096 || i + 4096 >= run.output.size();
                float& peak = edge ? edges : steady;
                peak = std::max (peak, std::fabs (run.output[i]));
            }
            EXPECT_LT (steady, 0.5f * 1.05f) << frequency << " Hz, formant " << semitones;
            EXPECT_LT (edges, 0.5f * 6.0f) << frequency << " Hz, formant " << semitones;
        }
}

// Parameters travel with the frames: everything is written before a single process(), so only
// the tags can tell which frames were written before the change.
TEST (EngineParameters, ChangesActAtTheFirstFrameWrittenAfterThem)
{
    const int total = 40000, change = 15100;
    const auto input = harmonicTone (440, 44100, total);

    auto render = [&] (auto changeParameter) {
        ScopedVarnel varnel (44100, 1);
        varnel->writeInput (input.data(), change, 0);
        changeParameter (*varnel.get());
        varnel->writeInput (input.data() + change, total - change, 0);
        varnel->flush();
        std::vector<float> out ((size_t) varnel->framesAvailable());
        varnel->readOutput (out.data(), (int) out.size());
        return out;
    };

    const auto faster = render ([] (Varnel& v) { v.setSpeedPercent (400); });
    EXPECT_NEAR ((double) faster.size(), change + (total - change) / 4.0, 128.0);

    const auto higher = render ([] (Varnel& v) { v.setPitchSemitones (12); });
    EXPECT_NEAR ((double) higher.size(), (double) total, 256.0);
    const double before = peakFrequency (slice (higher, change - 10000, 8192), 44100, 400, 960);
    const double after = peakFrequency (slice (higher, change + 2048, 8192), 44100, 400, 960);
    EXPECT_NEAR (cents (before, 440), 0.0, 3.0);
    EXPECT_NEAR (cents (after, 880), 0.0, 3.0);
}

// The player turns playback around by writing blocks last frame first: the output is the
// input reversed.
TEST (EngineDirection, ReversedBlocksGiveReversedOutput)
{
    const int frames = 44100;
    std::vector<float> input ((size_t) frames);
    for (int i = 0; i < frames; ++i) // a rising sweep, so reversal is audible
        input[(size_t) i] = 0.4f * (float) std::sin (twoPi * (200.0 * i + 0.01 * i * (double) i / 2) / 44100);

    ScopedVarnel varnel (44100, 1);
    std::vector<float> output;
    int end = frames;
    while (true)
    {
        const int need = varnel->framesNeeded();
        if (need > end)
            break;
        end -= need;
        varnel->writeInput (input.data() + end, need, varnelReversed);
        varnel->process();
        std::vector<float> block ((size_t) varnel->framesAvailable());
        varnel->readOutput (block.data(), (int) block.size());
        output.insert (output.end(), block.begin(), block.end());
    }
    std::vector<float> reversed (input.rbegin(), input.rend() - end);
    ASSERT_GE (output.size(), reversed.size() - 2048);
    EXPECT_GT (snrDb (reversed, output), 40.0);
}

TEST (EngineRealTime, ProcessSetsFlushToZero)
{
    ScopedVarnel varnel (44100, 1);
#if defined(__x86_64__)
    _mm_setcsr (_mm_getcsr() & ~0x8040u);
    varnel->process();
    EXPECT_EQ (_mm_getcsr() & 0x8040u, 0x8040u);
    _mm_setcsr (_mm_getcsr() & ~0x8040u);
    varnel->flush();
    EXPECT_EQ (_mm_getcsr() & 0x8040u, 0x8040u);
#endif
}
} // namespace
