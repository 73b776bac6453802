/*
 * Tests the engine's internal tables and state by reaching the VarnelCore behind a handle through
 * ScopedVarnel. A parameterised suite checks, for each sample rate, the frame size, rate ratio,
 * bass bin count and the shape of the crossover curve. Fixed tests check the hop, output scale,
 * onset thresholds, envelope coefficients and window endpoints at both quality settings. The reset
 * tests check that reset clears audio state but keeps the parameters, and that a reset engine
 * renders exactly like a new one. The last test traces writeInput's four direction codes over
 * three stereo frames.
 */
#include "SignalTools.h"
#include "VarnelInspector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// One expected row per sample rate: the frame size N, the rate the ratio is taken against, the
// number of bass bins and the first bin where the crossover falls below 1.
struct RateRow
{
    int sampleRate;
    int frameSize;
    float referenceRate;
    int bassBins;
    int crossoverStart;
};

class RateRowTest : public ::testing::TestWithParam<RateRow> {};

TEST_P (RateRowTest, DerivedSizesAndCrossover)
{
    const RateRow row = GetParam();
    ScopedVarnel varnel (row.sampleRate, 2);
    ASSERT_EQ (varnel.result, varnelOk);
    const VarnelCore& core = varnel.core();

    EXPECT_EQ (core.N, row.frameSize);
    // Every row's referenceRate equals its sample rate, so each row expects a ratio of exactly 1.
    EXPECT_FLOAT_EQ (core.rateRatio, (float) row.sampleRate / row.referenceRate);
    EXPECT_EQ (core.bassBins, row.bassBins);
    // Each row's bass bin count (56, 80, 104, 52) is a multiple of 4, and the engine's must be
    // too.
    EXPECT_EQ (core.bassBins % 4, 0);
    EXPECT_EQ (core.crossoverStart, row.crossoverStart);

    // The crossover is 1 through bin E. From E to B it follows the raised cosine 0.5 + 0.5 cos(pi
    // (i - E) / (B - E)), and it is 0 from B on. At 44100, E = 36 and B = 56, so bin 55 gives 0.5
    // + 0.5 cos(0.95 pi) ≈ 0.00616.
    const int E = row.crossoverStart, B = row.bassBins;
    EXPECT_EQ (core.crossover[0], 1.0f);
    EXPECT_EQ (core.crossover[E - 1], 1.0f);
    EXPECT_FLOAT_EQ (core.crossover[E], 1.0f);
    EXPECT_LT (core.crossover[E + 1], 1.0f);
    EXPECT_NEAR (core.crossover[B - 1], 0.5f + 0.5f * std::cos (3.14159265f * (B - 1 - E) / (B - E)), 1e-5f);
    EXPECT_EQ (core.crossover[B], 0.0f);
    EXPECT_EQ (core.crossover[core.N - 1], 0.0f);

    // The bass path's gain matches the main path's: K is about a quarter.
    EXPECT_NEAR (core.bassOutputWindow[core.N] / core.bassAnalysisWindow[core.N], 0.25f, 0.002f);
}

// The 192000 row keeps the 4096 frame of 96000 but has half its bass bins (52 against 104).
INSTANTIATE_TEST_SUITE_P (FourRows, RateRowTest, ::testing::Values (
    RateRow { 44100, 1024, 44100.0f, 56, 36 },
    RateRow { 64000, 2048, 64000.0f, 80, 50 },
    RateRow { 96000, 4096, 96000.0f, 104, 68 },
    RateRow { 192000, 4096, 192000.0f, 52, 34 }));

