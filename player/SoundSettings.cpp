#include "SoundSettings.h"
#include "Feeder.h"

double SoundSettings::soundingPitch (int index) const
{
    // The fine tune does not push a pitch past what the engines take.
    return juce::jlimit (-semitoneLimit, semitoneLimit, configurations[(size_t) index].pitch + fineTuneCents / 100.0);
}

void SoundSettings::applyTo (Feeder& feeder) const
{
    feeder.pitchA = (float) soundingPitch (0);
    feeder.pitchB = (float) soundingPitch (1);
    feeder.formantA = (float) configurations[0].formant;
    feeder.formantB = (float) configurations[1].formant;
    feeder.speedValue = (float) speedValue;
    feeder.mixAmount = (float) mix;
}
