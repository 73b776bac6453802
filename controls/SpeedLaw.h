#pragma once

// The speed control's raw value runs from -24 to 24: the right half covers 100 % to 400 %
// forwards, the left half 100 % down to 25 % forwards at -12 and, beyond -12, backwards from just
// over 25 % up to 100 % at -24. Outside the raw value, speeds are signed percentages: negative
// plays backwards.
namespace speed_law
{
struct PlaybackSpeed
{
    float percent;  // speed percent handed to the engines
    bool reversed;
};

// The feeder's form, in single precision: reverse when the doubled left half passes -24.
PlaybackSpeed playbackSpeed (float speedValue) noexcept;

// A percentage to the control's raw value, before the control limits it to -24..24. Anything
// from -25 to 25 is taken as 25 % forwards (-12); backwards starts beyond -25.
double valueFromPercent (double percent) noexcept;

// The signed percentage a raw value plays at, valueFromPercent's inverse. Its direction is the
// one the feeder takes from the value, which it receives in single precision.
double percentFromValue (double value) noexcept;

// The ends of the two directions in whole percents. -25 is 25 % forwards, so the slowest whole
// percent backwards is -26.
constexpr double slowestForwardPercent = 25.0, fastestForwardPercent = 400.0;
constexpr double slowestReversePercent = -26.0, fastestReversePercent = -100.0;

// The whole percent stepPercent (a whole number) away from percent: a positive step plays faster
// and a negative one slower, in either direction. A step from between two whole percents counts
// from the one behind it in the step's direction (87.3 + 5 is 92, 87.3 - 5 is 83). The result
// keeps the direction percent plays in and stays within that direction's ends.
double steppedPercent (double percent, double stepPercent) noexcept;

// percent to the nearest multiple of resolution, kept in its direction and within its ends.
double roundedPercent (double percent, double resolution) noexcept;
} // namespace speed_law
