// Random parameter changes every block, fed as the player feeds: the output stays finite and
// bounded and the audio calls never allocate. VARNEL_SOAK_SECONDS sets the length of audio per
// rate (default 20 s; the full soak is 600).
#include "RealTimeGuard.h"
#include "EngineMemory.h"
#include "SignalTools.h"
#include "VarnelInspector.h"

#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>
#include <cstdlib>
#include <random>

using namespace signal_tools;

namespace
{
double soakSeconds()
{
    const char* text = std::getenv ("VARNEL_SOAK_SECONDS");
    return text != nullptr ? std::atof (text) : 20.0;
}

// Rate and engine mode.
class EngineSoak : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P (EngineSoak, RandomParametersEveryBlockStayFiniteBoundedAndAllocationFree)
{
    const auto [rate, mode] = GetParam();
    const int channels = 2;
    const int blockFrames = 512;
    ScopedVarnel varnel (rate, channels, 1, mode);
    std::mt19937 random (1234u + (unsigned) rate);
    std::uniform_real_distribution<float> semitones (-24.0f, 24.0f), percent (25.0f, 400.0f), unit (0.0f, 1.0f);

    // A source with steady tones, noise bursts and silence, so onsets and decays both occur.
    const int sourceFrames = rate * 4;
    std::vector<float> source ((size_t) sourceFrames * channels);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    for (int i = 0; i < sourceFrames; ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            const int segment = i / (rate / 2) % 4;
            float v = 0.0f;
            if (segment == 0) v = 0.5f * (float) std::sin (twoPi * 330.0 * i / rate);
            if (segment == 1) v = noise (random);
            if (segment == 3) v = 0.3f * (float) std::sin (twoPi * (80.0 + ch * 1000.0) * i / rate);
            source[(size_t) i * channels + ch] = v;
        }

    std::vector<float> block ((size_t) blockFrames * channels);
    const long long engineAllocations = varnel::engineAllocationCount();
    const std::size_t heapAllocations = realtime_guard::forbiddenAllocations();
    const long long totalFrames = (long long) (soakSeconds() * rate);
    long long played = 0;
    int readPosition = 0;
    float peak = 0.0f;
    int nonFinite = 0;

    while (played < totalFrames)
    {
        realtime_guard::Scope noAllocation;
        varnel->setPitchSemitones (semitones (random));
        varnel->setFormantSemitones (unit (random) < 0.3f ? 0.0f : semitones (random));
        varnel->setSpeedPercent (percent (random));
        const bool freeze = unit (random) < 0.05f;
        varnel->setFreeze (freeze);

        // The player's loop: feed what is needed until a block's worth is ready. Frozen before
        // anything live was analysed, the engine has nothing to sustain: take what there is.
        while (varnel->framesAvailable() < blockFrames)
        {
            const int need = varnel->framesNeeded();
            const int waiting = varnel->framesAvailable();
            if (readPosition + need > sourceFrames)
                readPosition = 0;
            const int direction = unit (random) < 0.1f ? 1 : 0;
            varnel->writeInput (source.data() + (size_t) readPosition * channels, need, direction);
            readPosition += need;
            varnel->setFreeze (freeze);
            if (varnel->process() == waiting && need == 0)
                break;
        }
        std::fill (block.begin(), block.end(), 0.0f);
        varnel->readOutput (block.data(), std::min (blockFrames, varnel->framesAvailable()));
        for (float v : block)
        {
            nonFinite += std::isfinite (v) ? 0 : 1;
            peak = std::max (peak, std::fabs (v));
        }
        played += blockFrames;
        if (unit (random) < 0.002f)
            varnel->reset();
    }

    {
        realtime_guard::Scope noAllocation;
        varnel->setFreeze (false);
        varnel->flush();
    }

    EXPECT_EQ (nonFinite, 0);
    // Shifts of pitch, speed and formant move energy around without making it. Extreme formant
    // shifts brighten the abrupt onsets of pure tones into short bursts, and the fine mode gives
    // back the power its frames lose to each other when every block brings new settings. Peaks
    // measured over this run's 20 s: 1.4 and 1.5 times the source's (classic, 44.1 and 96 kHz),
    // 1.9 and 2.9 (fine); over ten minutes 2.4 to 2.9 in every case.
    float sourcePeak = 0.0f;
    for (float v : source)
        sourcePeak = std::max (sourcePeak, std::fabs (v));
    const float bound = soakSeconds() <= 20.0 && mode == varnelClassicMode ? 2.0f : 3.5f;
    EXPECT_LT (peak, bound * sourcePeak);
    EXPECT_EQ (varnel::engineAllocationCount(), engineAllocations);
    EXPECT_EQ (realtime_guard::forbiddenAllocations(), heapAllocations);
}

INSTANTIATE_TEST_SUITE_P (RatesAndModes, EngineSoak,
                          ::testing::Combine (::testing::Values (44100, 96000), ::testing::Values (varnelClassicMode, varnelFineMode)));

TEST (AllocationGuard, CountsAllocationsInsideAScope)
{
    const std::size_t before = realtime_guard::forbiddenAllocations();
    {
        realtime_guard::Scope scope;
        auto* leak = new std::vector<int> (3);
        delete leak;
    }
    EXPECT_GE (realtime_guard::forbiddenAllocations(), before + 2);
}
} // namespace
