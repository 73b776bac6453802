// Measures what the engine does to sound: latency and identity, time-scale, pitch, formants,
// freeze, the two bands, parameter timing, direction, channels.
#include "RealTimeGuard.h"
#include "SignalTools.h"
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

// A vowel-like sound: harmonics of 150 Hz under two fixed resonances.
double vowelEnvelope (double frequency)
{
    auto bump = [frequency] (double centre, double width) {
        return std::exp (-0.5 * (frequency - centre) * (frequency - centre) / (width * width));
    };
    return 0.03 + bump (700, 150) + 0.5 * bump (2200, 250);
}

std::vector<float> vowel (double fundamental, double rate, int frames)
{
    std::vector<float> out ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        double v = 0;
        for (int k = 1; k * fundamental < 5000; ++k)
            v += vowelEnvelope (k * fundamental) * std::sin (twoPi * k * fundamental * i / rate + 0.7 * k * k);
        out[(size_t) i] = (float) (0.1 * v);
    }
    return out;
}

// Spread (dB) between the output's harmonic levels and the vowel envelope moved by `shift`:
// small when the output's resonances sit where the shifted envelope has them.
double envelopeMismatchDb (const std::vector<float>& x, double fundamental, double rate, double shift)
{
    std::vector<double> difference;
    for (int k = 1; k * fundamental < 3500; ++k)
        difference.push_back (20 * std::log10 (magnitudeAt (x, k * fundamental, rate))
                              - 20 * std::log10 (vowelEnvelope (k * fundamental / shift)));
    double mean = 0, spread = 0;
    for (double d : difference)
        mean += d / (double) difference.size();
    for (double d : difference)
        spread += (d - mean) * (d - mean) / (double) difference.size();
    return std::sqrt (spread);
}

TEST (EngineFormant, NaturalisedFormantsStayAndPlainOnesFollowThePitch)
{
    const double rate = 44100;
    const auto input = vowel (150, rate, 88200);
    for (double semitones : { 5.0, -5.0, 12.0 })
    {
        const double p = std::pow (2.0, semitones / 12.0);
        for (bool naturalise : { false, true })
        {
            ScopedVarnel varnel (44100, 1);
            varnel->setPitchSemitones ((float) semitones);
            if (naturalise)
                varnel->setFormantSemitones ((float) -semitones);
            const auto out = slice (runThrough (varnel.get(), input, 1).output, 20000, 16384);
            const double fixedMismatch = envelopeMismatchDb (out, 150 * p, rate, 1.0);
            const double movedMismatch = envelopeMismatchDb (out, 150 * p, rate, p);
            const std::string label = std::to_string (semitones) + (naturalise ? " naturalised" : " plain");
            if (naturalise)
            {
                EXPECT_LT (fixedMismatch, 6.0) << label;
                EXPECT_LT (fixedMismatch + 5.0, movedMismatch) << label;
            }
            else
            {
                EXPECT_LT (movedMismatch, 3.0) << label;
                EXPECT_LT (movedMismatch + 5.0, fixedMismatch) << label;
            }
        }
    }
}

