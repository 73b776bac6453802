/*
 * Setters for the sound settings that change one part of them and then hand the whole set to the
 * feeder through applyTo. Pitch and formant edits copy the selected configuration, change the copy
 * and write it back through store. The naturalise flag couples setPitch to the formant. Selection
 * only moves the index the pitch and formant setters edit.
 */
#include "ParameterModel.h"

ParameterModel::ParameterModel (Feeder& f)
    : feeder (f)
{
}

void ParameterModel::setPitch (double semitones)
{
    Configuration values = selectedConfiguration();
    values.pitch = semitones;
    if (naturalise)
        values.formant = -semitones;
    store (values, selected);
}

void ParameterModel::setFormant (double semitones)
{
    Configuration values = selectedConfiguration();
    values.formant = semitones;
    store (values, selected);
}

void ParameterModel::setSpeed (double controlValue)
{
    sound.speedValue = controlValue;
    sound.applyTo (feeder);
}

void ParameterModel::setMix (double amount)
{
    sound.mix = amount;
    sound.applyTo (feeder);
}

void ParameterModel::setNaturalise (bool on)
{
    naturalise = on;
    if (on)
        setPitch (selectedConfiguration().pitch);
}

void ParameterModel::select (int configuration)
{
    // Any value other than 0 selects B, so the index stays 0 or 1, and configuration() is never
    // given another index.
    selected = configuration == 0 ? 0 : 1;
}

void ParameterModel::reset()
{
    // The configuration not selected would otherwise keep sounding with its old values.
    for (int index : { 0, 1 })
        store ({}, index);
    selected = 0;
    setSpeed (0.0);
    setMix (0.0);
}

void ParameterModel::setFineTune (double cents)
{
    // A request of ten times the limit stores exactly the limit, with the sign kept.
    sound.fineTuneCents = juce::jlimit (-fineTuneLimit, fineTuneLimit, cents);
    sound.applyTo (feeder);
}

void ParameterModel::store (const Configuration& values, int index)
{
    sound.configurations[(size_t) index] = values;
    sound.applyTo (feeder);
}
