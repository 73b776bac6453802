/*
 * Turns the onset novelty into a beat period and a per-frame period curve. Overlapping windows are
 * autocorrelated, and their mean picks one period for the whole recording under a tempo prior.
 * That period bounds each window's own peak search. The per-window periods are then
 * median-smoothed and interpolated linearly onto every onset frame. Everything runs on the novelty
 * vector passed in, with no shared state.
 */
#include "TempoCurve.h"
#include "OnsetEnvelope.h"

#include <algorithm>
#include <cmath>

namespace varnel::analysis
{
namespace
{
constexpr double windowSeconds = 8.0, windowHopSeconds = 2.0;
constexpr double priorBpm = 120.0, priorOctaves = 1.0;
constexpr double localRange = 1.1;
constexpr std::size_t smoothingWindows = 5;

struct Lags
{
    std::size_t shortest, longest; // of a beat; correlations reach twice the longest
};

// Correlation of `frames` values from `first` at every lag up to `last`, each normalised by the
// energy and by the number of products, so that 1 is a perfect repetition.
std::vector<double> autocorrelation (const std::vector<float>& x, std::size_t first, std::size_t frames, std::size_t last)
{
    // Lags past the window's length stay 0, as does every lag of a silent window.
    std::vector<double> r (last + 1, 0.0);
    double energy = 0.0;
    for (std::size_t i = first; i < first + frames; ++i)
        energy += static_cast<double> (x[i]) * x[i];
    if (energy <= 0.0)
        return r;
    for (std::size_t lag = 1; lag <= last && lag < frames; ++lag)
    {
        double sum = 0.0;
        for (std::size_t i = first; i + lag < first + frames; ++i)
            sum += static_cast<double> (x[i]) * x[i + lag];
        // Mean product over mean square, so lag 0 would give exactly 1 and a periodic signal stays
        // near 1 however few products overlap.
        r[lag] = sum / static_cast<double> (frames - lag) * static_cast<double> (frames) / energy;
    }
    return r;
}

// The vertex of the parabola through the peak at `at` and its neighbours.
double refined (const std::vector<double>& r, std::size_t at)
{
    // An edge lag has no neighbour on one side, so it stays whole.
    if (at == 0 || at + 1 >= r.size())
        return static_cast<double> (at);
    const double down = r[at - 1], peak = r[at], up = r[at + 1];
    const double curve = down - 2.0 * peak + up;
    // A flat or upward-curving spot is no maximum; the clamp keeps the vertex within half a lag.
    // Example: 0.4, 0.6, 0.5 gives curve -0.3 and a shift of +0.17.
    if (curve >= 0.0)
        return static_cast<double> (at);
    return static_cast<double> (at) + std::clamp (0.5 * (down - up) / curve, -0.5, 0.5);
}

double weightedScore (const std::vector<double>& r, std::size_t lag)
{
    // Octaves between this lag and the prior's lag. If onsetFramesPerSecond is 100, 120 BPM is lag
    // 50, and lag 100 is one octave away, weighted exp(-0.5) ≈ 0.61.
    const double prior = std::log2 (static_cast<double> (lag) / (60.0 * onsetFramesPerSecond / priorBpm)) / priorOctaves;
    return std::exp (-0.5 * prior * prior) * (r[lag] + 0.5 * r[2 * lag]);
}

// The local period of one window: its highest peak within localRange of the whole recording's,
// or that period when the window has none there.
double localPeriod (const std::vector<double>& r, double period)
{
    const auto low = static_cast<std::size_t> (std::ceil (period / localRange));
    // Capping at size-2 and starting at 1 keep lag-1 and lag+1 in range. Example: a period of 50
    // gives lags 46 to 55.
    const auto high = std::min (r.size() - 2, static_cast<std::size_t> (period * localRange));
    std::size_t best = 0;
    for (std::size_t lag = std::max<std::size_t> (low, 1); lag <= high; ++lag)
        if (r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1] && (best == 0 || r[lag] > r[best]))
            best = lag;
    return best == 0 ? period : refined (r, best);
}

float median (std::vector<float> values)
{
    // With an even count this is the upper of the two middle values.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}
} // namespace

std::optional<TempoCurve> tempoCurve (const std::vector<float>& novelty)
{
    // If onsetFramesPerSecond is 100, beats run from lag 25 to lag 150, so at least 300 frames are
    // needed.
    const Lags lags { static_cast<std::size_t> (60.0 * onsetFramesPerSecond / fastestBpm),
                      static_cast<std::size_t> (60.0 * onsetFramesPerSecond / slowestBpm) };
    const std::size_t frames = novelty.size();
    if (frames < 2 * lags.longest)
        return std::nullopt;

    // A recording shorter than a window gets a single window covering all of it.
    const std::size_t windowFrames = std::min (frames, static_cast<std::size_t> (windowSeconds * onsetFramesPerSecond));
    const auto hop = static_cast<std::size_t> (windowHopSeconds * onsetFramesPerSecond);
    const std::size_t windows = (frames - windowFrames) / hop + 1;
    std::vector<std::vector<double>> correlations;
    // Sized to twice the longest lag because weightedScore reads r[2 * lag].
    std::vector<double> mean (2 * lags.longest + 1, 0.0);
    for (std::size_t w = 0; w < windows; ++w)
    {
        correlations.push_back (autocorrelation (novelty, w * hop, windowFrames, 2 * lags.longest));
        for (std::size_t lag = 0; lag < mean.size(); ++lag)
            mean[lag] += correlations.back()[lag] / static_cast<double> (windows);
    }

    // A strict comparison lets the shorter lag win ties.
    std::size_t best = lags.shortest;
    for (std::size_t lag = lags.shortest; lag <= lags.longest; ++lag)
        if (weightedScore (mean, lag) > weightedScore (mean, best))
            best = lag;

    TempoCurve curve;
    curve.period = refined (mean, best);
    // Read at the integer lag and floored at 0, since a mean correlation can be negative.
    curve.clarity = std::max (0.0, mean[best]);

    std::vector<float> perWindow;
    for (const auto& r : correlations)
        perWindow.push_back (static_cast<float> (localPeriod (r, curve.period)));
    std::vector<float> smoothed (windows);
    for (std::size_t w = 0; w < windows; ++w)
    {
        // Near either end the median runs over fewer windows: window 0 uses windows 0 to 2.
        const std::size_t from = w >= smoothingWindows / 2 ? w - smoothingWindows / 2 : 0;
        const std::size_t to = std::min (windows, w + smoothingWindows / 2 + 1);
        smoothed[w] = median ({ perWindow.begin() + static_cast<std::ptrdiff_t> (from), perWindow.begin() + static_cast<std::ptrdiff_t> (to) });
    }

    // Each window's period holds at its centre; between centres it moves in a straight line.
    curve.local.resize (frames);
    const double firstCentre = 0.5 * static_cast<double> (windowFrames);
    for (std::size_t t = 0; t < frames; ++t)
    {
        // Frames before the first centre or after the last take the end values. Example: 800-frame
        // windows and a hop of 200 put t = 500 at 0.5, halfway between windows 0 and 1.
        const double position = std::clamp ((static_cast<double> (t) - firstCentre) / static_cast<double> (hop), 0.0,
                                            static_cast<double> (windows - 1));
        const auto below = static_cast<std::size_t> (position);
        const std::size_t above = std::min (below + 1, windows - 1);
        const double along = position - static_cast<double> (below);
        curve.local[t] = static_cast<float> ((1.0 - along) * smoothed[below] + along * smoothed[above]);
    }
    return curve;
}
} // namespace varnel::analysis
