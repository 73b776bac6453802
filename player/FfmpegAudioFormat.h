#pragma once
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

// Compressed audio and the audio of video files, read through FFmpeg's libraries: the default
// audio stream of any container they know, trimmed as the container or the encoder's header
// says (encoder delay and padding), as 32-bit float.
class FfmpegAudioFormat final : public juce::AudioFormat
{
public:
    FfmpegAudioFormat();

    // Null when the stream holds no audio FFmpeg can decode; problemWith says why.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* source, bool deleteStreamIfOpeningFails) override;
    // One line: why no reader can be made of `source`; empty when one can.
    static juce::String problemWith (juce::InputStream& source);

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }
    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

// Most containers say the length of their audio only roughly, if at all: the reader decodes
// the whole stream into memory (4 bytes per sample: 106 MB for five minutes of stereo at
// 44.1 kHz, given back as a reader from start to end lets it go) and its length is exactly what
// was decoded. Until then, lengthInSamples is the
// container's estimate; a first read before decodeAll decodes everything, up to half the
// machine's memory, without a way to stop it.
class FfmpegAudioReader final : public juce::AudioFormatReader
{
public:
    ~FfmpegAudioReader() override;

    // Called with the frames decoded so far and the share of the file read; false stops the
    // decoding, keeping what was decoded. Returns whether it ran to the end.
    using CarryOn = std::function<bool (juce::int64 frames, double fraction)>;
    bool decodeAll (const CarryOn& carryOn);

    // The decoded audio before `frame` will not be read again: its memory goes back, so that a
    // file read once from its start to its end is not held twice. Reading it gives silence.
    void forgetBefore (juce::int64 frame);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    friend class FfmpegAudioFormat;
    struct Decoder;
    FfmpegAudioReader (juce::InputStream* source, std::unique_ptr<Decoder> decoder);

    std::unique_ptr<Decoder> decoder;
    std::vector<juce::AudioBuffer<float>> blocks; // decoded audio, blockFrames frames each but the last
    bool decoded = false;
};
