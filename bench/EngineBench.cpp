// One stereo high-quality engine at 44.1 kHz, fed the way the player feeds it: per 512-frame
// output block, input goes in as the engine asks for it until a block is ready. Each iteration
// renders about a second of audio, carrying on from the previous one. rt_factor is seconds of
// audio produced per CPU second; above 1 the mode keeps up with playback on one core.

#include "BenchSignal.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace
{
using namespace varnelbench;

constexpr int blocksPerIteration = 86; // 44032 frames, just under a second

void BM_EngineRealTime (benchmark::State& state)
{
    const Mode& mode = modes[static_cast<std::size_t> (state.range (0))];
    state.SetLabel (mode.name);
    const std::vector<float>& source = testSignal();

    const char* error = nullptr;
    Varnel* engine = createModeEngine (mode, &error);
    if (engine == nullptr)
    {
        state.SkipWithError (error);
        return;
    }

    std::vector<float> output;
    int position = 0;
    long long framesProduced = 0;

    for (auto _ : state)
    {
        renderVarnelBlocks (*engine, source, position, output, blocksPerIteration);
        framesProduced += static_cast<long long> (blocksPerIteration) * blockFrames;
    }

    // As a rate, the counter is divided by the benchmark's CPU time (wall time only under
    // UseRealTime, which stays off here): audio seconds per CPU second.
    state.counters["rt_factor"] = benchmark::Counter (static_cast<double> (framesProduced) / sampleRate,
                                                      benchmark::Counter::kIsRate);
    destroyVarnel (&engine);
}

BENCHMARK (BM_EngineRealTime)->DenseRange (0, static_cast<int> (modes.size()) - 1)->Unit (benchmark::kMillisecond);
} // namespace
