/*
 * Builds test signals (Gaussian noise, decaying click trains, synthetic vowels) and measures how
 * an output compares with the input it came from: click spread and pre-echo, tone purity,
 * spectral-envelope distance and shift, level change, texture and onset timing. Every measure is
 * built from a few shared helpers: a radix-2 FFT class, a median that returns NaN when empty,
 * per-frame power summed over channels, and a 1 ms RMS envelope made with prefix sums. Measures
 * that match output to input map each input time t to t / speed in the output, then search a small
 * range of offsets or lags. Where nothing can be measured, a result is NaN or is left at its
 * default.
 */
#include "SoundMeasures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <random>

namespace sound_measures
{
namespace
{
constexpr double pi = 3.141592653589793;
// Returned whenever a measure has nothing to work on, such as an empty median or a range with no
// valid bins.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using Complex = std::complex<double>;

// In-place radix-2 complex FFT, unnormalised both ways; enough for the measures' fixed sizes.
class Fft
{
public:
    // Precomputes the n/2 twiddles e^(-2πik/n) and the bit-reversal permutation, so each transform
    // only does butterflies. The algorithm assumes n is a power of two.
    explicit Fft (int size) : n (size), twiddles ((size_t) size / 2), reversed ((size_t) size)
    {
        for (int i = 0; i < n / 2; ++i)
            twiddles[(size_t) i] = std::polar (1.0, -2.0 * pi * i / n);
        // bits is the smallest count with 2^bits >= n; n = 8 gives bits = 3.
        int bits = 0;
        while ((1 << bits) < n)
            ++bits;
        // Reverses the low `bits` bits of each index: with n = 8, 1 (001) maps to 4 (100) and 3
        // (011) maps to 6 (110).
        for (int i = 0; i < n; ++i)
        {
            int r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((i >> b) & 1) << (bits - 1 - b);
            reversed[(size_t) i] = r;
        }
    }

