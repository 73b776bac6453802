#pragma once

// The speed control's raw value runs from -24 to 24: the right half covers 100 % to 400 %
// forwards, the left half 100 % down to 25 % forwards and then backwards from about 25 % up to
// 100 %. Two forms of the law exist: the feeder's (what plays) and the slider's (what is shown
// and typed); they differ slightly around the turn at -12.
namespace speed_law
{
struct PlaybackSpeed
{
    float percent;  // speed percent handed to the engines
    bool reversed;
};

// The feeder's form, in single precision: reverse when the doubled left half passes -24.
PlaybackSpeed playbackSpeed (float speedValue) noexcept;

// The slider's typed-value form: a percentage (negative = backwards, |p| below 25 taken as 25)
// to the control's raw value, before the control limits it to -24..24.
double valueFromPercent (double percent) noexcept;
} // namespace speed_law
