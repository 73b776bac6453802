#include "SoundSettings.h"
#include "Player.h"

double SoundSettings::soundingPitch (int index) const
{
    // The fine tune does not push a pitch past what the engines take.
    return juce::jlimit (-semitoneLimit, semitoneLimit, configurations[(size_t) index].pitch + fineTuneCents / 100.0);
}

void SoundSettings::applyTo (Player& player) const
{
    player.pitchA = (float) soundingPitch (0);
    player.pitchB = (float) soundingPitch (1);
    player.formantA = (float) configurations[0].formant;
    player.formantB = (float) configurations[1].formant;
    player.speedPercent = (float) speedPercent;
    player.mixAmount = (float) mix;
}
