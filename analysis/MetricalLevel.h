#pragma once

// Which of a pattern's levels is the beat. Internal to varnel_analysis.
//
// The autocorrelation finds a pattern's period at several levels at once (a rock pattern repeats
// at the half bar as exactly as at the beat), and the prior only leans towards 120 BPM, so at
// 60 or 180 BPM it may pick the level above or below. The backbeat settles it: at the beat's
// level, low attacks (kick drum, bass) and high ones (snare) take turns, beat by beat; at half
// that rate every tracked beat is a kick, and at twice it the kicks and snares fall two tracked
// beats apart with weak hi-hats between. The contrast measures that turn-taking, and how evenly
// strong the turns are.

#include "OnsetEnvelope.h"

#include <cstddef>
#include <vector>

namespace varnel::analysis
{
// |mean over beats of (-1)^i (low attack - high attack)|, each attack over its mean over the
// beats, times the square root of the ratio of the weaker to the stronger of the median attacks on even and odd
// beats: near 0 when low and high attacks do not alternate from beat to beat or every other beat
// is weak, up to about 1 for a kick and a snare taking turns. `beats`: frames of the envelope.
double backbeatContrast (const std::vector<std::size_t>& beats, const OnsetEnvelope& envelope);
} // namespace varnel::analysis
