// The audio callback's work: renderBlock of the player, 44.1 kHz stereo, 512-frame blocks, with
// configurations A and B at different pitches, over ten minutes of looped audio. Reports the
// median, 99th and 99.9th percentile and the longest block time, and the 99.9th percentile as
// a share of the block period (11.6 ms). Times are the thread's CPU time, so that a shared,
// busy machine taking the core away does not count as work.
#include "BenchPlayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace
{
double threadMicroseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1e6 + (double) now.tv_nsec * 1e-3;
}

void BM_RenderBlockPercentiles (benchmark::State& state)
{
    juce::MemoryBlock file;
    Player player;
    if (! varnelbench::loadMixedPlayer (player, file))
    {
        state.SkipWithError ("load refused");
        return;
    }
    player.setTransportState (Player::TransportRequest::start);

    constexpr int blockFrames = varnelbench::blockFrames;
    const int blocks = (int) state.range (0) * varnelbench::sampleRate / blockFrames;
    juce::AudioBuffer<float> device (varnelbench::numChannels, blockFrames);
    std::vector<double> microseconds ((size_t) blocks);

    for (auto _ : state)
    {
        for (auto& time : microseconds)
        {
            const double start = threadMicroseconds();
            player.renderBlock (juce::AudioSourceChannelInfo (device));
            time = threadMicroseconds() - start;
        }
    }

    std::sort (microseconds.begin(), microseconds.end());
    auto percentile = [&] (double p) { return microseconds[(size_t) (p * (double) (microseconds.size() - 1))]; };
    const double periodMicroseconds = 1e6 * blockFrames / varnelbench::sampleRate;
    state.counters["median_us"] = percentile (0.5);
    state.counters["p99_us"] = percentile (0.99);
    state.counters["p99.9_us"] = percentile (0.999);
    state.counters["max_us"] = microseconds.back();
    state.counters["p99.9_share_of_period"] = percentile (0.999) / periodMicroseconds;
}
// Argument: seconds of audio rendered.
BENCHMARK (BM_RenderBlockPercentiles)->Arg (600)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
