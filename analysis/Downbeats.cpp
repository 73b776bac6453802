#include "Downbeats.h"

#include <algorithm>
#include <cmath>

namespace varnel::analysis
{
namespace
{
constexpr std::size_t attackFrames = 3; // after a beat, which its attack still fills
// The first beat's head start, in units of the cues' means: enough to break a tie, far less than
// a bar's worth of kick drum or chord changes.
constexpr double firstBeatBonus = 0.25;

// The lowest level of every band over frames [from, to): what holds through the beat (chords,
// bass notes), without the drums' attacks.
std::vector<double> heldLevels (const OnsetEnvelope& envelope, std::size_t from, std::size_t to)
{
    std::vector<double> held (envelope.bandCount, 0.0);
    for (std::size_t b = 0; b < envelope.bandCount; ++b)
    {
        double lowest = envelope.levels[from * envelope.bandCount + b];
        for (std::size_t t = from + 1; t < to; ++t)
            lowest = std::min (lowest, static_cast<double> (envelope.levels[t * envelope.bandCount + b]));
        held[b] = lowest;
    }
    return held;
}

double distance (const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt (sum);
}

// Each value over the mean of all of them; all zeros stay zeros.
void scaleByMean (std::vector<double>& values)
{
    double mean = 0.0;
    for (const double v : values)
        mean += v / static_cast<double> (values.size());
    if (mean > 0.0)
        for (double& v : values)
            v /= mean;
}
} // namespace

std::size_t firstDownbeat (const std::vector<std::size_t>& beats, const OnsetEnvelope& envelope, int beatsPerBar)
{
    const auto barLength = static_cast<std::size_t> (beatsPerBar);
    if (barLength <= 1 || beats.size() < 2)
        return 0;

    // What holds through every beat, from just after its attack (which the frames around it only
    // partly hold) to the next beat (the last one as long as the one before).
    std::vector<std::vector<double>> spectra;
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        const std::size_t end = std::max (beats[i] + 1, i + 1 < beats.size() ? beats[i + 1] : std::min (envelope.frames(), 2 * beats[i] - beats[i - 1]));
        const std::size_t from = std::min (beats[i] + attackFrames, end - 1);
        spectra.push_back (heldLevels (envelope, from, end));
    }
    std::vector<double> low, change;
    for (std::size_t i = 0; i < beats.size(); ++i)
        low.push_back (attackAt (envelope.lowStrength, beats[i]));
    for (std::size_t i = 1; i < beats.size(); ++i)
        change.push_back (distance (spectra[i], spectra[i - 1]));
    scaleByMean (low);
    scaleByMean (change);
    change.insert (change.begin(), 1.0); // the first beat has nothing before it: an average change

    std::vector<double> sum (barLength, 0.0);
    std::vector<std::size_t> count (barLength, 0);
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        sum[i % barLength] += low[i] + change[i];
        ++count[i % barLength];
    }
    std::size_t best = 0;
    double bestScore = -1.0;
    for (std::size_t position = 0; position < barLength && position < beats.size(); ++position)
    {
        const double score = sum[position] / static_cast<double> (count[position]) + (position == 0 ? firstBeatBonus : 0.0);
        if (score > bestScore)
        {
            bestScore = score;
            best = position;
        }
    }
    return best;
}
} // namespace varnel::analysis
