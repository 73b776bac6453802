// The offline render of the save job and varnel-render: one pass over a 10-second stereo
// 44.1 kHz sample through both configurations at different pitches, mixed. Reports seconds of
// audio rendered per second.
#include "BenchSignal.h"
#include "OfflineRender.h"
#include "WaveToVarnel.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

namespace
{
// The first 10 s of the benchmark material, as a reader like the one a file gives.
std::unique_ptr<juce::AudioFormatReader> materialReader (juce::MemoryBlock& file)
{
    constexpr int frames = 10 * varnelbench::sampleRate;
    const auto& source = varnelbench::testSignal();
    juce::AudioBuffer<float> audio (varnelbench::numChannels, frames);
    for (int ch = 0; ch < varnelbench::numChannels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, source[(size_t) (i * varnelbench::numChannels + ch)]);

    juce::WavAudioFormat wav;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (file, false),
                                                                              varnelbench::sampleRate, (unsigned) varnelbench::numChannels, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::MemoryInputStream (file, false), true));
}

void BM_OfflineRender (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MemoryBlock file;
    const auto reader = materialReader (file);
    WaveToVarnel feeder;
    if (! feeder.loadSample (*reader, varnelbench::sampleRate))
    {
        state.SkipWithError ("load refused");
        return;
    }
    feeder.pitchA = 3.0f;
    feeder.pitchB = -5.0f;
    feeder.mixAmount = 0.5f;

    double seconds = 0;
    for (auto _ : state)
    {
        offline_render::renderRegion (feeder, nullptr, {});
        seconds += (double) feeder.sampleStore.getNumSamples() / varnelbench::sampleRate;
    }
    state.counters["audio_seconds_per_second"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_OfflineRender)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace

BENCHMARK_MAIN();
