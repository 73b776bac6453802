#pragma once

// Speeds are signed percentages, negative backwards, from the speed control to the engines:
// forwards from 25 % to 400 %, backwards from just over 25 % to 100 %.
namespace speed_law
{
// The ends of the two directions in whole percents. -25 is 25 % forwards, so the slowest whole
// percent backwards is -26.
constexpr double slowestForwardPercent = 25.0, fastestForwardPercent = 400.0;
constexpr double slowestReversePercent = -26.0, fastestReversePercent = -100.0;

// A speed as the speed control takes it: anything from -25 to 25 is 25 % forwards (as typed
// percentages have always meant), and past a direction's fastest end its end.
double playablePercent (double percent) noexcept;

// Whether a playable speed plays backwards.
constexpr bool playsBackwards (double percent) noexcept { return percent < -slowestForwardPercent; }

// The whole percent stepPercent (a whole number) away from percent: a positive step plays faster
// and a negative one slower, in either direction. A step from between two whole percents counts
// from the one behind it in the step's direction (87.3 + 5 is 92, 87.3 - 5 is 83). The result
// keeps the direction percent plays in and stays within that direction's ends.
double steppedPercent (double percent, double stepPercent) noexcept;

// percent to the nearest multiple of resolution, kept in its direction and within its ends.
double roundedPercent (double percent, double resolution) noexcept;
} // namespace speed_law
