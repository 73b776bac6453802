/*
 * Tracks beats with one dynamic-programming pass over the frames, then trims the ends. trackBeats
 * gives each frame a score and a back-pointer to the earlier frame that maximised it. It then
 * takes the best-scoring frame near the end and follows the pointers back to a chain's start.
 * withoutSilentEnds removes only leading and trailing beats whose attack falls below a share of
 * the median beat's attack.
 */
#include "BeatTracker.h"
#include "OnsetEnvelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnel::analysis
{
namespace
{
// Weight of the squared log-ratio penalty: a gap a tenth longer than the period costs 100 *
// log(1.1)^2, about 0.9, close to one unit-deviation onset.
constexpr double tightness = 100.0;
// A beat at an end whose attack is below this share of the median beat's is silence or a tail.
constexpr float weakestEndBeat = 0.1f;
// Beats in the interior are kept however weak. When the median attack is zero the threshold is
// zero and, the strengths being non-negative, nothing is trimmed.
std::vector<std::size_t> withoutSilentEnds (std::vector<std::size_t> beats, const std::vector<float>& strength)
{
    std::vector<float> attacks;
    for (const std::size_t beat : beats)
        attacks.push_back (attackAt (strength, beat));
    std::vector<float> sorted = attacks;
    // For an even count this takes the upper middle: with 4 beats, the third smallest.
    std::nth_element (sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t> (sorted.size() / 2), sorted.end());
    const float threshold = weakestEndBeat * sorted[sorted.size() / 2];

    std::size_t first = 0, last = beats.size();
    while (first < last && attacks[first] < threshold)
        ++first;
    while (last > first && attacks[last - 1] < threshold)
        --last;
    return { beats.begin() + static_cast<std::ptrdiff_t> (first), beats.begin() + static_cast<std::ptrdiff_t> (last) };
}
} // namespace

std::vector<std::size_t> trackBeats (const std::vector<float>& novelty, const std::vector<float>& strength,
                                     const std::vector<float>& period)
{
    const std::size_t frames = novelty.size();
    if (frames == 0)
        return {};
    std::vector<double> score (frames);
    // The maximum value marks a frame that starts its own chain; the trace-back stops there.
    std::vector<std::size_t> previous (frames, std::numeric_limits<std::size_t>::max());
    // Entry g holds log(g); entry 0 is never read, since gaps start at 1.
    std::vector<double> logGaps { 0.0 }; // log of every gap in frames, grown as needed
    for (std::size_t t = 0; t < frames; ++t)
    {
        const double beat = period[t], logBeat = std::log (beat);
        // Candidate predecessors lie between half and twice the local period back: a period of 50
        // frames allows gaps 25 through 100.
        const auto shortest = static_cast<std::size_t> (std::lround (0.5 * beat));
        const auto longest = static_cast<std::size_t> (std::lround (2.0 * beat));
        while (logGaps.size() <= longest)
            logGaps.push_back (std::log (static_cast<double> (logGaps.size())));
        double best = 0.0; // a chain starts here when every earlier one scores below nothing
        // The lower bound of 1 keeps a period under one frame from offering a zero gap, and gap <=
        // t keeps t - gap inside the array.
        for (std::size_t gap = std::max<std::size_t> (shortest, 1); gap <= longest && gap <= t; ++gap)
        {
            const double stray = logGaps[gap] - logBeat;
            const double candidate = score[t - gap] - tightness * stray * stray;
            if (candidate > best)
            {
                best = candidate;
                previous[t] = t - gap;
            }
        }
        // Each score is this frame's novelty plus its best predecessor's score, which already
        // includes its own chain.
        score[t] = novelty[t] + best;
    }

    // The chain's end is searched over the last period only: with 1000 frames and a period of 50,
    // frames 950 to 999. Ties keep the earlier of the frames compared.
    const auto lastPeriod = static_cast<std::size_t> (std::lround (period.back()));
    std::size_t end = frames - 1;
    for (std::size_t t = frames > lastPeriod ? frames - lastPeriod : 0; t < frames; ++t)
        if (score[t] > score[end])
            end = t;

    std::vector<std::size_t> beats;
    for (std::size_t t = end; t != std::numeric_limits<std::size_t>::max(); t = previous[t])
        beats.push_back (t);
    // The trace-back collects frames from last to first, so it is turned into ascending order.
    std::reverse (beats.begin(), beats.end());
    return withoutSilentEnds (std::move (beats), strength);
}
} // namespace varnel::analysis
