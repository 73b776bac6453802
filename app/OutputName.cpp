/*
 * Builds the offered file name from the session: the song's base name, then speed and pitch tags,
 * leaving out those that are unchanged.
 */
#include "OutputName.h"

#include <cmath>

namespace
{
// Up to one decimal, none when whole: 80, 87.5, -2, 0.5.
juce::String shortNumber (double value)
{
    const double rounded = std::round (value * 10.0) / 10.0;
    return rounded == std::round (rounded) ? juce::String ((int) std::round (rounded)) : juce::String (rounded, 1);
}
} // namespace

juce::String suggestedOutputName (const SessionState& state)
{
    const auto song = state.file.getFileNameWithoutExtension();
    if (song.isEmpty())
        return "output.wav";

    juce::StringArray changes;
    if (state.sound.speedPercent != 100.0)
        changes.add (shortNumber (state.sound.speedPercent) + "%");
    // A mix of 0.5 or less picks the first configuration.
    const double pitch = state.sound.configurations[state.sound.mix <= 0.5 ? 0 : 1].pitch;
    // The pitch is compared in tenths: 0.04 counts as unchanged, since it would print as 0.
    if (std::round (pitch * 10.0) != 0.0)
        changes.add ((pitch > 0.0 ? "+" : "") + shortNumber (pitch) + "st");
    return song + (changes.isEmpty() ? juce::String() : " - " + changes.joinIntoString (" ")) + ".wav";
}
