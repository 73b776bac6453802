// Repaint time of the waveform for a one-hour stereo sample at 48 kHz, at zooms from the whole
// hour down to the finest (4 frames per column), in the main window's 992 x 244 view, with the
// markers, three named loops, the ruler and the needle; and the time to build the peaks once.
// A repaint must stay far below the 16.7 ms of a frame at 60 Hz.

#include "Waveform.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int rate = 48000;
constexpr int hour = 3600 * rate;

// Noise under a slow swell, made cheaply: a linear congruential generator.
std::shared_ptr<const juce::AudioBuffer<float>> oneHourStereo()
{
    static const auto sample = [] {
        auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, hour);
        juce::uint32 state = 1;
        for (int channel = 0; channel < 2; ++channel)
        {
            float* data = buffer->getWritePointer (channel);
            for (int i = 0; i < hour; ++i)
            {
                state = state * 1664525u + 1013904223u;
                const float swell = 0.2f + 0.7f * (float) ((i / rate) % 97) / 97.0f;
                data[i] = swell * ((float) (state >> 8) / 8388608.0f - 1.0f);
            }
        }
        return std::shared_ptr<const juce::AudioBuffer<float>> (std::move (buffer));
    }();
    return sample;
}

const PeakCache& oneHourPeaks()
{
    static const auto peaks = PeakCache::build (oneHourStereo(), rate);
    return peaks;
}

void BM_BuildPeaks (benchmark::State& state)
{
    const auto sample = oneHourStereo();
    for (auto _ : state)
        benchmark::DoNotOptimize (PeakCache::build (sample, rate));
}

// The argument is how many times the view is halved around the needle from the whole hour; 16
// reaches the finest zoom.
void BM_Repaint (benchmark::State& state)
{
    Waveform waveform;
    waveform.setSize (992, 244);
    waveform.setPeaks (PeakCache (oneHourPeaks()), "one hour.wav");
    waveform.setEndMarker ((juce::int64) hour * 3 / 4);
    waveform.setStartMarker ((juce::int64) hour * 4321 / 10000);
    const juce::int64 length = hour;
    waveform.setLoops ({ { "intro", 0, length / 10 }, { "verse", length / 3, length / 2 }, { "solo", length * 43 / 100, length * 44 / 100 } }, 1);
    for (int i = 0; i < state.range (0); ++i)
        waveform.zoomIn();

    juce::Image image (juce::Image::RGB, 992, 244, false);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        waveform.paintEntireComponent (g, false);
    }
    state.counters["frames_per_column"] = waveform.viewport().framesPerPixel();
}
} // namespace

BENCHMARK (BM_BuildPeaks)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_Repaint)->Unit (benchmark::kMillisecond)->Arg (0)->Arg (4)->Arg (8)->Arg (12)->Arg (16);
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