TEST (VarnelCoreTables, HighQualityAt44100)
{
    ScopedVarnel varnel (44100, 2, 1);
    const VarnelCore& core = varnel.core();

    // With high quality at 44100 the frame is 1024, so the hop of 256 is a quarter frame.
    EXPECT_EQ (core.hop, 256);
    EXPECT_FLOAT_EQ (core.outputScale, 2.0f / 4096.0f);
    EXPECT_EQ (core.crossover[35], 1.0f);
    EXPECT_FLOAT_EQ (core.crossover[36], 1.0f);
    EXPECT_NEAR (core.crossover[55], 0.00616f, 0.0002f);
    EXPECT_EQ (core.crossover[56], 0.0f);

    // At 44100 the bass gain ratio is pinned to 0.2499, which is tighter than the parameterised
    // test's 0.25 ± 0.002.
    EXPECT_NEAR (core.bassOutputWindow[1024] / core.bassAnalysisWindow[1024], 0.2499f, 0.0001f);

    // onsetThreshold falls from a = 3.7 at bin 0 to b = 1.4 from bin g = 37 on.
    EXPECT_FLOAT_EQ (core.onsetThreshold[0], 3.7f);
    EXPECT_GT (core.onsetThreshold[36], 1.4f);
    for (int i = 37; i < core.halfN; ++i)
        ASSERT_EQ (core.onsetThreshold[i], 1.4f) << i;
    // Below bin 37 the threshold must fall strictly from one bin to the next.
    for (int i = 1; i < 37; ++i)
        ASSERT_LT (core.onsetThreshold[i], core.onsetThreshold[i - 1]) << i;

    EXPECT_NEAR (core.envelopeCoeff[0], 0.577f, 0.001f);
    EXPECT_NEAR (core.envelopeCoeff[core.halfN - 1], 0.208f, 0.001f);

    EXPECT_EQ (core.analysisWindow[0], 0.0f);
    EXPECT_NEAR (core.synthesisWindow[core.N - 1], 0.0f, 1e-6f);
    EXPECT_NEAR (core.synthesisWindow[core.N / 2], 1.0f, 1e-5f);
    EXPECT_NEAR (core.bassAnalysisWindow[core.N], 1.0f, 1e-6f);
}

TEST (VarnelCoreTables, LowQualityConstants)
{
    ScopedVarnel varnel (48000, 1, 0);
    const VarnelCore& core = varnel.core();
    // o is the rate relative to 44100; at low quality the thresholds and the threshold frequency
    // scale linearly with it, for example 4.0 × 1.0884 ≈ 4.354.
    const float o = 48000.0f / 44100.0f;

    // At 48000 the frame is 1024, so at low quality the hop of 512 is half a frame.
    EXPECT_EQ (core.hop, 512);
    EXPECT_FLOAT_EQ (core.outputScale, 1.0f / 1024.0f);
    EXPECT_FLOAT_EQ (core.thresholdHigh, 4.0f * o);
    EXPECT_FLOAT_EQ (core.thresholdLow, 1.7f * o);
    EXPECT_FLOAT_EQ (core.thresholdFrequency, 1500.0f * o);
    EXPECT_FLOAT_EQ (core.onsetThreshold[0], 4.0f * o);
    EXPECT_EQ (core.onsetThreshold[core.halfN - 1], 1.7f * o);
}

TEST (VarnelCoreReset, ClearsAudioStateAndKeepsParameters)
{
    ScopedVarnel varnel (44100, 2);
    VarnelCore& core = varnel.core();
    varnel->setPitchSemitones (12);
    varnel->setSpeedPercent (50);

    // First 600 stereo frames of 0.5 are queued, then internal fields are poked directly, so that
    // reset has real state to clear.
    std::vector<float> block (2 * 600, 0.5f);
    varnel->writeInput (block.data(), 600, 0);
    core.inBuff[1][7] = 3.0f;
    core.fhtLocks[5] = 9;
    core.analysisCredit = 100;
    core.reset();

    EXPECT_EQ (core.pendingInput, 0);
    EXPECT_EQ (core.feedWrite, 0);
    EXPECT_EQ (core.inBuff[1][7], 0.0f);
    EXPECT_EQ (core.fhtLocks[5], 0);
    EXPECT_EQ (core.analysisCredit, 0.0);
    // After reset, warmUp is back at 2048, which is twice the 1024 frame used at 44100.
    EXPECT_EQ (core.warmUp, 2048);
    // The pitch set before reset is kept: 12 semitones gives a ratio of 2.
    EXPECT_FLOAT_EQ (core.currentPitch, 2.0f);
    EXPECT_EQ (core.inputFeed[0][10], 0.0f);
    // Cleared feed tags are not live, but they still carry the current pitch (2.0) and speed (50%
    // gives 0.5).
    EXPECT_EQ (core.tagDataFeed[10].live, 0);
    EXPECT_FLOAT_EQ (core.tagDataFeed[10].pitch, 2.0f);
    EXPECT_FLOAT_EQ (core.tagDataFeed[10].speed, 0.5f);
}

