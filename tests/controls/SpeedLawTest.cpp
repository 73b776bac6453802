#include "SpeedLaw.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace speed_law;

// Typed percentages that have always meant 25 % forwards keep doing so; past a direction's
// fastest end the end plays; backwards starts just beyond -25.
TEST (SpeedLaw, PlayablePercentKeepsEachSpeedInItsDirectionsRange)
{
    struct Case { double percent, playable; bool backwards; };
    for (const Case c : { Case { 24.9, 25, false }, Case { 10, 25, false }, Case { 0, 25, false }, Case { -10, 25, false },
                          Case { -25, 25, false }, Case { 25, 25, false }, Case { 87.3, 87.3, false }, Case { 400, 400, false },
                          Case { 1000, 400, false }, Case { -25.001, -25.001, true }, Case { -26, -26, true },
                          Case { -100, -100, true }, Case { -250, -100, true } })
    {
        EXPECT_EQ (playablePercent (c.percent), c.playable) << c.percent;
        EXPECT_EQ (playsBackwards (playablePercent (c.percent)), c.backwards) << c.percent;
    }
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

    // A whole percent a hair off, as read back from a stored or typed speed, steps as itself.
    for (const double percent : { 87.0, 30.0, -40.0, -99.0 })
        for (const double step : { 1.0, -1.0, 5.0, -5.0 })
            EXPECT_EQ (steppedPercent (percent * (1.0 + 1e-12), step), steppedPercent (percent, step)) << percent << " by " << step;
}

TEST (SpeedLaw, RoundedPercentKeepsItsDirectionAndEnds)
{
    struct Case { double percent, resolution, rounded; };
    for (const Case c : { Case { 87.3, 0.5, 87.5 }, Case { 87.2, 0.5, 87 }, Case { -30.4, 0.5, -30.5 },
                          Case { 24.9, 0.5, 25 }, Case { 400.2, 0.5, 400 }, Case { -25.1, 0.5, -26 }, Case { -25.8, 1, -26 },
                          Case { -100.2, 0.5, -100 }, Case { -10, 0.5, 25 } })
        EXPECT_EQ (roundedPercent (c.percent, c.resolution), c.rounded) << c.percent << " to " << c.resolution;
}
