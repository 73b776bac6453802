// The tuning, key and rhythm estimates on five minutes of the music-like stereo test signal at
// 44.1 kHz, mixed down to mono as the loader does. The tuning and key estimates read at most 160
// frames, so their time should not grow with the length of the recording; the rhythm estimate
// reads all of it, and must stay within a few hundred milliseconds on the loader thread.

#include "BenchSignal.h"
#include "KeyEstimate.h"
#include "RhythmEstimate.h"
#include "TuningEstimate.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace
{
using namespace varnelbench;

const std::vector<float>& fiveMinutesMono()
{
    static const std::vector<float> mono = [] {
        const std::vector<float>& stereo = testSignal();
        std::vector<float> out (static_cast<std::size_t> (5 * 60 * sampleRate));
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            const std::size_t frame = i % static_cast<std::size_t> (sourceFrames);
            out[i] = 0.5f * (stereo[2 * frame] + stereo[2 * frame + 1]);
        }
        return out;
    }();
    return mono;
}

void BM_TuningEstimate (benchmark::State& state)
{
    const std::vector<float>& mono = fiveMinutesMono();
    for (auto _ : state)
    {
        const auto estimate = varnel::analysis::estimateTuning (mono.data(), mono.size(), sampleRate);
        benchmark::DoNotOptimize (estimate);
    }
}

void BM_KeyEstimate (benchmark::State& state)
{
    const std::vector<float>& mono = fiveMinutesMono();
    for (auto _ : state)
    {
        const auto estimate = varnel::analysis::estimateKey (mono.data(), mono.size(), sampleRate, 0.0);
        benchmark::DoNotOptimize (estimate);
    }
}

void BM_RhythmEstimate (benchmark::State& state)
{
    const std::vector<float>& mono = fiveMinutesMono();
    for (auto _ : state)
    {
        const auto estimate = varnel::analysis::estimateRhythm (mono.data(), mono.size(), sampleRate);
        benchmark::DoNotOptimize (estimate);
    }
}

BENCHMARK (BM_TuningEstimate)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_KeyEstimate)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RhythmEstimate)->Unit (benchmark::kMillisecond);
} // namespace
