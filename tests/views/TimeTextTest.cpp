/*
 * Checks time_text in both directions. secondsFrom reads typed text into seconds or refuses it
 * with an empty optional. ofFrames turns a frame count at a sample rate into the m:ss.mmm form,
 * rounding down to the millisecond.
 */
#include "TimeText.h"

#include <gtest/gtest.h>

#include <optional>

TEST (TimeText, ReadsTheShownFormAndShorterOnes)
{
    struct Case { const char* typed; double seconds; };
    // Minutes may exceed 59 when no hours are given, as in 75:00.5, and surrounding whitespace is
    // ignored.
    for (auto [typed, seconds] : { Case { "1:02.500", 62.5 }, Case { "0:00.000", 0.0 }, Case { "1:02:03.004", 3723.004 },
                                   Case { "2:00:00", 7200.0 }, Case { "75:00.5", 4500.5 }, Case { "12.25", 12.25 },
                                   Case { "90", 90.0 }, Case { "3:07", 187.0 }, Case { "  4:05.1 \t", 245.1 },
                                   Case { "0.5", 0.5 }, Case { ".5", 0.5 }, Case { "7.", 7.0 }, Case { "0:59.999", 59.999 },
                                   Case { "24:00:00", 86400.0 } })
    {
        const auto read = time_text::secondsFrom (typed);
        ASSERT_TRUE (read.has_value()) << '"' << typed << '"';
        EXPECT_NEAR (*read, seconds, 1e-9) << '"' << typed << '"';
    }
}

TEST (TimeText, RefusesWhatIsNotATime)
{
    // Fields after a colon need exactly two digits and must be under 60. 24:00:00 is the highest
    // time accepted, so a bare 100000 seconds is refused.
    for (auto typed : { "", "   ", ":", "1:", ":30", "1::30", "1:2:3:4", "-1", "-0:30", "+5", "1:60", "1:75.5",
                        "1:60:00", "1:5", "1:005", "1.5:30", "1:30.5.5", ".", "1 : 30", "1:3 0", "abc", "12abc",
                        "1,5", "nan", "inf", "1e3", "0x10", "24:00:00.001", "100000", "99999999999999999999" })
        EXPECT_FALSE (time_text::secondsFrom (typed).has_value()) << '"' << typed << '"';
}

TEST (TimeText, FramesRoundDownToTheMillisecondAndNeedASampleRate)
{
    struct Case { juce::int64 frames; double rate; const char* text; };
    // 44099 frames at 44100 Hz is 0.99998 s, shown as 0:00.999 rather than rounded up. Negative
    // frames show zero, and a rate that is zero, negative, NaN or infinite gives the dashed
    // placeholder.
    for (auto [frames, rate, text] : { Case { 0, 44100.0, "0:00.000" }, Case { 44099, 44100.0, "0:00.999" },
                                       Case { 114660, 44100.0, "0:02.600" }, Case { 48000 * 61 + 12, 48000.0, "1:01.000" },
                                       Case { -5, 44100.0, "0:00.000" }, Case { 44100, 0.0, "-:--.---" },
                                       Case { 44100, -1.0, "-:--.---" },
                                       Case { 44100, std::numeric_limits<double>::quiet_NaN(), "-:--.---" },
                                       Case { 44100, std::numeric_limits<double>::infinity(), "-:--.---" } })
        EXPECT_EQ (time_text::ofFrames (frames, rate), text) << frames << " at " << rate;
}
