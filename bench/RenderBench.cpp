// The offline render of the save job and varnel-render: one pass over a 10-second stereo
// 44.1 kHz sample through both configurations at different pitches, mixed. Reports seconds of
// audio rendered per second.
#include "BenchMaterial.h"
#include "OfflineRender.h"
#include "Player.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_OfflineRender (benchmark::State& state)
{
    juce::MemoryBlock file;
    const auto reader = varnelbench::materialReader (file, 10);
    Player player;
    if (! player.loadSample (*reader, varnelbench::sampleRate, EngineMode::classic))
    {
        state.SkipWithError ("load refused");
        return;
    }
    player.pitchA = 3.0f;
    player.pitchB = -5.0f;
    player.mixAmount = 0.5f;

    double seconds = 0;
    for (auto _ : state)
    {
        offline_render::renderRegion (player, nullptr, {});
        seconds += (double) player.sample().getNumSamples() / varnelbench::sampleRate;
    }
    state.counters["audio_seconds_per_second"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_OfflineRender)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace

BENCHMARK_MAIN();
