/*
 * Tests SpeedTrainer through its parse and make factories, which return a trainer or an error
 * text. One parameterised suite takes accepted START:STEP:EVERY:TARGET texts and checks the speed
 * of each repeat, plus the clamping past either end. A second suite takes refused texts and
 * compares their one-line error exactly. The last tests check the 1000-repeat limit at its edge,
 * the ends of the 25..400 range, and that toString gives back the parsed text.
 */
#include "SpeedTrainer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <ostream>
#include <cmath>
#include <vector>

namespace
{
// One accepted schedule: the text handed to parse and the speed expected at each repeat index.
struct ScheduleCase
{
    const char* text;
    std::vector<double> speeds; // one for each repeat of the whole schedule
};

// gtest prints a parameter with PrintTo when a case fails, so this shows the schedule text rather
// than the struct's raw bytes.
void PrintTo (const ScheduleCase& c, std::ostream* os)
{
    *os << c.text;
}

class SpeedTrainerSchedule : public testing::TestWithParam<ScheduleCase>
{
};

TEST_P (SpeedTrainerSchedule, StepsTowardTheTargetAndKeepsIt)
{
    const ScheduleCase& c = GetParam();
    const auto made = SpeedTrainer::parse (c.text);
    ASSERT_TRUE (made.trainer) << made.error;
    EXPECT_TRUE (made.error.empty());
    const SpeedTrainer& trainer = *made.trainer;

    // Asserted before the loop because the loop indexes c.speeds by repeat. For "60:5:2:100" there
    // are (100 - 60) / 5 = 8 steps, so 9 levels, each held for 2 repeats: 18 in all.
    ASSERT_EQ (trainer.repeatCount(), (int) c.speeds.size());
    for (int repeat = 0; repeat < trainer.repeatCount(); ++repeat)
        EXPECT_NEAR (trainer.speedForRepeat (repeat), c.speeds[(size_t) repeat], 1e-9) << "repeat " << repeat;

    // Past the schedule the target stays; before it, the start.
    for (const int repeat : { trainer.repeatCount(), trainer.repeatCount() + 7, INT_MAX })
        EXPECT_EQ (trainer.speedForRepeat (repeat), trainer.targetPercent()) << "repeat " << repeat;
    // Any negative repeat, not only -1, should give the start speed.
    EXPECT_EQ (trainer.speedForRepeat (-1), trainer.startPercent());
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SpeedTrainerSchedule,
    testing::Values (
        ScheduleCase { "50:10:1:70", { 50, 60, 70 } },
        ScheduleCase { "60:5:2:100", { 60, 60, 65, 65, 70, 70, 75, 75, 80, 80, 85, 85, 90, 90, 95, 95, 100, 100 } },
        // A last step that would pass the target lands on it.
        ScheduleCase { "60:15:1:100", { 60, 75, 90, 100 } },
        ScheduleCase { "100:-20:2:50", { 100, 100, 80, 80, 60, 60, 50, 50 } },
        ScheduleCase { "80:5:3:80", { 80, 80, 80 } },
        ScheduleCase { "25:375:1:400", { 25, 400 } },
        // 0.3 / 0.1 is not quite 3 in doubles: the third step still lands on the target.
        ScheduleCase { "30:0.1:1:30.3", { 30, 30.1, 30.2, 30.3 } },
        ScheduleCase { "62.5:2.5:1:67", { 62.5, 65, 67 } }),
    [] (const testing::TestParamInfo<ScheduleCase>& info)
    {
        // The test name is the text with every non-alphanumeric character turned to '_', so
        // "62.5:2.5:1:67" becomes "62_5_2_5_1_67". The cast keeps isalnum's argument in the
        // unsigned char range it needs.
        std::string name;
        for (const char ch : std::string (info.param.text))
            name += std::isalnum ((unsigned char) ch) ? ch : '_';
        return name;
    });

struct RefusedCase
{
    const char* text;
    const char* message;
};

// The quotes make the empty text visible as '' in failure output.
void PrintTo (const RefusedCase& c, std::ostream* os)
{
    *os << "'" << c.text << "'";
}

class SpeedTrainerRefused : public testing::TestWithParam<RefusedCase>
{
};

TEST_P (SpeedTrainerRefused, SaysWhyOnOneLine)
{
    const RefusedCase& c = GetParam();
    const auto made = SpeedTrainer::parse (c.text);
    // A refusal must come with no trainer, and the message must match word for word.
    EXPECT_FALSE (made.trainer);
    EXPECT_EQ (made.error, c.message);
}

// These cases are named by index: the empty text would give an empty name, and the texts also hold
// characters that the other suite's naming would merge.
INSTANTIATE_TEST_SUITE_P (
    Cases, SpeedTrainerRefused,
    testing::Values (
        RefusedCase { "50:0:1:70", "a STEP of 0 never reaches TARGET" },
        RefusedCase { "50:-10:1:70", "STEP -10 moves away from TARGET 70" },
        RefusedCase { "70:10:1:50", "STEP 10 moves away from TARGET 50" },
        RefusedCase { "50:10:0:70", "EVERY 0 is below 1" },
        RefusedCase { "50:10:-2:70", "EVERY -2 is below 1" },
        RefusedCase { "50:10:1.5:70", "EVERY 1.5 is not a whole number" },
        RefusedCase { "20:10:1:70", "START 20 is outside 25..400" },
        RefusedCase { "50:10:1:400.5", "TARGET 400.5 is outside 25..400" },
        RefusedCase { "50:ten:1:70", "STEP 'ten' is not a number" },
        RefusedCase { "50:nan:1:70", "STEP 'nan' is not a number" },
        RefusedCase { "50::1:70", "STEP '' is not a number" },
        RefusedCase { "50:10:1:inf", "TARGET 'inf' is not a number" },
        RefusedCase { "50:10:1", "'50:10:1' is not START:STEP:EVERY:TARGET" },
        RefusedCase { "50:10:1:70:", "'50:10:1:70:' is not START:STEP:EVERY:TARGET" },
        RefusedCase { "50:10:1:70:90", "'50:10:1:70:90' is not START:STEP:EVERY:TARGET" },
        RefusedCase { "", "'' is not START:STEP:EVERY:TARGET" },
        // Every count stays small: 1010, 3751 and far more repeats.
        RefusedCase { "50:1:10:150", "the schedule takes more than 1000 repeats" },
        RefusedCase { "25:0.1:1:400", "the schedule takes more than 1000 repeats" },
        RefusedCase { "50:1e-300:1:70", "the schedule takes more than 1000 repeats" },
        RefusedCase { "50:10:1e12:70", "the schedule takes more than 1000 repeats" }),
    [] (const testing::TestParamInfo<RefusedCase>& info) { return "Case" + std::to_string (info.index); });

// "50:1:10:149" has 99 steps, so 100 levels held 10 repeats each: exactly mostRepeats, 1000. With
// TARGET 150 there would be 1010 repeats, which the refused cases expect to fail.
TEST (SpeedTrainerLimits, TakesTheLongestScheduleAndTheRangesEnds)
{
    const auto longest = SpeedTrainer::parse ("50:1:10:149");
    ASSERT_TRUE (longest.trainer) << longest.error;
    EXPECT_EQ (longest.trainer->repeatCount(), SpeedTrainer::mostRepeats);
    // The last index, 999, must already be at the target.
    EXPECT_EQ (longest.trainer->speedForRepeat (SpeedTrainer::mostRepeats - 1), 149.0);

    // Both ends of 25..400 are accepted, as is a single step of -375 that spans the whole range.
    EXPECT_TRUE (SpeedTrainer::make (400, -375, 1, 25).trainer);
    // make reports a NaN start as out of range, while parse reports the text 'nan' as not a
    // number.
    EXPECT_EQ (SpeedTrainer::make (std::nan (""), 10, 1, 70).error, "START nan is outside 25..400");
    EXPECT_EQ (SpeedTrainer::make (50, 10, 0, 70).error, "EVERY 0 is below 1");
}

TEST (SpeedTrainerText, FormatsWhatItParses)
{
    // Negative and fractional steps must print exactly as they were written, with no trailing
    // zeros.
    for (const char* text : { "50:10:1:70", "60:5:2:100", "62.5:-2.5:3:30", "30:0.1:1:30.3" })
    {
        const auto made = SpeedTrainer::parse (text);
        ASSERT_TRUE (made.trainer) << text << ": " << made.error;
        EXPECT_EQ (made.trainer->toString(), text);
    }
    // A trainer built from plain numbers prints whole values without a decimal point.
    const auto made = SpeedTrainer::make (60, 5, 2, 100);
    ASSERT_TRUE (made.trainer);
    EXPECT_EQ (made.trainer->toString(), "60:5:2:100");
}
} // namespace
