#pragma once

// The beat period of a recording and how it moves, from its onset strength. Internal to
// varnel_analysis.
//
// Method: the autocorrelation of the onset strength over windows of 8 s every 2 s, each
// normalised by its own energy so that loud passages do not outvote quiet ones. Their mean,
// weighted by a log-normal prior around 120 BPM (an octave either way is half as likely) and
// with every lag helped by half of the correlation at twice that lag (a beat's period recurs at
// the bar, a subdivision's at the beat), picks the period of the whole recording. Each window
// then picks its own peak within 10 % of it, at the same metrical level, so that a band that
// drifts is followed rather than averaged away.

#include <cstddef>
#include <optional>
#include <vector>

namespace varnel::analysis
{
struct TempoCurve
{
    double period = 0.0;       // of the whole recording, in onset frames
    std::vector<float> local;  // the period around each onset frame
    double clarity = 0.0;      // the normalised autocorrelation at that period, 0..1
};

constexpr double slowestBpm = 40.0, fastestBpm = 240.0;

// `novelty`: the onset strength with its local mean removed. None when the recording is shorter
// than two of the slowest beats.
std::optional<TempoCurve> tempoCurve (const std::vector<float>& novelty);
} // namespace varnel::analysis
