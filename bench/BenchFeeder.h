#pragma once
// The feeder as the callback benchmarks play it: the benchmark material looped, configurations A
// and B at different pitches (and B's formant moved), mixed half and half.
#include "BenchMaterial.h"
#include "Feeder.h"

namespace varnelbench
{
// `file` holds the material's WAV while it loads; false when the feeder refuses it.
inline bool loadMixedFeeder (Feeder& feeder, juce::MemoryBlock& file)
{
    const auto reader = materialReader (file, sourceFrames / sampleRate);
    if (! feeder.loadSample (*reader, sampleRate, EngineMode::classic))
        return false;
    feeder.pitchA = 4.0f;
    feeder.pitchB = -7.0f;
    feeder.formantB = 7.0f;
    feeder.mixAmount = 0.5f;
    feeder.loopEnabled = true;
    return true;
}
} // namespace varnelbench
