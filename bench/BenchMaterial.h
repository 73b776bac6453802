#pragma once
// The benchmark material as the player gets it from a file: a reader over an in-memory WAV of
// the first `seconds` of the test signal.
#include "BenchSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>

namespace varnelbench
{
// `file` holds the WAV and must outlive the reader.
inline std::unique_ptr<juce::AudioFormatReader> materialReader (juce::MemoryBlock& file, int seconds)
{
    const int frames = std::min (seconds * sampleRate, sourceFrames);
    const auto& source = testSignal();
    juce::AudioBuffer<float> audio (numChannels, frames);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, source[(size_t) (i * numChannels + ch)]);

    juce::WavAudioFormat wav;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (file, false),
                                                                              sampleRate, (unsigned) numChannels, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::MemoryInputStream (file, false), true));
}
} // namespace varnelbench
