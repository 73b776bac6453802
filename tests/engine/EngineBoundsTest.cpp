// The engine's bounds: refused calls change nothing, neither queue ever holds more than
// varnelQueueFrames, and the speed bound keeps every call's work bounded.
#include "SignalTools.h"
#include "VarnelInspector.h"

#include <gtest/gtest.h>

#include <functional>

using namespace signal_tools;

namespace
{
// Everything a refused call could disturb: counters, parameters and both queues.
std::vector<double> stateOf (const VarnelCore& core)
{
    std::vector<double> state { (double) core.pendingInput, (double) core.feedWrite, (double) core.feedRead,
                                (double) core.outputAvailable, (double) core.outputWrite, (double) core.outputRead,
                                (double) core.ringWrite, (double) core.warmUp, core.outPos, core.analysisCredit,
                                core.pitch, core.formantReciprocal, core.speed, (double) core.frozen,
                                core.pitchSemitoneMemory, core.formantSemitoneMemory, core.speedPercentMemory };
    for (int ch = 0; ch < core.numChannels; ++ch)
    {
        state.insert (state.end(), core.inputFeed[ch], core.inputFeed[ch] + VarnelCore::queueSize);
        state.insert (state.end(), core.outputFeed[ch], core.outputFeed[ch] + VarnelCore::queueSize);
    }
    for (int i = 0; i < VarnelCore::queueSize; ++i)
    {
        const FrameTag& tag = core.tagDataFeed[i];
        state.insert (state.end(), { tag.speed, tag.pitch, (double) tag.live });
    }
    return state;
}

struct Refusal
{
    const char* what;
    std::function<int (Varnel&, float*)> call; // the float* holds 70000 stereo frames
    int expected;
};

TEST (EngineRefusals, NonsenseCallsGetTheirCodeAndChangeNothing)
{
    const std::vector<Refusal> refusals {
        { "read -5 frames", [] (Varnel& v, float* b) { return v.readOutput (b, -5); }, varnelValueOutOfRange },
        { "read one frame more than available", [] (Varnel& v, float* b) { return v.readOutput (b, v.framesAvailable() + 1); }, varnelTooManyFramesRequested },
        { "read 5 frames into null", [] (Varnel& v, float*) { return v.readOutput (nullptr, 5); }, varnelNullInput },
        { "write -100000 frames", [] (Varnel& v, float* b) { return v.writeInput (b, -100000, 0); }, varnelValueOutOfRange },
        { "write -1 frame", [] (Varnel& v, float* b) { return v.writeInput (b, -1, 0); }, varnelValueOutOfRange },
        { "direction 7", [] (Varnel& v, float* b) { return v.writeInput (b, 4, 7); }, varnelValueOutOfRange },
        { "direction -1", [] (Varnel& v, float* b) { return v.writeInput (b, 4, -1); }, varnelValueOutOfRange },
        { "write 70000 frames", [] (Varnel& v, float* b) { return v.writeInput (b, 70000, 0); }, varnelTooManyFramesRequested },
        { "write one frame more than fits", [] (Varnel& v, float* b) { return v.writeInput (b, varnelQueueFrames - 100 + 1, 0); }, varnelTooManyFramesRequested },
        { "write from null", [] (Varnel& v, float*) { return v.writeInput (nullptr, 4, 0); }, varnelNullInput },
        { "speed 0.001 %", [] (Varnel& v, float*) { return v.setSpeedPercent (0.001f); }, varnelValueOutOfRange },
        { "speed 6e-34 %", [] (Varnel& v, float*) { return v.setSpeedPercent (6e-34f); }, varnelValueOutOfRange },
    };
    const auto input = sine (440, 44100, 70000, 2);
    std::vector<float> buffer = input;

    for (const auto& refusal : refusals)
    {
        // An engine in the middle of things: output waiting, 100 frames pending, a formant set.
        ScopedVarnel varnel (44100, 2);
        varnel->setFormantSemitones (3);
        varnel->writeInput (input.data(), 2048 + 100, 0);
        ASSERT_EQ (varnel->process(), 256) << refusal.what;
        ASSERT_EQ (varnel.core().pendingInput, 100) << refusal.what;
        const auto before = stateOf (varnel.core());
        const int needed = varnel->framesNeeded();

        EXPECT_EQ (refusal.call (*varnel.get(), buffer.data()), refusal.expected) << refusal.what;
        EXPECT_TRUE (stateOf (varnel.core()) == before) << refusal.what;
        EXPECT_EQ (varnel->framesNeeded(), needed) << refusal.what;
        EXPECT_EQ (buffer, input) << refusal.what;
    }
}

// A frozen engine needs no input, so the player writes empty blocks, reversed ones too.
TEST (EngineQueues, EmptyWritesInEveryDirectionQueueNothing)
{
    ScopedVarnel varnel (44100, 2);
    const float frame[2] {};
    const auto before = stateOf (varnel.core());
    for (int direction = varnelForward; direction <= varnelForwardToReversed; ++direction)
        EXPECT_EQ (varnel->writeInput (frame, 0, direction), varnelOk) << direction;
    EXPECT_TRUE (stateOf (varnel.core()) == before);
}

TEST (EngineQueues, TheInputQueueTakesExactlyWhatFitsAndAFullQueueProcesses)
{
    ScopedVarnel varnel (44100, 1);
    const auto input = sine (440, 44100, varnelQueueFrames);

    ASSERT_EQ (varnel->writeInput (input.data(), varnelQueueFrames - 100, 0), varnelOk);
    // The warm-up wants 2048 frames; only 100 fit.
    EXPECT_EQ (varnel->framesNeeded(), 100);
    EXPECT_EQ (varnel->writeInput (input.data(), 101, 0), varnelTooManyFramesRequested);
    EXPECT_EQ (varnel->writeInput (input.data(), 100, 0), varnelOk);
    EXPECT_EQ (varnel->framesNeeded(), 0);

    const int available = varnel->process();
    EXPECT_GT (available, 0);
    EXPECT_LE (available, varnelQueueFrames);
    EXPECT_LT (varnel.core().pendingInput, varnelQueueFrames);
}

// Speeds far above pitch (800 % at 25 % pitch, 2048-frame hops) would want more than the queue
// holds before an analysis; the engine asks only for what fits and still plays at that speed.
TEST (EngineQueues, FastSpeedAtLowPitchAsksOnlyForWhatFits)
{
    ScopedVarnel varnel (196000, 1, 0);
    varnel->setPitchPercent (25);
    varnel->setSpeedPercent (varnelHighestSpeedPercent);
    const auto input = sine (3000, 196000, 40 * varnelQueueFrames);

    long long written = 0, emitted = 0;
    std::vector<float> block (varnelQueueFrames);
    while (true)
    {
        const int need = varnel->framesNeeded();
        ASSERT_LE (need, varnelQueueFrames - varnel.core().pendingInput);
        if (written + need > (long long) input.size())
            break;
        ASSERT_EQ (varnel->writeInput (input.data() + written, need, 0), varnelOk);
        written += need;
        const int available = varnel->process();
        ASSERT_LE (available, varnelQueueFrames);
        varnel->readOutput (block.data(), available);
        emitted += available;
    }
    EXPECT_NEAR ((double) emitted / (double) written, 1.0 / 8.0, 0.01);
}

struct SlowCase
{
    int sampleRate;
    int highQuality;
};

class EngineLowestSpeed : public ::testing::TestWithParam<SlowCase> {};

// Fed as the player feeds, the lowest speed stretches each hop (up to 2048 frames) to at most half
// the output queue per process(), and the output runs 16 times as long as the input.
TEST_P (EngineLowestSpeed, OneProcessNeverFillsMoreThanHalfTheQueue)
{
    const SlowCase c = GetParam();
    ScopedVarnel varnel (c.sampleRate, 1, c.highQuality);
    varnel->setSpeedPercent (varnelLowestSpeedPercent);
    const int hop = varnel.core().hop;
    const auto input = sine (440, c.sampleRate, 2 * c.sampleRate);

    std::vector<float> block (varnelQueueFrames);
    long long written = 0, emitted = 0;
    int largestStep = 0;
    while (true)
    {
        const int need = varnel->framesNeeded();
        if (written + need > (long long) input.size())
            break;
        varnel->writeInput (input.data() + written, need, 0);
        written += need;
        const int available = varnel->process();
        largestStep = std::max (largestStep, available);
        varnel->readOutput (block.data(), available);
        emitted += available;
    }
    EXPECT_LE (largestStep, varnelQueueFrames / 2 + 4 * hop + 4);
    EXPECT_GE (largestStep, 16 * hop - 4 * hop) << "a hop at 1/16 speed gives about 16 hops";
    EXPECT_NEAR ((double) emitted / (double) (written - 2 * varnel.core().N), 16.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P (Hops, EngineLowestSpeed, ::testing::Values (
    SlowCase { 44100, 1 },  // hop 256
    SlowCase { 96000, 0 },  // hop 2048
    SlowCase { 196000, 0 })); // hop 2048

// Flushing more input than the output queue can take at once goes as far as there is room; read
// and flush again until all of it is out.
TEST (EngineQueues, FlushGoesOnAfterEachReadUntilAllInputIsOut)
{
    ScopedVarnel varnel (44100, 1);
    varnel->setSpeedPercent (varnelLowestSpeedPercent);
    const int frames = 20000;
    const auto input = sine (440, 44100, frames);
    ASSERT_EQ (varnel->writeInput (input.data(), frames, 0), varnelOk);

    std::vector<float> output, block (varnelQueueFrames);
    for (int flushes = 0; flushes < 20; ++flushes)
    {
        const int available = varnel->flush();
        ASSERT_LE (available, varnelQueueFrames);
        if (available == 0)
            break;
        varnel->readOutput (block.data(), available);
        output.insert (output.end(), block.begin(), block.begin() + available);
    }
    EXPECT_NEAR ((double) output.size(), 16.0 * frames, 512.0);
    // The last written frames come out too (fading over the last stretched frame, as the filler
    // enters their windows); before that the sine keeps its level.
    const size_t lastFrame = 16 * 1024;
    EXPECT_GT (rms (slice (output, output.size() - lastFrame, lastFrame)), 0.1);
    EXPECT_GT (rms (slice (output, output.size() - 2 * lastFrame, lastFrame)), 0.3);
}

// A frozen engine sustains one cycle per process() while the output queue has room for it and
// skips the cycle otherwise, so the sustained sound goes on after a read exactly where it stopped.
TEST (EngineQueues, FrozenProcessStopsAtAFullQueueAndGoesOnAfterARead)
{
    const auto input = harmonicTone (220, 44100, 2048, 2);
    ScopedVarnel readEveryTime (44100, 2), readOnceFull (44100, 2);
    std::vector<float> block (2 * varnelQueueFrames), steady, interrupted;
    auto drainInto = [&] (Varnel* varnel, std::vector<float>& out) {
        const int available = varnel->framesAvailable();
        varnel->readOutput (block.data(), available);
        out.insert (out.end(), block.begin(), block.begin() + 2 * available);
    };
    for (auto* varnel : { &readEveryTime, &readOnceFull })
    {
        (*varnel)->writeInput (input.data(), 2048, 0);
        (*varnel)->process();
        (*varnel)->setFreeze (true);
    }

    int previous = 0;
    for (int call = 0; call < 2000; ++call)
    {
        readEveryTime->process();
        drainInto (readEveryTime.get(), steady);
        const int available = readOnceFull->process();
        ASSERT_LE (available, varnelQueueFrames);
        ASSERT_GE (available, previous);
        previous = available;
    }
    EXPECT_GT (previous, varnelQueueFrames - (4 * 256 + 4));

    drainInto (readOnceFull.get(), interrupted);
    while (interrupted.size() < steady.size())
    {
        readOnceFull->process();
        drainInto (readOnceFull.get(), interrupted);
    }
    interrupted.resize (steady.size());
    EXPECT_TRUE (interrupted == steady);
    EXPECT_GT (rms (slice (interrupted, interrupted.size() - 2048, 2048)), 0.1);
}
} // namespace