    // x must hold n values. The inverse uses conjugate twiddles and does not divide by n, so
    // callers scale the result themselves, as spectralEnvelopes does.
    void transform (std::vector<Complex>& x, bool inverse) const
    {
        // Swaps only when i < reversed[i], so each pair is exchanged once; a second swap would
        // undo the first.
        for (int i = 0; i < n; ++i)
            if (i < reversed[(size_t) i])
                std::swap (x[(size_t) i], x[(size_t) reversed[(size_t) i]]);
        for (int length = 2; length <= n; length *= 2)
        {
            // stride picks this stage's twiddles from the full table: at length n it steps by 1,
            // and at length 2 only twiddles[0] = 1 is used.
            const int half = length / 2, stride = n / length;
            for (int start = 0; start < n; start += length)
                for (int k = 0; k < half; ++k)
                {
                    Complex w = twiddles[(size_t) (k * stride)];
                    if (inverse)
                        w = std::conj (w);
                    // Butterfly: the top output gets a + w·b and the bottom gets a − w·b, both
                    // written in place.
                    const Complex a = x[(size_t) (start + k)];
                    const Complex b = x[(size_t) (start + k + half)] * w;
                    x[(size_t) (start + k)] = a + b;
                    x[(size_t) (start + k + half)] = a - b;
                }
        }
    }

private:
    int n;
    std::vector<Complex> twiddles;
    std::vector<int> reversed;
};

// Takes v by value, so sorting leaves the caller's vector untouched. An even count averages the
// middle two: {1, 3, 5, 7} gives 4.
double median (std::vector<double> v)
{
    if (v.empty())
        return nan;
    std::sort (v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Per-frame power, all channels summed.
std::vector<double> power (const std::vector<float>& x, int channels)
{
    // The frame count is size / channels, so a trailing partial frame is dropped.
    std::vector<double> p (x.size() / (size_t) channels, 0.0);
    for (size_t i = 0; i < p.size(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            p[i] += (double) x[i * (size_t) channels + (size_t) ch] * x[i * (size_t) channels + (size_t) ch];
    return p;
}

// RMS of a centred moving average of `width` samples of the power: i - width/2 .. i + width - 1 -
// width/2, zeros outside (numpy's convolve "same").
std::vector<double> rmsEnvelope (const std::vector<double>& p, int width)
{
    // Prefix sums let each window sum cost two lookups however wide the window is.
    std::vector<double> prefix (p.size() + 1, 0.0);
    for (size_t i = 0; i < p.size(); ++i)
        prefix[i + 1] = prefix[i] + p[i];
    std::vector<double> env (p.size());
    const long n = (long) p.size();
    for (long i = 0; i < n; ++i)
    {
        // The window [i − width/2, i + width − width/2) is clipped at the ends but still divided
        // by the full width, as if padded with zeros. With width 48 and i = 0, only 24 frames are
        // summed, then divided by 48.
        const long a = std::max (0L, i - width / 2), b = std::min (n, i + width - width / 2);
        // Clamps at zero because subtracting prefix sums can round a tiny bit below zero, and sqrt
        // would then give NaN.
        env[(size_t) i] = std::sqrt (std::max (0.0, (prefix[(size_t) b] - prefix[(size_t) a]) / width));
    }
    return env;
}

// spreadMs is the time from 10 % to 90 % of the window's cumulative energy; preEchoDb is the share
// of energy that comes more than 1 ms before the onset.
struct OneClick
{
    double spreadMs, preEchoDb;
};

// One click window [c - before, c + after) of the power p and its 1 ms envelope.
std::optional<OneClick> measureOneClick (const std::vector<double>& p, const std::vector<double>& env, double rate,
                                         long c, long before, long after)
{
    // Clips the window to the signal; an empty or silent window gives nullopt, which measureClicks
    // records as NaN.
    const long a = std::max (c - before, 0L), b = std::min (c + after, (long) p.size());
    if (b <= a)
        return std::nullopt;
    double total = 0;
    for (long i = a; i < b; ++i)
        total += p[(size_t) i];
    if (total <= 0)
        return std::nullopt;

    // Each of t10 and t90 is the first frame where the running energy reaches its share of the
    // total.
    long t10 = -1, t90 = -1;
    double cumulative = 0;
    for (long i = a; i < b; ++i)
    {
        cumulative += p[(size_t) i];
        if (t10 < 0 && cumulative >= 0.1 * total)
            t10 = i;
        if (t90 < 0 && cumulative >= 0.9 * total)
            t90 = i;
    }
    if (t90 < 0) // rounding left the sum short of 90 %
        t90 = b - 1;

    // The onset is the first frame in the window where the envelope reaches half of the window's
    // envelope peak.
    const double peak = *std::max_element (env.begin() + a, env.begin() + b);
    long onset = a;
    while (onset < b && env[(size_t) onset] < 0.5 * peak)
        ++onset;
    // Energy from the window start up to 1 ms before the onset (48 frames at 48 kHz) counts as
    // pre-echo; an onset within 1 ms of the start gives none.
    double before1ms = 0;
    for (long i = a; i < onset - (long) (0.001 * rate); ++i)
        before1ms += p[(size_t) i];
    // Spread example at 48 kHz: t10 = 1000 and t90 = 1480 give 480 / 48000 · 1000 = 10 ms. The
    // 1e-12 floor makes "no pre-echo" read −120 dB instead of −infinity.
    return OneClick { (double) (t90 - t10) / rate * 1000.0, 10.0 * std::log10 (std::max (before1ms / total, 1e-12)) };
}

// Symmetric windows, as numpy and scipy make them.
std::vector<double> hann (int n)
{
    // Divides by n − 1, so both end samples are exactly zero.
    std::vector<double> w ((size_t) n);
    for (int i = 0; i < n; ++i)
        w[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * i / (n - 1));
    return w;
}

std::vector<double> blackmanHarris (int n)
{
    std::vector<double> w ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // Four-term Blackman-Harris, symmetric like hann().
        const double t = 2.0 * pi * i / (n - 1);
        w[(size_t) i] = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
    }
    return w;
}

// The output moved earlier by `lag` frames (later, with leading zeros, when negative).
std::vector<float> shiftedEarlier (const std::vector<float>& x, long lag)
{
    // A positive lag drops the first lag frames; the min makes a lag past the end return an empty
    // vector.
    if (lag >= 0)
        return { x.begin() + std::min ((long) x.size(), lag), x.end() };
    // A negative lag prepends −lag zeros, so the output starts later.
    std::vector<float> out ((size_t) -lag, 0.0f);
    out.insert (out.end(), x.begin(), x.end());
    return out;
}

// The two signals' envelopes paired frame by frame, and the input frames loud enough to count.
struct PairedEnvelopes
{
    // frames lists the indexes of input frames loud enough to count; bandLow..bandHigh is the 100
    // Hz to 4 kHz range in envelope bins.
    SpectralEnvelopes in, out;
    std::vector<size_t> frames;
    size_t bandLow = 0, bandHigh = 0; // bins, inclusive
};

PairedEnvelopes pairEnvelopes (const std::vector<float>& input, const std::vector<float>& output, double rate,
                               std::optional<long> lag)
{
    PairedEnvelopes paired;
    paired.in = spectralEnvelopes (input, rate);
    // An explicit lag is used as given; otherwise envelopeLagFrames estimates it. The output is
    // shifted before framing so that frame i of both signals covers the same material.
    paired.out = spectralEnvelopes (shiftedEarlier (output, lag ? *lag : envelopeLagFrames (input, output, rate)), rate);
    // Only frames both signals have are paired; with none, frames stays empty and the callers
    // return NaN.
    const size_t count = std::min (paired.in.db.size(), paired.out.db.size());
    if (count == 0)
        return paired;
    const double loudest = *std::max_element (paired.in.energy.begin(), paired.in.energy.begin() + (long) count);
    // Keeps frames within 25 dB of the loudest input frame. The 1e-30 keeps log10 finite on silent
    // frames.
    for (size_t i = 0; i < count; ++i)
        if (10.0 * std::log10 (paired.in.energy[i] + 1e-30) > 10.0 * std::log10 (loudest + 1e-30) - 25.0)
            paired.frames.push_back (i);
    // With a 20 Hz bin, the band runs from bin 5 to bin 200. The top is clamped to n/2, the last
    // bin each envelope holds.
    const double binHz = rate / envelopeFrameSize;
    paired.bandLow = (size_t) std::ceil (100.0 / binHz);
    paired.bandHigh = std::min ((size_t) std::floor (4000.0 / binHz), (size_t) envelopeFrameSize / 2);
    return paired;
}

// Mean over frames of the variance of E_out(f) - E_in(f / scale) across the band, dB squared.
double shiftCost (const PairedEnvelopes& paired, double semitones)
{
    // A shift of 12 semitones gives scale 2, so output bin j is compared with the input at bin j /
    // 2.
    const double scale = std::pow (2.0, semitones / 12.0);
    const size_t lastBin = (size_t) envelopeFrameSize / 2;
    double cost = 0;
    for (size_t frame : paired.frames)
    {
        const auto& in = paired.in.db[frame];
        const auto& out = paired.out.db[frame];
        double sum = 0, sumSquares = 0;
        int count = 0;
        for (size_t j = paired.bandLow; j <= paired.bandHigh; ++j)
        {
            // The input envelope is read at a fractional bin by linear interpolation between bins
            // i0 and i0 + 1.
            const double source = (double) j / scale;
            // Clamping i0 to lastBin − 1 keeps i0 + 1 inside the n/2 + 1 values. When source runs
            // past the end, fraction is capped at 1, so the last input value is held.
            const size_t i0 = std::min ((size_t) source, lastBin - 1);
            const double fraction = std::min (source - (double) i0, 1.0);
            const double d = out[j] - (in[i0] + fraction * (in[i0 + 1] - in[i0]));
            sum += d;
            sumSquares += d * d;
            ++count;
        }
        // Takes the variance of the differences, not their mean square, so a uniform gain change
        // costs nothing and only a change of shape counts.
        if (count > 0)
            cost += sumSquares / count - (sum / count) * (sum / count);
    }
    // The max avoids dividing by zero when no frames are loud.
    return cost / (double) std::max<size_t> (paired.frames.size(), 1);
}
} // namespace

// ---- Fixtures ------------------------------------------------------------------------------

std::vector<float> gaussianNoise (std::size_t frames, double rms, std::uint32_t seed)
{
    // Box-Muller on mt19937, whose sequence every standard library shares.
    std::mt19937 generator (seed);
    // Maps each 32-bit draw to (0, 1) with both ends excluded, so the log in Box-Muller never sees
    // zero.
    auto uniform = [&generator] { return ((double) generator() + 0.5) / 4294967296.0; };
    std::vector<float> out (frames);
    // Each pair of uniforms gives two independent normals, the cosine and the sine; for an odd
    // count the last sine is unused.
    for (size_t i = 0; i < frames; i += 2)
    {
        const double radius = std::sqrt (-2.0 * std::log (uniform())), angle = 2.0 * pi * uniform();
        out[i] = (float) (rms * radius * std::cos (angle));
        if (i + 1 < frames)
            out[i + 1] = (float) (rms * radius * std::sin (angle));
    }
    return out;
}

// Each click is seeded differently (seed + k), so the bursts vary but repeat exactly from run to
// run.
ClickTrain clickTrain (double rate, std::size_t frames, double spacingSeconds, double firstSeconds, double decayMs,
                       std::uint32_t seed)
{
    ClickTrain train;
    std::vector<double> y (frames, 0.0);
    // A burst lasts 20 ms or 20 decay constants, whichever is longer: decayMs = 5 gives 0.1 s,
    // which is 4800 frames at 48 kHz.
    const size_t length = (size_t) (std::max (0.020, 0.020 * decayMs) * rate);
    const double decayFrames = decayMs * 0.001 * rate;
    for (int k = 0;; ++k)
    {
        // Click times are truncated to whole frames and recorded as frame positions for
        // measureClicks.
        const size_t start = (size_t) ((firstSeconds + spacingSeconds * k) * rate);
        if (start >= frames)
            break;
        train.clickFrames.push_back ((double) start);
        const auto burst = gaussianNoise (length, 1.0, seed + (std::uint32_t) k);
        for (size_t i = 0; i < length && start + i < frames; ++i)
        {
            // The first sample is forced positive and at least 2, which gives every click the same
            // sharp leading spike above the noise tail.
            const double v = i == 0 ? std::abs (burst[0]) + 2.0 : burst[i];
            // Uses += so that tails running into the next click add up.
            y[start + i] += v * std::exp (-(double) i / decayFrames);
        }
    }
    // Normalises the peak to 0.5; an all-zero signal (no clicks) stays zero.
    double peak = 0;
    for (double v : y)
        peak = std::max (peak, std::abs (v));
    train.signal.resize (frames);
    for (size_t i = 0; i < frames; ++i)
        train.signal[i] = (float) (peak > 0 ? 0.5 * y[i] / peak : 0.0);
    return train;
}

std::vector<float> vowel (const Vowel& voice, double rate, std::size_t frames)
{
    // The fundamental at the top of the vibrato swing; the partial count is set from it so that no
    // harmonic aliases.
    const double highestF0 = voice.fundamentalHz * std::pow (2.0, std::abs (voice.vibratoCents) / 1200.0);
    // Keeps the top partial under 0.45·rate. At 48 kHz with 140 Hz and 20 cents, 21600 / 141.6
    // gives 152 partials.
    const int partials = std::max (1, (int) (0.45 * rate / highestF0));
    std::vector<double> y (frames);
    double phase = 0;
    for (size_t i = 0; i < frames; ++i)
    {
        // The instantaneous pitch swings sinusoidally by ±vibratoCents around the fundamental.
        const double f0 = voice.fundamentalHz
                          * std::pow (2.0, voice.vibratoCents / 1200.0 * std::sin (2.0 * pi * voice.vibratoHz * (double) i / rate));
        // The partials' phasors from the fundamental's, fresh each sample, so no error builds up.
        const Complex step = std::polar (1.0, phase);
        // z runs through e^(ikφ), so its imaginary part is sin(kφ); weighting by 1/k gives a
        // sawtooth-like source.
        Complex z = step;
        double v = 0;
        for (int k = 1; k <= partials; ++k, z *= step)
            v += z.imag() / k;
        y[i] = v;
        // The phase integrates the changing f0 and wraps at 2π, which keeps it small enough for
        // std::polar to stay precise.
        phase = std::fmod (phase + 2.0 * pi * f0 / rate, 2.0 * pi);
    }
    // Each formant is a two-pole resonator, and the formants are applied one after another.
    for (const Formant& formant : voice.formants)
    {
        const double f = formant.frequencyHz * voice.formantScale, bandwidth = formant.bandwidthHz * voice.formantScale;
        // The poles sit at radius e^(−πB/rate) and angle 2πf/rate. The choice of a makes a + b + c
        // = 1, so the gain at DC is 1.
        const double c = -std::exp (-2.0 * pi * bandwidth / rate);
        const double b = 2.0 * std::exp (-pi * bandwidth / rate) * std::cos (2.0 * pi * f / rate);
        const double a = 1.0 - b - c;
        double y1 = 0, y2 = 0;
        for (double& v : y)
        {
            const double out = a * v + b * y1 + c * y2;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    // A raised-cosine fade of 10 ms, or half the length if that is shorter, at both ends, so the
    // vowel starts and stops without a click.
    const size_t fade = std::min (frames / 2, (size_t) (0.010 * rate));
    for (size_t i = 0; i < fade; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (pi * (double) i / (double) fade);
        y[i] *= w;
        y[frames - 1 - i] *= w;
    }
    // Normalises so that the largest absolute sample equals voice.peak.
    double peak = 0;
    for (double v : y)
        peak = std::max (peak, std::abs (v));
    std::vector<float> out (frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = (float) (peak > 0 ? voice.peak * y[i] / peak : 0.0);
    return out;
}

std::vector<float> vowelSequence (double rate)
{
    // Three vowels, each with three formants given as frequency and bandwidth; each vowel lasts
    // 0.7 s at 140 Hz with 20 cents of vibrato.
    const std::vector<std::vector<Formant>> vowels { { { 700, 80 }, { 1200, 90 }, { 2600, 120 } },
                                                     { { 300, 60 }, { 2300, 100 }, { 3000, 120 } },
                                                     { { 350, 60 }, { 800, 80 }, { 2400, 120 } } };
    std::vector<float> out;
    for (const auto& formants : vowels)
    {
        Vowel voice;
        voice.fundamentalHz = 140.0;
        voice.vibratoCents = 20.0;
        voice.formants = formants;
        const auto part = vowel (voice, rate, (std::size_t) (0.7 * rate));
        out.insert (out.end(), part.begin(), part.end());
    }
    return out;
}

// Averages the channels, not sums them, so the level of a signal copied to every channel is
// unchanged.
std::vector<float> mixDown (const std::vector<float>& interleaved, int channels)
{
    std::vector<float> out (interleaved.size() / (size_t) channels);
    for (size_t i = 0; i < out.size(); ++i)
    {
        double sum = 0;
        for (int ch = 0; ch < channels; ++ch)
            sum += interleaved[i * (size_t) channels + (size_t) ch];
        out[i] = (float) (sum / channels);
    }
    return out;
}

// ---- Transients ----------------------------------------------------------------------------

std::vector<double> findClicks (const std::vector<float>& input, double rate, int channels)
{
    // The 1 ms envelope of the power summed over channels.
    const auto env = rmsEnvelope (power (input, channels), (int) (0.001 * rate));
    // A peak needs a neighbour on both sides.
    if (env.size() < 3)
        return {};
    // The threshold is 20 dB below the loudest envelope value, a factor of 0.1 in amplitude.
    const double threshold = *std::max_element (env.begin(), env.end()) * std::pow (10.0, -20.0 / 20.0);
    std::vector<size_t> candidates;
    // A local maximum is strictly above its left neighbour and at least its right one, so a flat
    // top counts once, at its first frame.
    for (size_t i = 1; i + 1 < env.size(); ++i)
        if (env[i] >= threshold && env[i] > env[i - 1] && env[i] >= env[i + 1])
            candidates.push_back (i);
    // The highest first; a lower peak closer than 0.1 s to a kept one goes.
    std::stable_sort (candidates.begin(), candidates.end(), [&env] (size_t a, size_t b) { return env[a] > env[b]; });
    // Greedy suppression: peaks are taken loudest first, and a peak within 0.1 s of one already
    // kept is dropped. The stable sort keeps the earlier frame first on a tie.
    const double distance = 0.1 * rate;
    std::vector<double> kept;
    for (size_t c : candidates)
        if (std::none_of (kept.begin(), kept.end(), [&] (double k) { return std::abs (k - (double) c) < distance; }))
            kept.push_back ((double) c);
    // Returned in time order as frame positions.
    std::sort (kept.begin(), kept.end());
    return kept;
}

ClickMeasures measureClicks (const std::vector<double>& inputClickFrames, const std::vector<float>& output,
                             double speed, double rate, int channels)
{
    ClickMeasures result;
    // With fewer than three clicks there are too few gaps for a reliable spacing, so the defaults
    // are returned.
    if (inputClickFrames.size() < 3)
        return result;
    const auto p = power (output, channels);
    const auto env = rmsEnvelope (p, (int) (0.001 * rate));
    const long length = (long) p.size();

    std::vector<double> gaps;
    for (size_t i = 1; i < inputClickFrames.size(); ++i)
        gaps.push_back (inputClickFrames[i] - inputClickFrames[i - 1]);
    // Output spacing is the median input gap divided by speed: gaps of 24000 frames at speed 0.5
    // give 48000.
    const double outputSpacing = median (gaps) / speed;
    // Windows run 60 ms before and 120 ms after each click, each capped at 45 % of the spacing, so
    // neighbouring windows never overlap.
    const long before = (long) std::min (0.060 * rate, 0.45 * outputSpacing);
    const long after = (long) std::min (0.120 * rate, 0.45 * outputSpacing);

    std::vector<long> expected;
    for (double t : inputClickFrames)
        expected.push_back ((long) (t / speed));
    double bestScore = -1;
    // Tries every offset from −0.1 s to +0.3 s and keeps the first one whose envelope values at
    // the expected click positions sum highest; this absorbs the engine's latency.
    for (long offset = (long) (-0.1 * rate); offset < (long) (0.3 * rate); ++offset)
    {
        double score = 0;
        for (long e : expected)
            if (e + offset >= 0 && e + offset < length)
                score += env[(size_t) (e + offset)];
        if (score > bestScore)
        {
            bestScore = score;
            result.offsetFrames = offset;
        }
    }

    std::vector<OneClick> measured;
    std::vector<double> energies;
    for (long e : expected)
    {
        const long c = e + result.offsetFrames;
        // Clicks whose full window would run off either end are skipped and do not count in
        // clicks.
        if (c - before < 0 || c + after > length)
            continue;
        ++result.clicks;
        energies.push_back (std::accumulate (p.begin() + (c - before), p.begin() + (c + after), 0.0));
        const auto one = measureOneClick (p, env, rate, c, before, after);
        // A NaN placeholder keeps measured aligned index for index with energies.
        measured.push_back (one ? *one : OneClick { nan, nan });
    }
    if (result.clicks == 0)
        return result;

    const double typical = median (energies);
    std::vector<double> spreads, preEchoes;
    for (size_t i = 0; i < measured.size(); ++i)
        if (energies[i] >= 0.1 * typical && ! std::isnan (measured[i].spreadMs))
        {
            spreads.push_back (measured[i].spreadMs);
            preEchoes.push_back (measured[i].preEchoDb);
        }
    result.lostFraction = 1.0 - (double) spreads.size() / result.clicks;
    // The medians are reported only when at least three clicks survive; otherwise they keep their
    // defaults.
    if (spreads.size() >= 3)
    {
        result.spreadMs = median (spreads);
        result.preEchoDb = median (preEchoes);
    }
    return result;
}

ClickMeasures measureClicks (const std::vector<float>& input, const std::vector<float>& output, double speed,
                             double rate, int channels)
{
    return measureClicks (findClicks (input, rate, channels), output, speed, rate, channels);
}

// ---- Steady tones --------------------------------------------------------------------------

double purityDb (const std::vector<float>& tone, double rate, double skipSeconds, bool fundamentalOnly,
                 double fundamentalHz)
{
    // Frames of 8192 samples are zero-padded to 32768 for finer bins and taken every 4096 samples.
    constexpr int n = 8192, pad = 4, nfft = n * pad, hop = 4096;
    const long skip = (long) (skipSeconds * rate);
    // skipSeconds is dropped from both ends, so onsets and fades are not measured.
    const long usable = (long) tone.size() - 2 * skip;
    const Fft fft (nfft);
    const auto window = blackmanHarris (n);
    const size_t bins = nfft / 2 + 1;
    const size_t low20 = (size_t) (20.0 * nfft / rate);
    // The peak search runs from 0.97 to 1.03 times a given fundamental. At 48 kHz and 440 Hz that
    // is bins 291 to 310, with the top exclusive. Without a fundamental, it runs from 20 Hz to 1
    // kHz below Nyquist.
    const size_t searchLow = fundamentalHz > 0 ? (size_t) (0.97 * fundamentalHz * nfft / rate) : low20;
    const size_t searchHigh = fundamentalHz > 0 ? (size_t) (1.03 * fundamentalHz * nfft / rate) + 1
                                                : (size_t) ((rate / 2 - 1000.0) * nfft / rate);
    // The peak bin needs both neighbours for interpolation; if the search range does not fit, NaN
    // is returned.
    if (searchLow < 1 || searchHigh + 1 >= bins || searchHigh <= searchLow)
        return nan;

    std::vector<double> purities;
    std::vector<Complex> buffer ((size_t) nfft);
    std::vector<double> spectrum (bins);
    std::vector<char> harmonic (bins);
    // A tone no longer than n plus both skips yields no frames, and the median of nothing is NaN.
    for (long s = 0; s < usable - n; s += hop)
    {
        std::fill (buffer.begin(), buffer.end(), Complex {});
        for (int i = 0; i < n; ++i)
            buffer[(size_t) i] = (double) tone[(size_t) (skip + s + i)] * window[(size_t) i];
        fft.transform (buffer, false);
        for (size_t k = 0; k < bins; ++k)
            spectrum[k] = std::norm (buffer[k]);

        const size_t k = (size_t) (std::max_element (spectrum.begin() + (long) searchLow, spectrum.begin() + (long) searchHigh)
                                   - spectrum.begin());
        // Parabolic interpolation on the dB values of the peak bin and its neighbours refines the
        // frequency to a fraction of a bin.
        const double a = 10 * std::log10 (spectrum[k - 1] + 1e-30), b = 10 * std::log10 (spectrum[k] + 1e-30),
                     c = 10 * std::log10 (spectrum[k + 1] + 1e-30);
        const double curvature = a - 2 * b + c;
        const double f = ((double) k + (curvature != 0 ? 0.5 * (a - c) / curvature : 0.0)) * rate / nfft;

        std::fill (harmonic.begin(), harmonic.end(), 0);
        // Each harmonic claims ±24 padded bins, which is 6 bins of the unpadded frame and covers
        // the window's main lobe.
        const long half = 6 * pad;
        // In full mode every harmonic up to Nyquist counts as signal; in fundamentalOnly mode,
        // everything but the fundamental counts as noise.
        const int harmonics = fundamentalOnly ? 1 : (int) (rate / 2 / f);
        for (int h = 1; h <= harmonics; ++h)
        {
            const long centre = std::lround (h * f * nfft / rate);
            if (centre - half >= (long) bins)
                break;
            for (long i = std::max (centre - half, 0L); i <= std::min (centre + half, (long) bins - 1); ++i)
                harmonic[(size_t) i] = 1;
        }
        double inside = 0, outside = 0;
        // Purity is the energy inside the harmonic windows over the energy outside them, both
        // counted from 20 Hz up, in dB; the median across frames is returned.
        for (size_t i = low20; i < bins; ++i)
            (harmonic[i] ? inside : outside) += spectrum[i];
        purities.push_back (10 * std::log10 (inside / std::max (outside, 1e-30)));
    }
    return median (purities);
}

// ---- Spectral envelope ---------------------------------------------------------------------

SpectralEnvelopes spectralEnvelopes (const std::vector<float>& x, double rate)
{
    constexpr int n = envelopeFrameSize;
    SpectralEnvelopes result;
    const Fft fft (n);
    const auto window = hann (n);
    // The lifter keeps 1.5 ms of quefrency, which is 72 coefficients at 48 kHz.
    const int lifter = (int) (1.5e-3 * rate);
    // The max filter spans about 400 Hz in bins; the |1 forces an odd width so it is centred on
    // each bin.
    const int maxWidth = (int) std::lround (400.0 * n / rate) | 1;
    std::vector<Complex> buffer ((size_t) n);
    std::vector<double> spectrum ((size_t) n), filtered ((size_t) n);
    // A frame starts only while s < size − n, so a signal of exactly n samples gives no frames.
    for (long s = 0; s < (long) x.size() - n; s += envelopeHop)
    {
        for (int i = 0; i < n; ++i)
            buffer[(size_t) i] = (double) x[(size_t) (s + i)] * window[(size_t) i];
        fft.transform (buffer, false);
        double energy = 0;
        for (int i = 0; i < n; ++i)
            energy += spectrum[(size_t) i] = std::norm (buffer[(size_t) i]);
        result.energy.push_back (energy);

        // Max filter over 400 Hz, wrapping round the (symmetric) spectrum.
        for (int i = 0; i < n; ++i)
        {
            double m = 0;
            // The max filter bridges the gaps between harmonics, so the envelope follows the peaks
            // rather than the dips.
            for (int d = -maxWidth / 2; d <= maxWidth / 2; ++d)
                m = std::max (m, spectrum[(size_t) ((i + d + n) % n)]);
            filtered[(size_t) i] = m;
        }
        for (int i = 0; i < n; ++i)
            buffer[(size_t) i] = std::log (filtered[(size_t) i] + 1e-12);
        // The inverse transform of the log spectrum gives the cepstrum, scaled by n.
        fft.transform (buffer, true);
        for (int i = 0; i < n; ++i)
        {
            // Keeps quefrencies 0..lifter−1 and their mirror at the top, scaled by 1/n; zeroing
            // the rest smooths the log spectrum.
            const bool kept = i < lifter || i > n - lifter;
            buffer[(size_t) i] = kept ? Complex (buffer[(size_t) i].real() / n, 0.0) : Complex {};
        }
        fft.transform (buffer, false);
        std::vector<double> db ((size_t) n / 2 + 1);
        for (int i = 0; i <= n / 2; ++i)
            db[(size_t) i] = 10.0 / std::log (10.0) * buffer[(size_t) i].real();
        result.db.push_back (std::move (db));
    }
    return result;
}

long envelopeLagFrames (const std::vector<float>& input, const std::vector<float>& output, double rate)
{
    // Envelopes use 5 ms blocks, each the root of the block's energy, and the mean is removed so
    // the correlation follows shape, not level.
    const size_t block = (size_t) (0.005 * rate);
    auto blockEnvelope = [block] (const std::vector<float>& x) {
        std::vector<double> env;
        for (size_t s = 0; s < x.size(); s += block)
        {
            double sum = 0;
            for (size_t i = s; i < std::min (x.size(), s + block); ++i)
                sum += (double) x[i] * x[i];
            env.push_back (std::sqrt (sum));
        }
        const double mean = env.empty() ? 0.0 : std::accumulate (env.begin(), env.end(), 0.0) / (double) env.size();
        for (double& v : env)
            v -= mean;
        return env;
    };
    const auto a = blockEnvelope (input), b = blockEnvelope (output);
    // Lags are tried up to ±0.5 s in whole blocks.
    const long maxLag = (long) (0.5 * rate / (double) block);
    long best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    // Zero lag first, then outwards, so that a tie keeps the smallest lag.
    for (long step = 0; step <= 2 * maxLag; ++step)
    {
        // The order runs 0, +1, −1, +2, −2: step 1 gives lag 1, step 2 gives −1, step 3 gives 2.
        const long lag = step % 2 ? (step + 1) / 2 : -step / 2;
        double score = 0;
        // Sums only over t where both a[t] and b[t + lag] exist.
        for (long t = std::max (0L, -lag); t < (long) a.size() && t + lag < (long) b.size(); ++t)
            score += a[(size_t) t] * b[(size_t) (t + lag)];
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    // The lag is converted back to frames, so it is always a multiple of the block. A positive lag
    // means the output is later, which shiftedEarlier undoes.
    return best * (long) block;
}

double envelopeDistanceDb (const std::vector<float>& input, const std::vector<float>& output, double rate,
                           std::optional<long> outputLagFrames)
{
    // For each loud frame it uses the bins within 40 dB of the frame's in-band top. The standard
    // deviation of the dB differences ignores a gain change; the mean over frames is returned.
    const auto paired = pairEnvelopes (input, output, rate, outputLagFrames);
    if (paired.frames.empty())
        return nan;
    double total = 0;
    for (size_t frame : paired.frames)
    {
        const auto& in = paired.in.db[frame];
        const auto& out = paired.out.db[frame];
        const double top = *std::max_element (in.begin() + (long) paired.bandLow, in.begin() + (long) paired.bandHigh + 1);
        std::vector<double> d;
        for (size_t j = paired.bandLow; j <= paired.bandHigh; ++j)
            if (in[j] >= top - 40.0)
                d.push_back (in[j] - out[j]);
        // d is never empty, because the top bin itself passes the 40 dB test.
        const double mean = std::accumulate (d.begin(), d.end(), 0.0) / (double) d.size();
        double squares = 0;
        for (double v : d)
            squares += (v - mean) * (v - mean);
        total += std::sqrt (squares / (double) d.size());
    }
    return total / (double) paired.frames.size();
}

double envelopeShiftSemitones (const std::vector<float>& input, const std::vector<float>& output, double rate,
                               std::optional<long> outputLagFrames)
{
    const auto paired = pairEnvelopes (input, output, rate, outputLagFrames);
    if (paired.frames.empty())
        return nan;
    double best = 0, bestCost = std::numeric_limits<double>::infinity();
    // The grid covers ±12 semitones in 0.1 steps; on a tie the strict < keeps the lowest shift.
    for (int step = -120; step <= 120; ++step)
    {
        const double cost = shiftCost (paired, step * 0.1);
        if (cost < bestCost)
        {
            bestCost = cost;
            best = step * 0.1;
        }
    }
    // Golden-section search within a grid step either side.
    double a = best - 0.1, b = best + 0.1;
    const double golden = 0.6180339887498949;
    // Twelve golden-section steps shrink the 0.2-semitone bracket by 0.618^12, to about 0.0006
    // semitones.
    for (int i = 0; i < 12; ++i)
    {
        const double c = b - golden * (b - a), d = a + golden * (b - a);
        if (shiftCost (paired, c) < shiftCost (paired, d))
            b = d;
        else
            a = c;
    }
    return 0.5 * (a + b);
}

// ---- Level ---------------------------------------------------------------------------------

double levelDb (const std::vector<float>& x, Span span)
{
    // The span is clamped to x; an empty span gives the floor of 1e-30, which is −300 dB.
    const size_t start = std::min (span.start, x.size());
    const size_t end = start + std::min (span.length, x.size() - start);
    double sum = 0;
    for (size_t i = start; i < end; ++i)
        sum += (double) x[i] * x[i];
    const double meanSquare = end > start ? sum / (double) (end - start) : 0.0;
    return 10.0 * std::log10 (std::max (meanSquare, 1e-30));
}

double levelChangeDb (const std::vector<float>& input, const std::vector<float>& output, Span inputSpan, Span outputSpan)
{
    // Positive when the output is louder over its span than the input over its own.
    return levelDb (output, outputSpan) - levelDb (input, inputSpan);
}

// ---- Texture of a stretched recording -------------------------------------------------------

namespace
{
// Power spectrum of the Hann-windowed frame of x starting at `start` (zeros past the end).
std::vector<double> powerSpectrum (const Fft& fft, int n, const std::vector<float>& x, size_t start)
{
    std::vector<Complex> buffer ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const size_t at = start + (size_t) i;
        // A periodic Hann window (dividing by n), unlike the symmetric hann() above.
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * i / n);
        buffer[(size_t) i] = at < x.size() ? w * x[at] : 0.0;
    }
    fft.transform (buffer, false);
    std::vector<double> p ((size_t) n / 2 + 1);
    for (size_t k = 0; k < p.size(); ++k)
        p[k] = std::norm (buffer[k]);
    return p;
}

std::vector<double> bandLevelsDb (const std::vector<double>& p, double binHz, double scale)
{
    std::vector<double> levels;
    // Sixth-octave bands from 100 Hz while a band's top edge is at most 15 kHz, which gives 43
    // bands. The count does not depend on scale, so the in and out level lists always have equal
    // length.
    for (int b = 0; 100.0 * std::pow (2.0, (b + 1) / 6.0) <= 15000.0; ++b)
    {
        const double low = 100.0 * std::pow (2.0, b / 6.0) * scale, high = 100.0 * std::pow (2.0, (b + 1) / 6.0) * scale;
        double sum = 0;
        // Sums bin k when low ≤ k·binHz < high; the 1e-12 floor gives empty bands a finite level.
        for (size_t k = (size_t) std::ceil (low / binHz); k < p.size() && (double) k < high / binHz; ++k)
            sum += p[k];
        levels.push_back (10.0 * std::log10 (sum + 1e-12));
    }
    const double loudest = *std::max_element (levels.begin(), levels.end());
    // Each band is floored 60 dB below the loudest band, so near-silent bands do not dominate the
    // distances.
    for (double& level : levels)
        level = std::max (level, loudest - 60.0);
    return levels;
}

// Median flatness of the loud frames, dB.
double flatnessDb (const std::vector<float>& x, double rate)
{
    constexpr int n = 4096, hop = 1024;
    const Fft fft (n);
    // Flatness is measured over 200 Hz to 8 kHz.
    const size_t low = (size_t) std::ceil (200.0 * n / rate), high = (size_t) (8000.0 * n / rate);
    std::vector<double> energies, flatness;
    for (size_t start = 0; start + n <= x.size(); start += hop)
    {
        const auto p = powerSpectrum (fft, n, x, start);
        double logSum = 0, sum = 0;
        for (size_t k = low; k <= high; ++k)
        {
            logSum += std::log (p[k] + 1e-20);
            sum += p[k] + 1e-20;
        }
        const double count = (double) (high - low + 1);
        energies.push_back (sum);
        // The geometric mean over the arithmetic mean, in dB: it is 0 for a flat spectrum and
        // falls as the spectrum grows peakier.
        flatness.push_back (10.0 * std::log10 (std::exp (logSum / count) / (sum / count)));
    }
    if (energies.empty())
        return nan;
    const double loudest = *std::max_element (energies.begin(), energies.end());
    std::vector<double> loud;
    for (size_t i = 0; i < energies.size(); ++i)
        if (energies[i] > loudest * 1e-3)
            loud.push_back (flatness[i]);
    return median (loud);
}
} // namespace

TextureMeasures measureTexture (const std::vector<float>& input, const std::vector<float>& output, double speed,
                                double rate)
{
    constexpr int n = 2048, hop = 512;
    const Fft fft (n);
    std::vector<std::vector<double>> in, out;
    std::vector<double> energy;
    for (size_t start = 0; start + n <= input.size(); start += hop)
    {
        // Input frame start pairs with output frame start / speed; pairing stops once the output
        // runs out.
        const auto at = (size_t) std::lround ((double) start / speed);
        if (at + n > output.size())
            break;
        const auto p = powerSpectrum (fft, n, input, start);
        energy.push_back (std::accumulate (p.begin(), p.end(), 0.0));
        in.push_back (bandLevelsDb (p, rate / n, 1.0));
        out.push_back (bandLevelsDb (powerSpectrum (fft, n, output, at), rate / n, 1.0));
    }
    TextureMeasures measures;
    // Needs at least two frames, so a flux step exists.
    if (in.size() < 2)
        return measures;
    const double loudest = *std::max_element (energy.begin(), energy.end());
    const auto loud = [&] (size_t i) { return energy[i] > loudest * 1e-3; };
    double lsd = 0, riseIn = 0, riseOut = 0;
    int frames = 0, steps = 0;
    const size_t bands = in[0].size();
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (! loud (i))
            continue;
        // Band LSD is the standard deviation across bands of the in − out level difference, so an
        // overall gain change does not count.
        double mean = 0;
        for (size_t b = 0; b < bands; ++b)
            mean += (in[i][b] - out[i][b]) / (double) bands;
        double squares = 0;
        for (size_t b = 0; b < bands; ++b)
            squares += std::pow (in[i][b] - out[i][b] - mean, 2.0) / (double) bands;
        lsd += std::sqrt (squares);
        ++frames;
        if (i == 0)
            continue;
        // Flux counts only rises in band level from the previous frame, which is used even when it
        // was quiet.
        for (size_t b = 0; b < bands; ++b)
        {
            riseIn += std::max (0.0, in[i][b] - in[i - 1][b]);
            riseOut += std::max (0.0, out[i][b] - out[i - 1][b]);
        }
        ++steps;
    }
    measures.bandLsdDb = lsd / frames;
    // NaN when the input never rises, since the ratio would be undefined.
    measures.fluxRatio = steps > 0 && riseIn > 0 ? riseOut / riseIn : nan;
    measures.flatnessChangeDb = flatnessDb (output, rate) - flatnessDb (input, rate);
    return measures;
}

// ---- Onset timing --------------------------------------------------------------------------

OnsetTiming measureOnsetTiming (const std::vector<double>& hitFrames, const std::vector<float>& input,
                                const std::vector<float>& output, double speed, double rate)
{
    // Both envelopes are taken as mono, one channel.
    const auto envIn = rmsEnvelope (power (input, 1), (int) (0.001 * rate));
    const auto envOut = rmsEnvelope (power (output, 1), (int) (0.001 * rate));
    struct Hit
    {
        double onset, riseMs;
    };
    // In [from, to): the first frame at half the envelope's peak, and the rise from the last
    // frame under 10 % of the peak to the first at 90 %.
    const auto hitIn = [rate] (const std::vector<double>& env, long from, long to) {
        from = std::max (from, 0L);
        to = std::min (to, (long) env.size());
        const auto begin = env.begin() + from;
        const auto peak = std::max_element (begin, env.begin() + to);
        // Searches from the window start to the peak inclusive, so it always finds a frame, at
        // worst the peak itself.
        const auto firstAt = [&] (double share) { return std::find_if (begin, peak + 1, [&] (double e) { return e >= share * *peak; }); };
        const auto ninety = firstAt (0.9);
        // Walks back from the first 90 % frame while the frame before is still at or above 10 % of
        // the peak; the rise is the length of that run.
        auto tenth = ninety;
        while (tenth != begin && *(tenth - 1) >= 0.1 * *peak)
            --tenth;
        // The onset is an absolute frame index in the envelope, not relative to from.
        return Hit { (double) (firstAt (0.5) - env.begin()), (double) (ninety - tenth) / rate * 1000.0 };
    };
    OnsetTiming timing;
    std::vector<double> deviations, risesIn, risesOut;
    for (double t : hitFrames)
    {
        const double expected = t / speed;
        // NaN placeholders keep one entry per hit, even for skipped hits.
        timing.inputOnsets.push_back (nan);
        timing.outputOnsets.push_back (nan);
        // Hits whose output window would run past the end are skipped.
        if ((long) (expected + 0.04 * rate) > (long) envOut.size())
            continue;
        // Input search is −10 ms to +40 ms around the hit; output search is −30 ms to +40 ms
        // around its expected place.
        const Hit in = hitIn (envIn, (long) (t - 0.01 * rate), (long) (t + 0.04 * rate));
        const Hit out = hitIn (envOut, (long) (expected - 0.03 * rate), (long) (expected + 0.04 * rate));
        // Deviation is the output onset minus the input onset mapped to output time. At 48 kHz, an
        // input onset of 48000 at speed 0.5 maps to 96000, so an output onset of 96480 gives 10
        // ms.
        deviations.push_back ((out.onset - in.onset / speed) / rate * 1000.0);
        timing.inputOnsets.back() = in.onset;
        timing.outputOnsets.back() = out.onset;
        risesIn.push_back (in.riseMs);
        risesOut.push_back (out.riseMs);
    }
    timing.hits = (int) deviations.size();
    if (deviations.empty())
        return timing;
    // delayMs is the median deviation; jitter is their population standard deviation.
    timing.delayMs = median (deviations);
    timing.attackMs = median (risesOut);
    timing.inputAttackMs = median (risesIn);
    const double mean = std::accumulate (deviations.begin(), deviations.end(), 0.0) / (double) deviations.size();
    double squares = 0;
    for (double d : deviations)
        squares += (d - mean) * (d - mean);
    timing.jitterMs = std::sqrt (squares / (double) deviations.size());
    return timing;
}
} // namespace sound_measures
