#pragma once

// Where the beats fall, given the onset strength and the beat period around each moment.
// Internal to varnel_analysis.
//
// Method: dynamic programming (Ellis, "Beat tracking by dynamic programming", 2007). Each frame's
// best score is its onset strength plus the best of the earlier frames' scores, less a penalty for
// a gap that strays from the local period: tightness * log(gap / period)^2. The local period comes
// from the tempo curve, so a drifting band is followed at no cost while a beat that jumps by a
// tenth still pays. The best chain ending within the last period is traced back. Beats before the
// music starts and after it ends, where the chain only counts the period in silence, are dropped.

#include <cstddef>
#include <vector>

namespace varnel::analysis
{
// Frames of the beats, in order. `novelty`: the onset strength with its local mean removed and
// scaled to unit deviation; `strength`: the onset strength itself; `period`: the local beat period
// in frames, for every frame.
std::vector<std::size_t> trackBeats (const std::vector<float>& novelty, const std::vector<float>& strength,
                                     const std::vector<float>& period);
} // namespace varnel::analysis
