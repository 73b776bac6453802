#pragma once
// The player as the callback benchmarks play it: the benchmark material looped, configurations A
// and B at different pitches (and B's formant moved), mixed half and half.
#include "BenchMaterial.h"
#include "Player.h"

namespace varnelbench
{
// `file` holds the material's WAV while it loads; false when the player refuses it.
inline bool loadMixedPlayer (Player& player, juce::MemoryBlock& file)
{
    const auto reader = materialReader (file, sourceFrames / sampleRate);
    if (! player.loadSample (*reader, sampleRate, EngineMode::classic))
        return false;
    player.pitchA = 4.0f;
    player.pitchB = -7.0f;
    player.formantB = 7.0f;
    player.mixAmount = 0.5f;
    player.loopEnabled = true;
    return true;
}
} // namespace varnelbench
