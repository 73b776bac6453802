#pragma once
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

// Turns an audio file into a sample at the rate it will play at, or says in one line what is
// wrong with the file. Keeps no state: any thread may decode, while the player plays on.
namespace sample_decoding
{
constexpr double lowestFileRate = 8000.0, highestFileRate = 384000.0;
constexpr int highestChannelCount = 8;

using Sample = std::shared_ptr<const juce::AudioBuffer<float>>;

struct Controls
{
    // Polled between slices of a few milliseconds of work; true ends the decoding as cancelled.
    std::function<bool()> shouldCancel;
    std::function<void (double)> setProgress; // 0..1
    // Called on the decoding thread as the sample fills in from its start, after each slice, with
    // the frames decoded so far: those before are final, those after silent until decoded. The
    // sample has its whole length and stays where it is from the first call on, so that it can
    // be played and shown while the rest is decoded.
    std::function<void (const Sample& sample, double rate, juce::int64 decodedFrames)> decodedSoFar;
};

// The rate to resample to, chosen knowing the file's own rate.
using RateChoice = std::function<double (double fileRate)>;

struct Result
{
    Sample sample = std::make_shared<const juce::AudioBuffer<float>>(); // at the chosen rate; empty unless decoded
    double rate = 0.0;               // the chosen rate
    juce::String problem;            // empty when decoded, else one line: what is wrong with the file

    bool decoded() const noexcept { return problem.isEmpty(); }
    bool cancelled() const;
};

Result decodeFile (const juce::File& file, juce::AudioFormatManager& formats, const RateChoice& rate,
                   const Controls& controls = {});

// For a reader opened elsewhere; its input stream's length stands for the file's size.
Result decode (juce::AudioFormatReader& reader, const RateChoice& rate, const Controls& controls = {});

// Why a sample of `frames` frames per channel at `fileRate`, resampled to `rate`, cannot be
// held; empty when it can.
juce::String lengthProblem (juce::int64 frames, int channels, double fileRate, double rate);
} // namespace sample_decoding
