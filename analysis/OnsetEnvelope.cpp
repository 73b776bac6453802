/*
 * Turns mono samples into a per-frame onset envelope. Each frame is a Hann-windowed FFT whose bin
 * powers are summed into third-octave bands and converted to decibels. Every level is then floored
 * relative to the loudest band seen anywhere, so the levels need a second pass once all frames are
 * done. Three flux curves are taken from those levels: over all bands, over the low bands, and
 * over the rest. attackAt reads the strongest nearby value from any such curve.
 */
#include "OnsetEnvelope.h"
#include "RealTransform.h"

#include <algorithm>
#include <cmath>

namespace varnel::analysis
{
namespace
{
constexpr double windowSeconds = 0.046;
constexpr double lowestHz = 30.0, highestHz = 16000.0;
constexpr double bandsPerOctave = 3.0;
constexpr double lowBandsTopHz = 150.0;
constexpr double floorDb = 80.0;
constexpr std::size_t fluxLagFrames = 2; // 20 ms

int windowSizeFor (double sampleRate)
{
    // Smallest power of two from 256 up that spans the window: 44.1 kHz needs 2029 samples and
    // gets 2048, while 48 kHz needs 2208 and gets 4096.
    int size = 256;
    while (size < sampleRate * windowSeconds)
        size *= 2;
    return size;
}

// The first bin of every band and, last, the bin past the top one. Bands too narrow to hold a bin
// at this resolution are merged into the next.
std::vector<int> bandEdges (int windowSize, double sampleRate)
{
    // At 44.1 kHz with 2048 points a bin is about 21.5 Hz. 30 Hz rounds to bin 1 and the next
    // edge, about 37.8 Hz, to bin 2. Edges that would repeat a bin are dropped, so the edges
    // strictly increase.
    const double binHz = sampleRate / windowSize;
    const double top = std::min (highestHz, 0.5 * sampleRate);
    std::vector<int> edges;
    // The small allowance lets the loop reach the top frequency despite rounding in the repeated
    // products.
    for (double hz = lowestHz; hz < top * 1.0001; hz *= std::exp2 (1.0 / bandsPerOctave))
    {
        const int bin = std::max (1, static_cast<int> (std::lround (hz / binHz)));
        if (edges.empty() || bin > edges.back())
            edges.push_back (bin);
    }
    // Makes the last band run at least to the top frequency's bin. There is one band fewer than
    // there are edges.
    edges.back() = std::max (edges.back(), static_cast<int> (top / binHz));
    return edges;
}

// Rises of the levels from fluxLagFrames before, summed over bands [first, last).
std::vector<float> flux (const std::vector<float>& levels, std::size_t bands, std::size_t first, std::size_t last)
{
    const std::size_t frames = levels.size() / bands;
    std::vector<float> out (frames, 0.0f);
    // The first fluxLagFrames frames have no earlier level to compare with and stay at 0.
    for (std::size_t t = fluxLagFrames; t < frames; ++t)
    {
        const float* now = &levels[t * bands];
        const float* before = &levels[(t - fluxLagFrames) * bands];
        float sum = 0.0f;
        for (std::size_t b = first; b < last; ++b)
            sum += std::max (0.0f, now[b] - before[b]);
        out[t] = sum;
    }
    return out;
}
} // namespace

float attackAt (const std::vector<float>& strength, std::size_t frame)
{
    constexpr std::size_t radius = 3;
    // A window of up to 7 frames; a frame past the end is clamped so that the last value is still
    // read, which needs a non-empty strength.
    const std::size_t from = std::min (frame >= radius ? frame - radius : 0, strength.size() - 1);
    const std::size_t to = std::min (strength.size(), frame + radius + 1);
    return *std::max_element (strength.begin() + static_cast<std::ptrdiff_t> (from), strength.begin() + static_cast<std::ptrdiff_t> (to));
}

OnsetEnvelope onsetEnvelope (const float* samples, std::size_t count, double sampleRate)
{
    const int size = windowSizeFor (sampleRate);
    const double hop = sampleRate / onsetFramesPerSecond;
    const std::vector<int> edges = bandEdges (size, sampleRate);
    const std::size_t bands = edges.size() - 1;
    // One second at 44.1 kHz, with a hop of 441, gives 101 frames, the last centred on the end.
    const std::size_t frames = static_cast<std::size_t> (static_cast<double> (count) / hop) + 1;

    // The half-sample offset gives a periodic Hann window, symmetric about the centre of the
    // buffer.
    std::vector<float> window (static_cast<std::size_t> (size));
    for (int i = 0; i < size; ++i)
        window[static_cast<std::size_t> (i)] = static_cast<float> (0.5 - 0.5 * std::cos (6.283185307179586 * (i + 0.5) / size));

    Transform transform (size);
    OnsetEnvelope envelope;
    envelope.bandCount = bands;
    envelope.levels.resize (frames * bands);
    float loudest = -1.0e30f;
    for (std::size_t t = 0; t < frames; ++t)
    {
        // Centred on the frame's time.
        const auto centre = static_cast<long long> (std::lround (static_cast<double> (t) * hop));
        // Negative for the first frames, whose window starts before the recording.
        const long long start = centre - size / 2;
        float* in = transform.in();
        // Zeros beyond either end of the recording; a non-finite stretch spoils only its frames.
        const long long from = std::max (0LL, -start), to = std::min (static_cast<long long> (size), static_cast<long long> (count) - start);
        // The buffer is cleared each frame, because the copy below covers only the samples that
        // exist.
        std::fill (in, in + size, 0.0f);
        bool finite = true;
        for (long long i = from; i < to; ++i)
        {
            in[i] = samples[start + i] * window[static_cast<std::size_t> (i)];
            finite = finite && std::isfinite (in[i]);
        }
        // One non-finite sample blanks the whole frame rather than passing NaN or infinity into
        // the FFT.
        if (! finite)
            std::fill (in, in + size, 0.0f);
        const fftwf_complex* spectrum = transform.run();
        float* level = &envelope.levels[t * bands];
        for (std::size_t b = 0; b < bands; ++b)
        {
            double power = 0.0;
            for (int k = edges[b]; k < edges[b + 1]; ++k)
                power += static_cast<double> (spectrum[k][0]) * spectrum[k][0] + static_cast<double> (spectrum[k][1]) * spectrum[k][1];
            // The tiny addend keeps a silent band at a finite -200 dB.
            level[b] = static_cast<float> (10.0 * std::log10 (power + 1.0e-20));
            loudest = std::max (loudest, level[b]);
        }
    }
    // After this step every level lies in 0..80 dB, with 0 meaning at or below the floor.
    const float floor = loudest - static_cast<float> (floorDb);
    for (float& level : envelope.levels)
        level = std::max (0.0f, level - floor);

    const double binHz = sampleRate / size;
    std::size_t lowBands = 0;
    // Counts the bands whose top edge is at or below 150 Hz.
    while (lowBands < bands && edges[lowBands + 1] * binHz <= lowBandsTopHz)
        ++lowBands;
    // The all-band flux is taken before the clamp, so it always covers every band.
    envelope.strength = flux (envelope.levels, bands, 0, bands);
    // The clamp keeps at least one band on each side of the split, which needs at least two bands.
    lowBands = std::clamp<std::size_t> (lowBands, 1, bands - 1);
    envelope.lowStrength = flux (envelope.levels, bands, 0, lowBands);
    envelope.highStrength = flux (envelope.levels, bands, lowBands, bands);
    return envelope;
}
} // namespace varnel::analysis
