#pragma once
#include "Varnel.h"

#include <cmath>
#include <complex>
#include <vector>

// Test signals, a feeding loop that drives an engine the way the player does, and measurements
// of pitch, level and similarity.
namespace signal_tools
{
constexpr double twoPi = 6.283185307179586;

// Interleaved frames: every channel gets the same signal unless `channelPhase` offsets it.
inline std::vector<float> sine (double frequency, double rate, int frames, int channels = 1, float level = 0.5f)
{
    std::vector<float> out ((size_t) frames * channels);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            out[(size_t) i * channels + ch] = level * (float) std::sin (twoPi * frequency * i / rate);
    return out;
}

// A steady harmonic tone with partials falling at 1/k (a bright, voice-like spectrum).
inline std::vector<float> harmonicTone (double fundamental, double rate, int frames, int channels = 1, int partials = 8)
{
    std::vector<float> out ((size_t) frames * channels);
    for (int i = 0; i < frames; ++i)
    {
        double v = 0;
        for (int k = 1; k <= partials && k * fundamental < rate / 2; ++k)
            v += std::sin (twoPi * k * fundamental * i / rate + 0.3 * k) / k;
        for (int ch = 0; ch < channels; ++ch)
            out[(size_t) i * channels + ch] = (float) (0.3 * v);
    }
    return out;
}

inline std::vector<float> channel (const std::vector<float>& interleaved, int channels, int which)
{
    std::vector<float> out (interleaved.size() / channels);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = interleaved[i * channels + which];
    return out;
}

inline std::vector<float> slice (const std::vector<float>& x, size_t start, size_t length)
{
    return { x.begin() + (long) start, x.begin() + (long) std::min (x.size(), start + length) };
}

inline double rms (const std::vector<float>& x)
{
    double sum = 0;
    for (float v : x)
        sum += (double) v * v;
    return x.empty() ? 0.0 : std::sqrt (sum / (double) x.size());
}

// Signal-to-noise ratio of `actual` against `expected`, in dB, over their common length.
inline double snrDb (const std::vector<float>& expected, const std::vector<float>& actual)
{
    double signal = 0, noise = 0;
    const size_t n = std::min (expected.size(), actual.size());
    for (size_t i = 0; i < n; ++i)
    {
        signal += (double) expected[i] * expected[i];
        noise += ((double) actual[i] - expected[i]) * ((double) actual[i] - expected[i]);
    }
    return 10.0 * std::log10 (signal / std::max (noise, 1e-30));
}

// Magnitude of the Hann-windowed spectrum of x at an arbitrary frequency.
inline double magnitudeAt (const std::vector<float>& x, double frequency, double rate)
{
    std::complex<double> sum = 0;
    const std::complex<double> step = std::polar (1.0, -twoPi * frequency / rate);
    std::complex<double> phasor = 1;
    const double n = (double) x.size();
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * (double) i / n);
        sum += w * (double) x[i] * phasor;
        phasor *= step;
    }
    return std::abs (sum);
}

// The frequency of the strongest partial between low and high: a coarse scan, then a golden
// section search on the windowed spectrum's magnitude.
inline double peakFrequency (const std::vector<float>& x, double rate, double low, double high)
{
    const int steps = 200;
    double best = low, bestMagnitude = -1;
    for (int i = 0; i <= steps; ++i)
    {
        const double f = low + (high - low) * i / steps;
        const double m = magnitudeAt (x, f, rate);
        if (m > bestMagnitude)
        {
            bestMagnitude = m;
            best = f;
        }
    }
    double a = std::max (low, best - (high - low) / steps), b = std::min (high, best + (high - low) / steps);
    const double golden = 0.6180339887498949;
    for (int i = 0; i < 40; ++i)
    {
        const double c = b - golden * (b - a), d = a + golden * (b - a);
        if (magnitudeAt (x, c, rate) > magnitudeAt (x, d, rate))
            b = d;
        else
            a = c;
    }
    return 0.5 * (a + b);
}

inline double cents (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}

struct RunResult
{
    std::vector<float> output;
    int framesWritten = 0;
};

// Feeds `input` as the player does: before each process, exactly framesNeeded() frames; at the
// end the rest, then flush. `beforeWrite` may change parameters between writes.
template <typename BeforeWrite>
RunResult runThrough (Varnel* varnel, const std::vector<float>& input, int channels, BeforeWrite beforeWrite, bool flush = true)
{
    RunResult result;
    const int total = (int) (input.size() / channels);
    std::vector<float> block;
    auto drain = [&] {
        const int available = varnel->framesAvailable();
        block.resize ((size_t) available * channels);
        varnel->readOutput (block.data(), available);
        result.output.insert (result.output.end(), block.begin(), block.end());
    };
    while (true)
    {
        beforeWrite (result.framesWritten);
        const int need = varnel->framesNeeded();
        if (need <= 0 || result.framesWritten + need > total)
            break;
        varnel->writeInput (input.data() + (size_t) result.framesWritten * channels, need, 0);
        result.framesWritten += need;
        varnel->process();
        drain();
    }
    const int rest = total - result.framesWritten;
    if (rest > 0)
    {
        varnel->writeInput (input.data() + (size_t) result.framesWritten * channels, rest, 0);
        result.framesWritten += rest;
    }
    if (flush)
        varnel->flush();
    else
        varnel->process();
    drain();
    return result;
}

inline RunResult runThrough (Varnel* varnel, const std::vector<float>& input, int channels, bool flush = true)
{
    return runThrough (varnel, input, channels, [] (int) {}, flush);
}
} // namespace signal_tools
