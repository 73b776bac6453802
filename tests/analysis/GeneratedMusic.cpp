/*
 * Synthesises test signals at a fixed rate. addNotes sums sine partials for each note into the
 * caller's buffer, growing the buffer to fit and mixing over whatever is already there, while
 * silence, whiteNoise and pinkNoise return fresh buffers. When a voice asks for a vowel, vowelGain
 * shapes the partials' amplitudes with three resonance peaks. The noise is seeded, so equal seeds
 * give equal samples, and pinkNoise filters whiteNoise's output.
 */
#include "GeneratedMusic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace generated
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// A floor of 0.05 plus three peaks of the form height / (1 + ((hz − centre) / width)²). At 830 Hz,
// one width above the first centre, that peak adds 0.5 instead of 1.
double vowelGain (double hz)
{
    double gain = 0.05;
    for (const auto& [centre, width, height] : { std::array<double, 3> { 700.0, 130.0, 1.0 },
                                                 std::array<double, 3> { 1200.0, 150.0, 0.5 },
                                                 std::array<double, 3> { 2600.0, 250.0, 0.25 } })
        gain += height / (1.0 + std::pow ((hz - centre) / width, 2.0));
    return gain;
}
} // namespace

void addNotes (std::vector<float>& out, const std::vector<Note>& notes, const Voice& voice, double cents)
{
    for (std::size_t n = 0; n < notes.size(); ++n)
    {
        const Note& note = notes[n];
        const auto first = static_cast<std::size_t> (note.start * sampleRate);
        const auto length = static_cast<std::size_t> (note.duration * sampleRate);
        // out only grows, so calls may overlap or come in any order, and their notes add.
        out.resize (std::max (out.size(), first + length));
        // The cents offset shifts every note alike: midi 69 at +50 cents gives 440 × 2^(1/24) ≈
        // 452.9 Hz.
        const double f0 = 440.0 * std::exp2 ((note.midi - 69.0) / 12.0 + cents / 1200.0);
        const double vibratoStart = 0.7 * static_cast<double> (n); // notes catch the vibrato at different points
        const double fade = 0.02 * sampleRate;

        for (int k = 1; k <= voice.partials; ++k)
        {
            // A stiff-string stretch. With B = 1e-4, partial 8 is raised by sqrt(1.0064) ≈ 1.0032,
            // about 5.5 cents.
            const double fk = k * f0 * std::sqrt (1.0 + voice.inharmonicity * k * k);
            // With B ≥ 0, fk rises with k, so the first partial above 10 kHz ends the loop.
            if (fk > 10000.0)
                break;
            const double amplitude = voice.level / std::pow (k, voice.rolloff) * (voice.vowel ? vowelGain (fk) : 1.0);
            // Starting phases differ per partial, so the partials do not all peak together at
            // onset.
            double phase = 0.3 * k;
            for (std::size_t i = 0; i < length; ++i)
            {
                double bend = 1.0;
                if (voice.vibratoCents != 0.0)
                {
                    const double t = static_cast<double> (i) / sampleRate;
                    bend = std::exp2 (voice.vibratoCents / 1200.0 * std::sin (twoPi * voice.vibratoHz * t + vibratoStart));
                }
                // Phase is accumulated sample by sample rather than computed from t, so vibrato
                // bends the frequency without jumps in the waveform.
                phase += twoPi * fk * bend / sampleRate;
                // Fades are linear over 882 samples (20 ms) at each end; a note shorter than 40 ms
                // never reaches full level.
                const double envelope = std::min ({ 1.0, static_cast<double> (i) / fade, static_cast<double> (length - i) / fade });
                out[first + i] += static_cast<float> (amplitude * envelope * std::sin (phase));
            }
        }
    }
}

std::vector<float> silence (double seconds)
{
    return std::vector<float> (static_cast<std::size_t> (seconds * sampleRate), 0.0f);
}

std::vector<float> whiteNoise (double seconds, unsigned seed)
{
    std::mt19937 generator (seed);
    // A standard deviation of 0.1 keeps almost all samples well inside ±1.
    std::normal_distribution<float> gaussian (0.0f, 0.1f);
    std::vector<float> out (static_cast<std::size_t> (seconds * sampleRate));
    for (float& sample : out)
        sample = gaussian (generator);
    return out;
}

// White noise through Paul Kellett's economy filter: -3 dB per octave within about 1 dB.
std::vector<float> pinkNoise (double seconds, unsigned seed)
{
    // b0, b1 and b2 are three one-pole lowpass states whose weighted sum, plus a little of the
    // white input, tilts the spectrum.
    std::vector<float> out = whiteNoise (seconds, seed);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (float& sample : out)
    {
        const double white = sample;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        sample = static_cast<float> (0.5 * (b0 + b1 + b2 + white * 0.1848));
    }
    return out;
}
} // namespace generated
