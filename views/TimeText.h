#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Times as the views show them and as the user types them back.
namespace time_text
{
// Longer than any file the player opens: a typed time past it is a slip of the keyboard.
constexpr double longestSeconds = 24.0 * 3600.0;

// Seconds from "ss", "ss.mmm", "m:ss", "m:ss.mmm" or "h:mm:ss.mmm", blanks around allowed. Only
// the seconds take a fraction; after the first field every field has two digits and stays below
// 60. Empty for anything else, negative numbers included, and for times past longestSeconds.
std::optional<double> secondsFrom (const juce::String& text);

// The frame's time as m:ss.mmm (time_ruler::label), rounded down to the millisecond; negative
// frames as 0; a placeholder without a valid sample rate.
juce::String ofFrames (juce::int64 frames, double sampleRate);
} // namespace time_text
