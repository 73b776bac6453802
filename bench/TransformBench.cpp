// The engine's Hartley transform beside FFTW's Hartley transform (FFTW_DHT) of the same sizes.
// Time per iteration is time per transform; items are points, so items/s compare directly.

#include "EngineMemory.h"
#include "HartleyTransform.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

namespace
{
std::vector<float> randomSignal (int n)
{
    std::mt19937 generator (12345u);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> x (static_cast<std::size_t> (n));
    for (float& v : x)
        v = distribution (generator);
    return x;
}

// Transforming in place over and over multiplies the data by about sqrt(n) each time; a fresh
// copy every eighth transform keeps it far from overflow at a small amortised cost, the same for
// both contenders.
constexpr long refreshInterval = 8;

void report (benchmark::State& state, int n)
{
    state.SetItemsProcessed (state.iterations() * n);
}

void BM_VarnelFht (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    const HartleyTransform transform (n);
    if (! transform.isValid())
    {
        state.SkipWithError ("transform construction failed");
        return;
    }

    const std::vector<float> input = randomSignal (n);
    auto* x = static_cast<float*> (varnel::allocateEngineMemory ("bench buffer", input.size() * sizeof (float)));
    std::copy (input.begin(), input.end(), x);

    long count = 0;
    for (auto _ : state)
    {
        if (++count % refreshInterval == 0)
            std::copy (input.begin(), input.end(), x);
        transform.fht (x);
        benchmark::DoNotOptimize (x);
        benchmark::ClobberMemory();
    }

    report (state, n);
    varnel::releaseEngineMemory (x);
}

void BM_FftwDht (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    auto* x = static_cast<float*> (fftwf_malloc (static_cast<std::size_t> (n) * sizeof (float)));
    // FFTW_MEASURE overwrites the array while planning, so the data goes in afterwards.
    fftwf_plan plan = fftwf_plan_r2r_1d (n, x, x, FFTW_DHT, FFTW_MEASURE);
    if (plan == nullptr)
    {
        fftwf_free (x);
        state.SkipWithError ("FFTW planning failed");
        return;
    }

    const std::vector<float> input = randomSignal (n);
    std::copy (input.begin(), input.end(), x);

    long count = 0;
    for (auto _ : state)
    {
        if (++count % refreshInterval == 0)
            std::copy (input.begin(), input.end(), x);
        fftwf_execute (plan);
        benchmark::DoNotOptimize (x);
        benchmark::ClobberMemory();
    }

    report (state, n);
    fftwf_destroy_plan (plan);
    fftwf_free (x);
}
} // namespace

BENCHMARK (BM_VarnelFht)->RangeMultiplier (2)->Range (1024, 8192);
BENCHMARK (BM_FftwDht)->RangeMultiplier (2)->Range (1024, 8192);
