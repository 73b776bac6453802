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
    speed = controlValue;
    feeder.speedValue = (float) controlValue;
}

void ParameterModel::setMix (double amount)
{
    feeder.mixAmount = (float) amount;
}

void ParameterModel::setNaturalise (bool on)
{
    naturalise = on;
    if (on)
        setPitch (selectedConfiguration().pitch);
}

void ParameterModel::select (int configuration)
{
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
    fineTune = juce::jlimit (-fineTuneLimit, fineTuneLimit, cents);
    for (int index : { 0, 1 })
        store (configurations[(size_t) index], index);
}

void ParameterModel::store (const Configuration& values, int index)
{
    configurations[(size_t) index] = values;
    // The engines take -24..24 semitones: the fine tune does not push a pitch past them.
    const double sounding = juce::jlimit (-24.0, 24.0, values.pitch + fineTune / 100.0);
    (index == 0 ? feeder.pitchA : feeder.pitchB) = (float) sounding;
    (index == 0 ? feeder.formantA : feeder.formantB) = (float) values.formant;
}
