#include "SpectralPeaks.h"

#include "RealTransform.h"

#include <algorithm>
#include <cmath>

namespace varnel::analysis
{
namespace
{
constexpr double frameSeconds = 0.37;
constexpr double lowestRate = 8000.0;
constexpr double highestRate = 768000.0;
constexpr double lowestHz = 60.0;
constexpr double highestHz = 5000.0;
constexpr double silentMeanSquare = 1.0e-7; // -70 dBFS
// A peak stands 20 dB above the geometric mean of the spectrum within 50 Hz of it: noise almost
// never does, while the mean, unlike the arithmetic one, barely rises for the partials of a
// dense chord nearby.
constexpr double prominenceLog = 4.605170185988091; // ln 100
constexpr double neighbourhoodHz = 50.0;
// Strictly above every bin within 1.5 bins of the unpadded spectrum: that rejects every Hann
// side lobe, each of which has a larger one a bin nearer its main lobe.
constexpr int peakRadius = 3;
constexpr int mainLobeBins = 4; // +-2 unpadded bins
constexpr double quietestPeak = 1.0e-3;
constexpr double pitchedShare = 0.5;
// A partial under vibrato spreads into sidebands; the centre of its power within 45 cents each
// way is the mean frequency over the frame, which is what tuning and key need. Three steps of
// re-centring carry a start on one sideband to the middle.
constexpr double clusterRatio = 1.0263; // 45 cents
constexpr int clusterSteps = 3;

double powerCentroid (const std::vector<double>& power, double centre, int firstBin, int lastBin)
{
    for (int step = 0; step < clusterSteps; ++step)
    {
        const int from = std::max (firstBin, static_cast<int> (std::ceil (centre / clusterRatio)));
        const int to = std::min (lastBin, static_cast<int> (centre * clusterRatio));
        double sum = 0.0;
        double moment = 0.0;
        for (int k = from; k <= to; ++k)
        {
            sum += power[static_cast<std::size_t> (k)];
            moment += k * power[static_cast<std::size_t> (k)];
        }
        if (sum <= 0.0)
            break;
        centre = moment / sum;
    }
    return centre;
}

int nextPowerOfTwo (int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

std::vector<std::size_t> frameStarts (std::size_t count, std::size_t length)
{
    if (count < length)
        return {};
    const std::size_t span = count - length;
    const std::size_t byOverlap = span / (length / 2) + 1;
    const std::size_t frames = std::min<std::size_t> (byOverlap, static_cast<std::size_t> (maxFrames));
    std::vector<std::size_t> starts (frames, 0);
    for (std::size_t i = 1; i < frames; ++i)
        starts[i] = static_cast<std::size_t> (static_cast<double> (span) * static_cast<double> (i) / static_cast<double> (frames - 1));
    return starts;
}
} // namespace

std::vector<FramePeaks> findPitchedFrames (const float* samples, std::size_t count, double sampleRate)
{
    std::vector<FramePeaks> result;
    if (samples == nullptr || ! (sampleRate >= lowestRate && sampleRate <= highestRate))
        return result;

    const int length = static_cast<int> (std::lround (frameSeconds * sampleRate));
    const std::vector<std::size_t> starts = frameStarts (count, static_cast<std::size_t> (length));
    if (starts.empty())
        return result;

    const int size = nextPowerOfTwo (2 * length);
    const double binHz = sampleRate / size;
    const int neighbourhood = static_cast<int> (std::lround (neighbourhoodHz / binHz));
    const int lowBin = static_cast<int> (std::ceil (lowestHz / binHz));
    const int highBin = std::min (static_cast<int> (highestHz / binHz), size / 2 - neighbourhood - 1);
    const int firstBin = lowBin - neighbourhood;
    const int lastBin = highBin + neighbourhood;

    std::vector<float> window (static_cast<std::size_t> (length));
    for (int i = 0; i < length; ++i)
        window[static_cast<std::size_t> (i)] = static_cast<float> (0.5 - 0.5 * std::cos (6.283185307179586 * (i + 0.5) / length));

    Transform transform (size);
    std::fill (transform.in() + length, transform.in() + size, 0.0f);
    std::vector<double> power (static_cast<std::size_t> (size / 2 + 1));
    std::vector<double> logPower (power.size());
    std::vector<double> logSum (power.size() + 1);

    for (const std::size_t start : starts)
    {
        const float* frame = samples + start;
        double meanSquare = 0.0;
        for (int i = 0; i < length; ++i)
            meanSquare += static_cast<double> (frame[i]) * frame[i];
        if (! std::isfinite (meanSquare))
            continue; // a damaged stretch spoils only its own frames
        if (meanSquare / length < silentMeanSquare)
            continue;

        for (int i = 0; i < length; ++i)
            transform.in()[i] = frame[i] * window[static_cast<std::size_t> (i)];
        const fftwf_complex* spectrum = transform.run();

        logSum[static_cast<std::size_t> (firstBin)] = 0.0;
        for (int k = firstBin; k <= lastBin; ++k)
        {
            const auto bin = static_cast<std::size_t> (k);
            power[bin] = static_cast<double> (spectrum[k][0]) * spectrum[k][0] + static_cast<double> (spectrum[k][1]) * spectrum[k][1];
            logPower[bin] = std::log (power[bin] + 1.0e-30);
            logSum[bin + 1] = logSum[bin] + logPower[bin];
        }

        FramePeaks peaks;
        double bandEnergy = 0.0;
        double peakEnergy = 0.0;
        for (int k = lowBin; k <= highBin; ++k)
        {
            const auto bin = static_cast<std::size_t> (k);
            bandEnergy += power[bin];
            bool highest = true;
            for (int j = 1; j <= peakRadius && highest; ++j)
                highest = power[bin] > power[bin - static_cast<std::size_t> (j)] && power[bin] >= power[bin + static_cast<std::size_t> (j)];
            if (! highest)
                continue;
            const double meanLog = (logSum[bin + static_cast<std::size_t> (neighbourhood) + 1] - logSum[bin - static_cast<std::size_t> (neighbourhood)])
                                 / (2 * neighbourhood + 1);
            if (logPower[bin] - meanLog < prominenceLog)
                continue;

            // A parabola through the log spectrum (exact for a Gaussian main lobe, close for Hann's).
            const double before = logPower[bin - 1];
            const double at = logPower[bin];
            const double after = logPower[bin + 1];
            const double curve = before - 2.0 * at + after;
            const double offset = curve < 0.0 ? 0.5 * (before - after) / curve : 0.0;
            const double peakLog = at - 0.25 * (before - after) * offset;
            peaks.push_back ({ powerCentroid (power, k + offset, firstBin, lastBin) * binHz, std::exp (0.5 * peakLog) });

            for (int j = -mainLobeBins; j <= mainLobeBins; ++j)
                peakEnergy += power[static_cast<std::size_t> (k + j)];
        }

        if (peaks.empty() || peakEnergy < pitchedShare * bandEnergy)
            continue;

        double strongest = 0.0;
        for (const SpectralPeak& peak : peaks)
            strongest = std::max (strongest, peak.amplitude);
        FramePeaks kept;
        for (const SpectralPeak& peak : peaks)
            if (peak.amplitude >= quietestPeak * strongest)
                kept.push_back ({ peak.frequency, peak.amplitude / strongest });
        result.push_back (std::move (kept));
    }
    return result;
}
} // namespace varnel::analysis
