#include "SpeedLaw.h"

#include <cmath>

namespace speed_law
{
PlaybackSpeed playbackSpeed (float speedValue) noexcept
{
    const float a = speedValue < 0.0f ? speedValue * 2.0f : speedValue;
    const bool reversed = a < -24.0f;
    const float exponent = reversed ? -48.0f - a : a;
    // The factor is deliberately not an exact twelfth: 24 gives 400.0005 %.
    return { 100.0f * std::exp2 (exponent * 0.0833334f), reversed };
}

double valueFromPercent (double percent) noexcept
{
    if (percent >= 0.0 && percent < 25.0)
        percent = 25.0;
    if (percent > -25.0 && percent <= 0.0)
        percent = -25.0;
    double value = std::log (std::fabs (percent) * 0.01) * 17.312340490751094; // semitones
    if (percent <= 0.0)
        value = -48.0 - value;
    if (value < 0.0)
        value *= 0.5;
    return value;
}
} // namespace speed_law
