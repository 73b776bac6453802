// Checks a captured WAV file for the end-to-end test: "tone FREQ" wants a steady tone at FREQ Hz
// (within 2 %) at a clear level on every channel, "silence" wants nothing above -60 dBFS,
// "within RECORDING" wants the whole capture to appear, sample for sample, somewhere in the
// recording (both 16-bit: within two steps, for the two writers' rounding).
// Prints what it measured; exits 0 when the expectation holds, 1 when not, 2 on bad use or a
// capture it cannot read.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Sign changes per second over the middle of the capture: twice the frequency of a steady tone.
double zeroCrossingFrequency (const float* x, int frames, double rate)
{
    int crossings = 0;
    for (int i = 1; i < frames; ++i)
        crossings += (x[i - 1] < 0.0f) != (x[i] < 0.0f) ? 1 : 0;
    return crossings * rate / (2.0 * frames);
}

std::unique_ptr<juce::AudioBuffer<float>> readAudio (const char* path, double* rate = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
    if (reader == nullptr || reader->lengthInSamples < 1000)
    {
        std::fprintf (stderr, "cannot read audio from %s\n", path);
        return nullptr;
    }

    const int frames = (int) reader->lengthInSamples;
    auto audio = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, frames);
    reader->read (audio.get(), 0, frames, 0, true, true);
    if (rate != nullptr)
        *rate = reader->sampleRate;
    return audio;
}

// The largest difference between `part` and `whole` from frame `offset` on, giving up as soon as
// it exceeds `limit`.
float differenceAt (const juce::AudioBuffer<float>& part, const juce::AudioBuffer<float>& whole, int offset, int frames, float limit)
{
    float largest = 0.0f;
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < part.getNumChannels(); ++ch)
        {
            largest = std::max (largest, std::fabs (part.getSample (ch, i) - whole.getSample (ch, offset + i)));
            if (largest > limit)
                return largest;
        }
    return largest;
}

int checkWithin (const char* capturePath, const char* recordingPath)
{
    const auto capture = readAudio (capturePath);
    const auto recording = readAudio (recordingPath);
    if (capture == nullptr || recording == nullptr)
        return 1;
    if (capture->getNumChannels() != recording->getNumChannels())
    {
        std::printf ("%d channels captured, %d recorded\n", capture->getNumChannels(), recording->getNumChannels());
        return 1;
    }

    const float tolerance = 2.0f / 32768.0f;
    const int frames = capture->getNumSamples();
    for (int offset = 0; offset + frames <= recording->getNumSamples(); ++offset)
    {
        // The start of the capture places it; then all of it must match there.
        if (differenceAt (*capture, *recording, offset, 2048, tolerance) > tolerance)
            continue;

        const float largest = differenceAt (*capture, *recording, offset, frames, 1.0f);
        std::printf ("capture found at frame %d of the recording, largest difference %.1f steps of 16 bits\n",
                     offset, largest * 32768.0f);
        return largest <= tolerance ? 0 : 1;
    }
    std::printf ("the capture (%d frames) is nowhere in the recording (%d frames)\n", frames, recording->getNumSamples());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    const bool needsArgument = argc >= 3 && (std::strcmp (argv[2], "tone") == 0 || std::strcmp (argv[2], "within") == 0);
    if (argc < 3 || (needsArgument && argc < 4))
    {
        std::fprintf (stderr, "usage: %s CAPTURE.wav tone FREQ | silence | within RECORDING.wav\n", argv[0]);
        return 2;
    }

    if (std::strcmp (argv[2], "within") == 0)
        return checkWithin (argv[1], argv[3]);

    double rate = 0.0;
    const auto captured = readAudio (argv[1], &rate);
    if (captured == nullptr)
        return 2;
    const auto& audio = *captured;
    const int frames = audio.getNumSamples();

    const bool wantTone = std::strcmp (argv[2], "tone") == 0;
    const double expected = wantTone ? std::atof (argv[3]) : 0.0;
    bool ok = true;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float level = audio.getRMSLevel (ch, 0, frames);
        const double levelDb = 20.0 * std::log10 (std::max (level, 1e-9f));
        const double frequency = zeroCrossingFrequency (audio.getReadPointer (ch), frames, rate);
        std::printf ("channel %d: %.1f dBFS, %.1f Hz\n", ch, levelDb, frequency);
        if (wantTone)
            ok = ok && levelDb > -20.0 && std::fabs (frequency - expected) < 0.02 * expected;
        else
            ok = ok && levelDb < -60.0;
    }
    return ok ? 0 : 1;
}
