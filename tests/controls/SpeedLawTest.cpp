#include "SpeedLaw.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace speed_law;

// Every raw value, the turn at -12 most finely, reads back as itself; every speed within the two
// directions' ends reads back as itself.
TEST (SpeedLaw, PercentFromValueInvertsValueFromPercent)
{
    for (int i = 0; i <= 4800; ++i)
    {
        const double value = -24.0 + i * 0.01;
        EXPECT_NEAR (valueFromPercent (percentFromValue (value)), value, 1e-9) << value;
    }
    for (const double value : { -12.001, (double) std::nextafter (-12.0f, -13.0f) })
        EXPECT_NEAR (valueFromPercent (percentFromValue (value)), value, 1e-9) << value;

    for (const double percent : { 25.0, 25.5, 50.0, 87.3, 100.0, 100.3, 399.0, 400.0, -25.001, -25.5, -26.0, -50.0, -100.0 })
        EXPECT_NEAR (percentFromValue (valueFromPercent (percent)), percent, 1e-9) << percent;
}

// Typed percentages that have always meant 25 % forwards keep doing so.
TEST (SpeedLaw, SlowerThanTwentyFivePercentEitherWayReadsAsTwentyFiveForwards)
{
    for (const double percent : { 24.9, 10.0, 0.0, -10.0, -25.0 })
    {
        EXPECT_NEAR (valueFromPercent (percent), -12.0, 1e-9) << percent;
        EXPECT_FALSE (playbackSpeed ((float) valueFromPercent (percent)).reversed) << percent;
        EXPECT_NEAR (percentFromValue (valueFromPercent (percent)), 25.0, 1e-9) << percent;
    }
}

// What is shown is what plays: the direction the player takes, around the turn especially, and
// its speed but for the player's single precision and its factor, a little over a twelfth.
TEST (SpeedLaw, PercentFromValueIsWhatThePlayerPlays)
{
    for (int i = 0; i <= 48000; ++i)
    {
        const double value = i < 2000 ? -12.1 + i * 0.0001 : -24.0 + (i - 2000) * 0.001;
        const auto played = playbackSpeed ((float) value);
        const double shown = percentFromValue (value);

        ASSERT_EQ (shown < 0.0, played.reversed) << value;
        ASSERT_NEAR (std::fabs (shown), played.percent, played.percent * 2e-6) << value;
    }

    // A double just beyond -12 reaches the player as -12: forwards.
    EXPECT_GT (percentFromValue (-12.0 - 1e-10), 0.0);
    EXPECT_LT (percentFromValue (std::nextafter (-12.0f, -13.0f)), 0.0);
}

// Positive steps play faster, negative ones slower, in either direction, never crossing into the
// other direction or past its ends.
TEST (SpeedLaw, SteppedPercentStepsWholePercentsOfSpeed)
{
    struct Case { double percent, step, stepped; };
    for (const Case c : { Case { 87.3, 5, 92 }, Case { 87, 5, 92 }, Case { 87.3, -5, 83 }, Case { 87.7, 1, 88 },
                          Case { 87.7, -1, 87 }, Case { 87.5, 0, 88 }, Case { 100, -1, 99 },
                          Case { 25, -5, 25 }, Case { 27, -5, 25 }, Case { 400, 5, 400 }, Case { 398.2, 5, 400 },
                          Case { -50, 5, -55 }, Case { -50, -5, -45 }, Case { -50.4, 1, -51 }, Case { -50.4, -1, -50 },
                          Case { -28, -5, -26 }, Case { -26, -1, -26 }, Case { -25.3, -1, -26 }, Case { -98, 5, -100 },
                          Case { -25, -5, 25 }, Case { -25, 1, 26 }, Case { 0, 1, 25 } })
        EXPECT_EQ (steppedPercent (c.percent, c.step), c.stepped) << c.percent << " by " << c.step;

    // Whole percents read back from raw values are a hair off them.
    for (const double percent : { 87.0, 30.0, -40.0, -99.0 })
        for (const double step : { 1.0, -1.0, 5.0, -5.0 })
            EXPECT_EQ (steppedPercent (percentFromValue (valueFromPercent (percent)), step),
                       steppedPercent (percent, step)) << percent << " by " << step;
}

TEST (SpeedLaw, RoundedPercentKeepsItsDirectionAndEnds)
{
    struct Case { double percent, resolution, rounded; };
    for (const Case c : { Case { 87.3, 0.5, 87.5 }, Case { 87.2, 0.5, 87 }, Case { -30.4, 0.5, -30.5 },
                          Case { 24.9, 0.5, 25 }, Case { 400.2, 0.5, 400 }, Case { -25.1, 0.5, -26 }, Case { -25.8, 1, -26 },
                          Case { -100.2, 0.5, -100 }, Case { -10, 0.5, 25 } })
        EXPECT_EQ (roundedPercent (c.percent, c.resolution), c.rounded) << c.percent << " to " << c.resolution;
}
