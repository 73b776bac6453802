// Checks a captured WAV file for the end-to-end test: "tone FREQ" wants a steady tone at FREQ Hz
// (within 2 %) at a clear level on every channel, "silence" wants nothing above -60 dBFS.
// Prints what it measured; exits 0 when the expectation holds, 1 when not, 2 on bad use.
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
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3 || (std::strcmp (argv[2], "tone") == 0 && argc < 4))
    {
        std::fprintf (stderr, "usage: %s CAPTURE.wav tone FREQ | silence\n", argv[0]);
        return 2;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (argv[1])));
    if (reader == nullptr || reader->lengthInSamples < 1000)
    {
        std::fprintf (stderr, "cannot read a capture from %s\n", argv[1]);
        return 1;
    }

    const int frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, frames);
    reader->read (&audio, 0, frames, 0, true, true);

    const bool wantTone = std::strcmp (argv[2], "tone") == 0;
    const double expected = wantTone ? std::atof (argv[3]) : 0.0;
    bool ok = true;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float level = audio.getRMSLevel (ch, 0, frames);
        const double levelDb = 20.0 * std::log10 (std::max (level, 1e-9f));
        const double frequency = zeroCrossingFrequency (audio.getReadPointer (ch), frames, reader->sampleRate);
        std::printf ("channel %d: %.1f dBFS, %.1f Hz\n", ch, levelDb, frequency);
        if (wantTone)
            ok = ok && levelDb > -20.0 && std::fabs (frequency - expected) < 0.02 * expected;
        else
            ok = ok && levelDb < -60.0;
    }
    return ok ? 0 : 1;
}
