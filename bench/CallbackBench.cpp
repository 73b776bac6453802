// What recording costs the audio callback: the feeder's block with A and B on (44.1 kHz stereo,
// 512-frame blocks, ten minutes of looped audio) followed by the recorder's copy into its FIFO,
// against the same blocks without recording. Reports the longest block and the 99.9th percentile
// in wall time, since a recording's cost would show as waiting (a lock, a disk), not as work;
// and the frames the recorder lost. The recording goes to a WAV file in the temporary folder.
#include "BenchFeeder.h"
#include "BlockRecorder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
void BM_CallbackBlockTimes (benchmark::State& state)
{
    const bool recording = state.range (1) != 0;
    juce::MemoryBlock material;
    Feeder feeder;
    if (! varnelbench::loadMixedFeeder (feeder, material))
    {
        state.SkipWithError ("load refused");
        return;
    }

    constexpr int blockFrames = varnelbench::blockFrames;
    feeder.reserveBlocks (varnelbench::numChannels, blockFrames);
    feeder.setTransportState (Feeder::startRequest);

    const auto file = juce::File::createTempFile ("varnel-callback-bench.wav");
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<BlockRecorder> recorder;
    if (recording)
    {
        writer.reset (juce::WavAudioFormat().createWriterFor (file.createOutputStream().release(), varnelbench::sampleRate,
                                                              (unsigned) varnelbench::numChannels, 16, {}, 0));
        recorder = std::make_unique<BlockRecorder> (*writer);
    }

    const int blocks = (int) state.range (0) * varnelbench::sampleRate / blockFrames;
    juce::AudioBuffer<float> device (varnelbench::numChannels, blockFrames);
    std::vector<double> microseconds ((size_t) blocks);
    for (auto _ : state)
    {
        for (auto& time : microseconds)
        {
            const auto start = std::chrono::steady_clock::now();
            feeder.renderBlock (juce::AudioSourceChannelInfo (device));
            if (recorder != nullptr)
                recorder->push (device, 0, blockFrames);
            time = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        }
    }

    const double lost = recorder != nullptr ? (double) recorder->close() : 0.0;
    recorder = nullptr;
    writer = nullptr;
    file.deleteFile();

    std::sort (microseconds.begin(), microseconds.end());
    state.counters["p99.9_us"] = microseconds[(size_t) (0.999 * (double) (microseconds.size() - 1))];
    state.counters["max_us"] = microseconds.back();
    state.counters["lost_frames"] = lost;
}
// Arguments: seconds of audio rendered; 1 with recording, 0 without.
BENCHMARK (BM_CallbackBlockTimes)->Args ({ 600, 0 })->Args ({ 600, 1 })->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
