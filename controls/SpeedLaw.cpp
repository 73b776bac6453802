#include "SpeedLaw.h"

#include <algorithm>
#include <cmath>

namespace speed_law
{
namespace
{
// A speed (percent without its sign) limited to the ends of its direction, signed.
double withinEnds (double speed, bool reversed) noexcept
{
    return reversed ? -std::clamp (speed, -slowestReversePercent, -fastestReversePercent)
                    : std::clamp (speed, slowestForwardPercent, fastestForwardPercent);
}
} // namespace

double playablePercent (double percent) noexcept
{
    if (! playsBackwards (percent))
        return std::clamp (percent, slowestForwardPercent, fastestForwardPercent);
    return std::max (percent, fastestReversePercent);
}

double steppedPercent (double percent, double stepPercent) noexcept
{
    const double speed = std::fabs (percent);
    // A whole percent read back from a typed or stored speed can be off by far less than this.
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
