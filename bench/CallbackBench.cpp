// What recording costs the audio callback: the player's block with A and B on (44.1 kHz stereo,
// 512-frame blocks, ten minutes of looped audio) followed by the recorder's copy into its FIFO,
// against the same blocks without recording. Reports the longest block and the 99.9th percentile
// in wall time, since a recording's cost would show as waiting (a lock, a disk), not as work;
// and the frames the recorder lost. The recording goes to a WAV file in the temporary folder.
// The blocks run at a real-time priority, as an audio thread does, where the system allows it
// (as root, or with a real-time limit); the longest block is also given without the blocks in
// which the machine itself stalled (seen by a stall witness), which no program can avoid.
#include "BenchPlayer.h"
#include "BlockRecorder.h"
#include "StallWitness.h"

#include <pthread.h>
#include <sched.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace
{
struct Span
{
    double start = 0.0, end = 0.0;
};

// The machine's stalls, kept in memory made beforehand: the witness's report allocates nothing.
class StallLog
{
public:
    StallLog() : spans (100000) {}

    void add (double woke, double lateMilliseconds)
    {
        const size_t index = count.fetch_add (1);
        if (index < spans.size())
            spans[index] = { woke - lateMilliseconds * 1.0e-3, woke };
    }

    bool overlaps (const Span& block) const
    {
        const size_t n = std::min (count.load(), spans.size());
        return std::any_of (spans.begin(), spans.begin() + (long) n,
                            [&] (const Span& stall) { return stall.start < block.end && stall.end > block.start; });
    }

private:
    std::vector<Span> spans;
    std::atomic<size_t> count { 0 };
};

// The calling thread at the priority of an audio thread, for as long as this lives.
class RealTimePriority
{
public:
    RealTimePriority()
    {
        pthread_getschedparam (pthread_self(), &oldPolicy, &oldParameters);
        sched_param parameters {};
        parameters.sched_priority = 10;
        granted = pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
    }
    ~RealTimePriority() { pthread_setschedparam (pthread_self(), oldPolicy, &oldParameters); }

    bool granted = false;

private:
    int oldPolicy = SCHED_OTHER;
    sched_param oldParameters {};
};

void BM_CallbackBlockTimes (benchmark::State& state)
{
    const bool recording = state.range (1) != 0;
    juce::MemoryBlock material;
    Player player;
    if (! varnelbench::loadMixedPlayer (player, material))
    {
        state.SkipWithError ("load refused");
        return;
    }

    constexpr int blockFrames = varnelbench::blockFrames;
    player.reserveBlocks (varnelbench::numChannels, blockFrames);
    player.setTransportState (Player::TransportRequest::start);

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
    std::vector<Span> spans ((size_t) blocks);
    StallLog stalls;
    bool realTime = false;
    for (auto _ : state)
    {
        const StallWitness witness (0.5, [&stalls] (double woke, double late) { stalls.add (woke, late); });
        const RealTimePriority priority;
        realTime = priority.granted;
        for (auto& span : spans)
        {
            span.start = StallWitness::steadySeconds();
            player.renderBlock (juce::AudioSourceChannelInfo (device));
            if (recorder != nullptr)
                recorder->push (device, 0, blockFrames);
            span.end = StallWitness::steadySeconds();
        }
    }

    const double lost = recorder != nullptr ? (double) recorder->close() : 0.0;
    recorder = nullptr;
    writer = nullptr;
    file.deleteFile();

    std::vector<double> microseconds, steadyMicroseconds;
    for (const auto& span : spans)
    {
        microseconds.push_back ((span.end - span.start) * 1.0e6);
        if (! stalls.overlaps (span))
            steadyMicroseconds.push_back (microseconds.back());
    }
    std::sort (microseconds.begin(), microseconds.end());
    state.counters["p99.9_us"] = microseconds[(size_t) (0.999 * (double) (microseconds.size() - 1))];
    state.counters["max_us"] = microseconds.back();
    state.counters["max_us_unstalled"] = steadyMicroseconds.empty() ? 0.0
                                                                   : *std::max_element (steadyMicroseconds.begin(), steadyMicroseconds.end());
    state.counters["stalled_blocks"] = (double) (microseconds.size() - steadyMicroseconds.size());
    state.counters["real_time"] = realTime ? 1.0 : 0.0;
    state.counters["lost_frames"] = lost;
}
// Arguments: seconds of audio rendered; 1 with recording, 0 without.
BENCHMARK (BM_CallbackBlockTimes)->Args ({ 600, 0 })->Args ({ 600, 1 })->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
