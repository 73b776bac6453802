#include "RhythmEstimate.h"
#include "BeatTracker.h"
#include "Downbeats.h"
#include "MetricalLevel.h"
#include "OnsetEnvelope.h"
#include "TempoCurve.h"

#include <algorithm>
#include <cmath>

namespace varnel::analysis
{
namespace
{
constexpr std::size_t meanRadius = 50; // frames: the local mean is taken over a second
// Fewer beats than that is less than a bar of four: too little to tell a tempo from.
constexpr std::size_t fewestBeats = 4;
// The tempo's median is taken over spans of this many beats, so that it is not held to
// whole onset frames.
constexpr std::size_t tempoSpan = 8;
// Another level must alternate this much more clearly to displace the prior's choice.
constexpr double levelHeadStart = 1.15;
// The rise, in decibels summed over the bands, that most beats' attacks must reach: a soft
// stroke on a drum or a string rises by tens of decibels in several bands, while the beating of
// a held chord's partials moves a few bands by a few decibels.
constexpr float faintestBeat = 100.0f;

// The strength less its mean over the surrounding second, over its deviation.
std::vector<float> novelty (const std::vector<float>& strength)
{
    const std::size_t frames = strength.size();
    std::vector<double> sums (frames + 1, 0.0);
    for (std::size_t t = 0; t < frames; ++t)
        sums[t + 1] = sums[t] + strength[t];
    std::vector<float> out (frames);
    double square = 0.0;
    for (std::size_t t = 0; t < frames; ++t)
    {
        const std::size_t from = t >= meanRadius ? t - meanRadius : 0, to = std::min (frames, t + meanRadius + 1);
        out[t] = static_cast<float> (strength[t] - (sums[to] - sums[from]) / static_cast<double> (to - from));
        square += static_cast<double> (out[t]) * out[t];
    }
    const double deviation = std::sqrt (square / static_cast<double> (std::max<std::size_t> (frames, 1)));
    if (deviation > 0.0)
        for (float& value : out)
            value = static_cast<float> (value / deviation);
    return out;
}

// The beats of the pattern's level whose low and high attacks alternate most clearly, among the
// tempo curve's and the levels at twice and half its period. The curve's level keeps a head start,
// so that without a backbeat the prior's choice stands.
std::vector<std::size_t> beatsAtTheBeatsLevel (const std::vector<float>& novelty, const OnsetEnvelope& envelope, const TempoCurve& curve)
{
    std::vector<std::size_t> best = trackBeats (novelty, envelope.strength, curve.local);
    double bestContrast = backbeatContrast (best, envelope) * levelHeadStart;
    for (const double factor : { 0.5, 2.0 })
    {
        const double bpm = 60.0 * onsetFramesPerSecond / (curve.period * factor);
        if (bpm < slowestBpm || bpm > fastestBpm)
            continue;
        std::vector<float> periods = curve.local;
        for (float& period : periods)
            period = static_cast<float> (period * factor);
        std::vector<std::size_t> beats = trackBeats (novelty, envelope.strength, periods);
        const double contrast = backbeatContrast (beats, envelope);
        if (contrast > bestContrast)
        {
            best = std::move (beats);
            bestContrast = contrast;
        }
    }
    return best;
}

float medianAttack (const std::vector<std::size_t>& beats, const std::vector<float>& strength)
{
    std::vector<float> attacks;
    for (const std::size_t beat : beats)
        attacks.push_back (attackAt (strength, beat));
    std::nth_element (attacks.begin(), attacks.begin() + static_cast<std::ptrdiff_t> (attacks.size() / 2), attacks.end());
    return attacks[attacks.size() / 2];
}

double medianTempo (const std::vector<double>& beats)
{
    const std::size_t span = std::min (tempoSpan, beats.size() - 1);
    std::vector<double> periods;
    for (std::size_t i = 0; i + span < beats.size(); ++i)
        periods.push_back ((beats[i + span] - beats[i]) / static_cast<double> (span));
    const auto middle = periods.begin() + static_cast<std::ptrdiff_t> (periods.size() / 2);
    std::nth_element (periods.begin(), middle, periods.end());
    return 60.0 / *middle;
}
} // namespace

RhythmEstimate estimateRhythm (const float* samples, std::size_t count, double sampleRate, int beatsPerBar)
{
    RhythmEstimate estimate;
    const OnsetEnvelope envelope = onsetEnvelope (samples, count, sampleRate);
    const std::vector<float> normalised = novelty (envelope.strength);
    auto curve = tempoCurve (normalised);
    if (! curve)
        return estimate;
    estimate.clarity = curve->clarity;
    if (curve->clarity < clearPulse)
        return estimate;

    const std::vector<std::size_t> frames = beatsAtTheBeatsLevel (normalised, envelope, *curve);
    if (frames.size() < fewestBeats || medianAttack (frames, envelope.strength) < faintestBeat)
        return estimate;
    for (const std::size_t frame : frames)
        estimate.beats.push_back (static_cast<double> (frame) / onsetFramesPerSecond);
    estimate.tempoBpm = medianTempo (estimate.beats);

    const int barLength = std::clamp (beatsPerBar, fewestBeatsPerBar, mostBeatsPerBar);
    for (std::size_t i = firstDownbeat (frames, envelope, barLength); i < frames.size(); i += static_cast<std::size_t> (barLength))
        estimate.downbeats.push_back (estimate.beats[i]);
    return estimate;
}
} // namespace varnel::analysis