TEST (EngineFreeze, SustainsWithoutConsumingInput)
{
    for (int semitones : { 0, 12, -12 })
    {
        ScopedVarnel varnel (44100, 1);
        varnel->setPitchSemitones ((float) semitones);
        const auto tone = harmonicTone (440, 44100, 44100);
        const RunResult run = runThrough (varnel.get(), tone, 1, false);
        const double before = rms (slice (run.output, run.output.size() - 8192, 8192));

        varnel->setFreeze (true);
        EXPECT_EQ (varnel->framesNeeded(), 0);
        const int pending = varnel.core().pendingInput;
        const int expectedPerCall = (int) std::lround (256 / std::pow (2.0, semitones / 12.0));

        std::vector<float> frozen;
        for (int call = 0; call < 600; ++call) // about 3.5 s of sound at 0 semitones
        {
            const int waiting = varnel->framesAvailable();
            const int added = varnel->process() - waiting;
            ASSERT_NEAR (added, expectedPerCall, 1) << semitones << " call " << call;
            std::vector<float> block ((size_t) added);
            varnel->readOutput (block.data(), added);
            frozen.insert (frozen.end(), block.begin(), block.end());
        }
        EXPECT_EQ (varnel.core().pendingInput, pending);
        EXPECT_EQ (varnel->flush(), 0) << "flush on a frozen engine returns";

        // Sustained: neighbouring bins of a partial drift slowly apart in phase, so the level
        // wanders by a dB or two over seconds, but it neither dies away nor grows.
        const double early = rms (slice (frozen, frozen.size() / 4, 8192));
        const double last = rms (slice (frozen, frozen.size() - 8192, 8192));
        EXPECT_GT (last, 0.5 * before) << semitones;
        EXPECT_LT (last, 2.0 * before) << semitones;
        EXPECT_NEAR (20 * std::log10 (last / early), 0.0, 3.0) << semitones;

        const double expected = 440.0 * std::pow (2.0, semitones / 12.0);
        const double f = peakFrequency (slice (frozen, frozen.size() - 16384, 16384), 44100, expected * 0.97, expected * 1.03);
        EXPECT_NEAR (cents (f, expected), 0.0, 3.0) << semitones;
    }
}

// Which band carries a sine: the RMS of each band's last synthesised frame.
TEST (EngineBands, LowSinesInTheBassBandHighSinesInTheMainBand)
{
    struct Case { double frequency; bool bass; bool main; };
    for (const Case c : { Case { 200, true, false }, Case { 1000, true, true }, Case { 3000, false, true } })
    {
        ScopedVarnel varnel (44100, 1);
        runThrough (varnel.get(), sine (c.frequency, 44100, 22050), 1, false);
        const VarnelCore& core = varnel.core();
        const double bassLevel = rms ({ core.bassBuff3[0], core.bassBuff3[0] + core.twoN });
        const double mainLevel = rms ({ core.fhtBuff2[0], core.fhtBuff2[0] + core.N });
        const double total = bassLevel + mainLevel;
        EXPECT_EQ (bassLevel > 0.05 * total, c.bass) << c.frequency << " Hz, bass " << bassLevel;
        EXPECT_EQ (mainLevel > 0.05 * total, c.main) << c.frequency << " Hz, main " << mainLevel;
    }
}

TEST (EngineBands, LevelIsPreservedAcrossTheCrossover)
{
    for (double frequency = 600; frequency <= 1500; frequency += 50)
    {
        ScopedVarnel varnel (44100, 1);
        const auto input = sine (frequency, 44100, 44100);
        const RunResult run = runThrough (varnel.get(), input, 1);
        const double gainDb = 20 * std::log10 (rms (slice (run.output, 4096, 32768)) / rms (slice (input, 4096, 32768)));
        EXPECT_NEAR (gainDb, 0.0, 0.1) << frequency << " Hz";
        EXPECT_GT (snrDb (input, run.output), 40.0) << frequency << " Hz";
    }
}

// Fine structure over an envelope that had decayed to a tiny absolute floor used to come out of
// the warp tens of dB too loud; a steady sine now stays within a few times its input level.
TEST (EngineFormant, ExtremeShiftsOfASineStayBounded)
{
    for (double frequency : { 80.0, 330.0, 1000.0, 5000.0 })
        for (float semitones : { -24.0f, -12.0f, 12.0f, 24.0f })
        {
            ScopedVarnel varnel (44100, 1);
            varnel->setFormantSemitones (semitones);
            const RunResult run = runThrough (varnel.get(), sine (frequency, 44100, 44100, 1, 0.5f), 1);
            float peak = 0.0f;
            for (float v : run.output)
                peak = std::max (peak, std::fabs (v));
            EXPECT_LT (peak, 2.0f) << frequency << " Hz, formant " << semitones;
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