// What an engine played before a reset must not change what it plays after: the same render
// from the same settings gives the same file.
TEST (VarnelCoreReset, AResetEngineRendersExactlyAsANewOne)
{
    const int rate = 44100;
    const auto history = signal_tools::harmonicTone (180.0, rate, 3 * rate, 2);
    const auto input = signal_tools::harmonicTone (330.0, rate, rate, 2);

    ScopedVarnel used (rate, 2), fresh (rate, 2);
    for (auto* varnel : { &used, &fresh })
    {
        (*varnel)->setPitchSemitones (3);
        (*varnel)->setSpeedPercent (80);
    }
    // Only the engine called used has played the long history; fresh has never seen audio.
    signal_tools::runThrough (used.get(), history, 2);
    // Both reset with the parameters in force, as the player does at every start.
    used->reset();
    fresh->reset();

    // The two outputs are compared for exact equality, with no tolerance.
    EXPECT_EQ (signal_tools::runThrough (used.get(), input, 2).output,
               signal_tools::runThrough (fresh.get(), input, 2).output);
}

TEST (VarnelCoreInput, DirectionCodesOnAFixture)
{
    struct Case { int direction; std::vector<float> left; };
    // Three stereo frames: left 1, 2, 3; right is left * 10.
    const std::vector<Case> cases {
        { 0, { 1, 2, 3 } },
        { 1, { 3, 2, 1 } },
        // x rises 0, 1/3, 2/3: x * forward + (1 - x) * reversed.
        { 2, { 3, 2, 1 + 2.0f / 3 * 2 } },
        // x falls 1, 2/3, 1/3.
        { 3, { 1, 2, 3 - 2.0f / 3 * 2 } },
    };
    // Interleaved stereo: left, right, left, right.
    const float src[] { 1, 10, 2, 20, 3, 30 };
    for (const auto& c : cases)
    {
        ScopedVarnel varnel (44100, 2);
        VarnelCore& core = varnel.core();
        // Pitch 12 semitones and speed 200% make each written tag read 2.0 for both values.
        varnel->setPitchSemitones (12);
        varnel->setSpeedPercent (200);
        ASSERT_EQ (varnel->writeInput (src, 3, c.direction), varnelOk);
        EXPECT_EQ (core.pendingInput, 3);
        EXPECT_EQ (core.feedWrite, 3);
        for (int i = 0; i < 3; ++i)
        {
            // Direction 2 at frame 2 has x = 2/3, so the sample is 2/3 × 3 + 1/3 × 1 = 7/3, which
            // is the 1 + 4/3 listed above.
            EXPECT_NEAR (core.inputFeed[0][i], c.left[(size_t) i], 1e-5f) << "direction " << c.direction << " frame " << i;
            EXPECT_NEAR (core.inputFeed[1][i], 10 * c.left[(size_t) i], 1e-4f) << "direction " << c.direction << " frame " << i;
            EXPECT_EQ (core.tagDataFeed[i].live, 1);
            EXPECT_FLOAT_EQ (core.tagDataFeed[i].pitch, 2.0f);
            EXPECT_FLOAT_EQ (core.tagDataFeed[i].speed, 2.0f);
        }
        // The slot after the three written frames stays not live.
        EXPECT_EQ (core.tagDataFeed[3].live, 0);
    }
}
