#pragma once

// Which beats start the bars. Internal to varnel_analysis.
//
// Method: every beat gets two cues, each scaled by its mean over all beats: the low-frequency
// attack on it (the kick drum and the bass are played on the first beat more than on the others)
// and how much the spectrum of the beat that starts there differs from the one before (chords and
// bass notes change at the bar; measured on what holds through the beat, the lowest level of each
// band after the attack, so that the drums' strokes do not count). The bar position whose beats
// score highest on average holds the downbeats. When no position stands out, as with a kick on
// the first and the third beat of every bar and no chords, the first beat of the music wins:
// recordings mostly start at a bar.

#include "OnsetEnvelope.h"

#include <cstddef>
#include <vector>

namespace varnel::analysis
{
// The index of the first downbeat among `beats` (frames of the envelope), 0..beatsPerBar - 1.
std::size_t firstDownbeat (const std::vector<std::size_t>& beats, const OnsetEnvelope& envelope, int beatsPerBar);
} // namespace varnel::analysis
