#include "SpeedLaw.h"

#include <algorithm>
#include <cmath>

namespace speed_law
{
namespace
{
// 12 / ln 2, as the law has always rounded it: typed percentages keep their raw values.
constexpr double semitonesPerNaturalLog = 17.312340490751094;

// Whether percent plays backwards once it has gone through the raw value, as the feeder gets it.
bool playsBackwards (double percent) noexcept
{
    return playbackSpeed ((float) valueFromPercent (percent)).reversed;
}

// A speed (percent without its sign) limited to the ends of its direction, signed.
double withinEnds (double speed, bool reversed) noexcept
{
    return reversed ? -std::clamp (speed, -slowestReversePercent, -fastestReversePercent)
                    : std::clamp (speed, slowestForwardPercent, fastestForwardPercent);
}
} // namespace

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
    double value = std::log (std::fabs (percent) * 0.01) * semitonesPerNaturalLog; // semitones
    if (percent <= 0.0)
        value = -48.0 - value;
    if (value < 0.0)
        value *= 0.5;
    return value;
}

double percentFromValue (double value) noexcept
{
    const bool reversed = playbackSpeed ((float) value).reversed;
    const double position = value < 0.0 ? value * 2.0 : value;
    const double speed = 100.0 * std::exp ((reversed ? -48.0 - position : position) / semitonesPerNaturalLog);
    return reversed ? -speed : speed;
}

double steppedPercent (double percent, double stepPercent) noexcept
{
    const double speed = std::fabs (percent);
    // A whole percent read back from a raw value can be off by far less than this.
    const double whole = std::round (speed);
    const double from = std::fabs (speed - whole) < 1e-6 ? whole
                      : stepPercent > 0.0                ? std::floor (speed)
                      : stepPercent < 0.0                ? std::ceil (speed)
                                                         : whole;
    return withinEnds (from + stepPercent, playsBackwards (percent));
}

double roundedPercent (double percent, double resolution) noexcept
{
    return withinEnds (std::round (std::fabs (percent) / resolution) * resolution, playsBackwards (percent));
}
} // namespace speed_law
