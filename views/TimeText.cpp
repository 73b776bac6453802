#include "TimeText.h"

#include "TimeRuler.h"

#include <cmath>

namespace time_text
{
namespace
{
// Long enough for any time below longestSeconds, short enough to keep the number exact.
constexpr int longestField = 12;

// A field of digits, with a decimal point where fractionAllowed; wholeDigits is the number of
// digits it must have before the point, or 0 for any.
std::optional<double> field (const juce::String& text, bool fractionAllowed, int wholeDigits)
{
    const int point = text.indexOfChar ('.');
    const int whole = point < 0 ? text.length() : point;

    if (text.isEmpty() || text == "." || text.length() > longestField
        || ! text.containsOnly (fractionAllowed ? "0123456789." : "0123456789")
        || point != text.lastIndexOfChar ('.') || (wholeDigits > 0 && whole != wholeDigits))
        return std::nullopt;

    return text.getDoubleValue();
}
} // namespace

std::optional<double> secondsFrom (const juce::String& text)
{
    const auto fields = juce::StringArray::fromTokens (text.trim(), ":", "");
    if (fields.isEmpty() || fields.size() > 3)
        return std::nullopt;

    double seconds = 0.0;
    for (int i = 0; i < fields.size(); ++i)
    {
        const bool first = i == 0;
        const auto value = field (fields[i], i == fields.size() - 1, first ? 0 : 2);
        if (! value || (! first && *value >= 60.0))
            return std::nullopt;

        seconds = seconds * 60.0 + *value;
    }

    if (seconds > longestSeconds)
        return std::nullopt;

    return seconds;
}

juce::String ofFrames (juce::int64 frames, double sampleRate)
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return "-:--.---";

    return time_ruler::label ((juce::int64) std::floor ((double) juce::jmax<juce::int64> (0, frames) * 1000.0 / sampleRate));
}
} // namespace time_text
