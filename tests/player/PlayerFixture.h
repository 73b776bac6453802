#pragma once
#include "Player.h"
#include "Varnel.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Reaches the player's engines, read positions and chunk building for tests.
struct PlayerInspector
{
    static Varnel* engine (Player& f, int which) { return which == 0 ? f.feedA.engine : f.feedB.engine; }
    static juce::int64& readPosition (Player& f, int which) { return which == 0 ? f.feedA.readPosition : f.feedB.readPosition; }
    static bool& lastReversed (Player& f, int which) { return which == 0 ? f.feedA.lastReversed : f.feedB.lastReversed; }
    static bool& reversed (Player& f) { return f.reversed; }
    // As a live block builds A's next chunk, moving its read position on.
    static int fillChunk (Player& f, int frames)
    {
        f.looping = f.loopEnabled.load();
        f.passLimit = 0;
        return f.fillChunk (f.feedA, frames, true);
    }
    static const float* chunk (Player& f) { return f.current->chunk.get(); }
    static int capacity (Player& f) { return f.current->chunkCapacity; }
    // The mode of the engines the rendering thread plays through.
    static EngineMode engineMode (Player& f) { return f.current->mode; }
};

namespace player_test
{
constexpr double twoPi = 6.283185307179586;

// A reader over an in-memory float WAV, as loadSample receives from a file.
inline std::unique_ptr<juce::AudioFormatReader> makeReader (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat wav;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (block, false),
                                                                              rate, (unsigned) audio.getNumChannels(), 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    // The stream keeps its own copy of the file, and the reader owns the stream.
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (new juce::MemoryInputStream (block.getData(), block.getSize(), true), true));
}

// Channel ch is a sine of `frequency * (ch + 1)`, so channels can be told apart.
inline juce::AudioBuffer<float> tones (int channels, int frames, double rate, double frequency = 440.0, float level = 0.5f)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, level * (float) std::sin (twoPi * frequency * (ch + 1) * i / rate));
    return audio;
}

inline double rmsOf (const std::vector<float>& x, size_t start, size_t length)
{
    double sum = 0;
    length = std::min (length, x.size() - std::min (x.size(), start));
    for (size_t i = start; i < start + length; ++i)
        sum += (double) x[i] * x[i];
    return length == 0 ? 0.0 : std::sqrt (sum / (double) length);
}

// Number of sign changes per second: twice the frequency of a steady tone.
inline double zeroCrossingFrequency (const float* x, int frames, double rate)
{
    int crossings = 0;
    for (int i = 1; i < frames; ++i)
        crossings += (x[i - 1] < 0.0f) != (x[i] < 0.0f) ? 1 : 0;
    return crossings * rate / (2.0 * frames);
}

// The frame index itself, scaled: shows exactly which frames a chunk carried.
inline juce::AudioBuffer<float> ramp (int channels, int frames)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, (float) i + 0.5f * (float) ch);
    return audio;
}

class PlayerTest : public ::testing::Test
{
protected:
    // 1 when the player raised its change flag since the last call, as the message thread
    // sees it: any number of changes in between show as one.
    int takeChanges() { return player.takeChange() ? 1 : 0; }

    bool load (const juce::AudioBuffer<float>& audio, double fileRate, double deviceRate, EngineMode mode = EngineMode::classic)
    {
        auto reader = makeReader (audio, fileRate);
        return player.loadSample (*reader, deviceRate, mode);
    }

    // Posts a transport request and acts on it, as the next block would.
    void request (Player::TransportRequest transportRequest)
    {
        player.setTransportState (transportRequest);
        player.applyPendingRequest();
    }

    // One device block of `frames` frames and `channels` channels.
    juce::AudioBuffer<float> renderDeviceBlock (int channels, int frames)
    {
        juce::AudioBuffer<float> block (channels, frames);
        player.renderBlock (juce::AudioSourceChannelInfo (block));
        return block;
    }

    // Plays until stopped (or `maxBlocks`), appending channel 0 of every block.
    std::vector<float> playToEnd (int blockFrames, int maxBlocks = 10000, int channels = 1)
    {
        std::vector<float> out;
        for (int b = 0; b < maxBlocks && player.isActive(); ++b)
        {
            const auto block = renderDeviceBlock (channels, blockFrames);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockFrames);
        }
        return out;
    }

    Player player;
};
} // namespace player_test
