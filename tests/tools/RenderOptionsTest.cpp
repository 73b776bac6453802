/*
 * Checks varnel-render's command-line layer by calling it directly: render_options::parse turns an
 * argument list into a result whose ok() says whether options or a one-line error is filled,
 * usage() gives the help text, and renderRate picks the output rate. Two parameterised tables
 * check accepted lines field by field and refused lines by a fragment of their message. The tests
 * after them cover help's precedence, the usage text, the engine mode, the speed mapping, repeats
 * and the trainer's schedule, the rate default, and the analysis and tuning options.
 */
#include "RenderOptions.h"
#include "SpeedLaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
using Args = std::vector<std::string>;
using render_options::Options;

// Members are aggregate-initialised in order after name and args (pitchA, formantA, pitchB,
// formantB, mix, speedPercent, start, end, rate, bits, quiet, input, output). Each default is what
// a bare in.wav out.wav line must give, so a row lists values only up to the last one it changes;
// in ConfigurationA, -5 and 3.5f fill pitchA and formantA.
struct ParsedCase
{
    const char* name;
    Args args;
    float pitchA = 0, formantA = 0, pitchB = 0, formantB = 0, mix = 0;
    double speedPercent = 100;
    // Left empty, they require --start and --end to stay unset.
    std::optional<double> start = {}, end = {};
    std::optional<int> rate = {};
    int bits = 16;
    bool quiet = false;
    std::string input = "in.wav", output = "out.wav";
};

// Lets gtest print a failing parameter by its name rather than as a dump of the struct's bytes.
void PrintTo (const ParsedCase& c, std::ostream* os)
{
    *os << c.name;
}

// Empty: it only binds ParsedCase to TEST_P and needs no set-up.
class RenderOptionsParsed : public testing::TestWithParam<ParsedCase>
{
};

// Compares every field against the row, so an option that lands in the wrong field, or changes one
// it should not, fails even when its own field is right.
TEST_P (RenderOptionsParsed, FillsEveryField)
{
    const ParsedCase& c = GetParam();
    const auto result = render_options::parse (c.args);
    // Asserts, so that a refused line stops here before result.options is read.
    ASSERT_TRUE (result.ok()) << result.error;
    const Options& o = result.options;
    EXPECT_FALSE (o.help);
    EXPECT_EQ (o.input, c.input);
    EXPECT_EQ (o.output, c.output);
    // EXPECT_FLOAT_EQ allows four units in the last place, so tiny rounding in parsing does not
    // fail a row.
    EXPECT_FLOAT_EQ (o.pitchA, c.pitchA);
    EXPECT_FLOAT_EQ (o.formantA, c.formantA);
    EXPECT_FLOAT_EQ (o.pitchB, c.pitchB);
    EXPECT_FLOAT_EQ (o.formantB, c.formantB);
    EXPECT_FLOAT_EQ (o.mix, c.mix);
    EXPECT_DOUBLE_EQ (o.speedPercent, c.speedPercent);
    EXPECT_EQ (o.startSeconds, c.start);
    EXPECT_EQ (o.endSeconds, c.end);
    EXPECT_EQ (o.rate, c.rate);
    EXPECT_EQ (o.bits, c.bits);
    EXPECT_EQ (o.quiet, c.quiet);
}

// Worked rows: NaturaliseBoth sets each formant to its negated pitch, so 3 gives -3 and -7 gives
// 7, even though --pitch-b comes after the input. OptionsAmongFiles shows that options may sit
// between and after the file names. RateLimitsIncluded accepts the range ends 24, -24, 1 and
// 196000, which the refused rows overstep. SpeedBeyondRangeAcceptedAtTheEnd turns 1000 into 400.
// DashDashEndsOptions takes names starting with dashes as files once -- is seen. The lambda names
// each test after its row, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P (
    Cases, RenderOptionsParsed,
    testing::Values (
        ParsedCase { "Defaults", { "in.wav", "out.wav" } },
        ParsedCase { "ConfigurationA", { "in.wav", "out.wav", "--pitch", "-5", "--formant=3.5" }, -5, 3.5f },
        ParsedCase { "ConfigurationB", { "in.wav", "out.wav", "--pitch-b", "7", "--formant-b", "-2", "--mix", "0.25" },
                     0, 0, 7, -2, 0.25f },
        // Formants follow the pitches whichever order the options come in.
        ParsedCase { "NaturaliseBoth", { "--naturalise", "--pitch", "3", "in.wav", "--pitch-b=-7", "out.wav" }, 3, -3, -7, 7 },
        ParsedCase { "OptionsAmongFiles", { "in.wav", "--speed", "-50", "out.wav", "--quiet" }, 0, 0, 0, 0, 0, -50.0,
                     {}, {}, {}, 16, true },
        ParsedCase { "RegionRateBits", { "in.wav", "out.wav", "--start", "0.5", "--end=1.5", "--rate", "48000", "--bits", "24", "-q" },
                     0, 0, 0, 0, 0, 100.0, 0.5, 1.5, 48000, 24, true },
        ParsedCase { "RateLimitsIncluded", { "in.wav", "out.wav", "--rate", "196000", "--pitch", "24", "--formant", "-24", "--mix", "1" },
                     24, -24, 0, 0, 1, 100.0, {}, {}, 196000 },
        ParsedCase { "LastRepeatWins", { "in.wav", "out.wav", "--pitch", "1", "--pitch", "2" }, 2 },
        // Spaces around a number, on either side, as a shell's quoting leaves them.
        ParsedCase { "SpacesAroundNumbers", { "in.wav", "out.wav", "--pitch", " 5", "--formant", "3 ", "--cents", "5 " }, 5, 3 },
                ParsedCase { "SpeedBeyondRangeAcceptedAtTheEnd", { "in.wav", "out.wav", "--speed", "1000" }, 0, 0, 0, 0, 0, 400.0 },
        ParsedCase { "DashDashEndsOptions", { "--", "-in.wav", "--out.wav" }, 0, 0, 0, 0, 0, 100.0, {}, {}, {}, 16, false,
                     "-in.wav", "--out.wav" }),
    [] (const testing::TestParamInfo<ParsedCase>& info) { return std::string (info.param.name); });

// The fragment is matched as a substring, so a row may pin a whole message or only its telling
// part, as NotANumber does.
struct RefusedCase
{
    const char* name;
    Args args;
    const char* fragment; // of the one-line message
};

void PrintTo (const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderOptionsRefused : public testing::TestWithParam<RefusedCase>
{
};

TEST_P (RenderOptionsRefused, NamesTheProblemOnOneLine)
{
    const RefusedCase& c = GetParam();
    const auto result = render_options::parse (c.args);
    ASSERT_FALSE (result.ok());
    // The fragment must appear somewhere in the error; the whole error is printed on failure.
    EXPECT_NE (result.error.find (c.fragment), std::string::npos) << result.error;
    // No newline may appear anywhere, so even a message quoting the user's value stays on one
    // line.
    EXPECT_EQ (result.error.find ('\n'), std::string::npos) << result.error;
}

// Ranges are inclusive, and the rows test just beyond their edges: 24.01, 31999, 196001 and 1001.
// NaN, infinity and 1e999, which overflows a double, are all refused as not numbers, as are
// hexadecimal forms. Order does not matter for pairs: EndAtStart gives --end before --start, and
// both speed rows refuse --speed whether it comes before or after --trainer. TrainerTooLong needs
// (400 - 25) / 0.1 = 3750 steps at one repeat each, more than 1000. HelpAfterDashDash reads --help
// as a file name, which leaves one file.
INSTANTIATE_TEST_SUITE_P (
    Cases, RenderOptionsRefused,
    testing::Values (
        RefusedCase { "NoFiles", {}, "expected an INPUT and an OUTPUT" },
        RefusedCase { "OneFile", { "in.wav" }, "expected an INPUT and an OUTPUT" },
        RefusedCase { "ThreeFiles", { "a", "b", "c" }, "too many file names: 'c'" },
        RefusedCase { "UnknownOption", { "a", "b", "--pich", "3" }, "unknown option '--pich'" },
        RefusedCase { "UnknownShortOption", { "a", "b", "-x" }, "unknown option '-x'" },
        RefusedCase { "MissingValue", { "a", "b", "--pitch" }, "--pitch needs a value" },
        RefusedCase { "EmptyValue", { "a", "b", "--mix=" }, "--mix: '' is not a number" },
        RefusedCase { "TrailingJunk", { "a", "b", "--pitch", "3st" }, "--pitch: '3st' is not a number" },
        RefusedCase { "NotANumber", { "a", "b", "--formant", "nan" }, "is not a number" },
        RefusedCase { "Infinite", { "a", "b", "--speed", "inf" }, "is not a number" },
        RefusedCase { "Overflow", { "a", "b", "--speed", "1e999" }, "is not a number" },
        RefusedCase { "PitchAbove", { "a", "b", "--pitch", "24.01" }, "--pitch: 24.01 is outside -24..24" },
        RefusedCase { "FormantBBelow", { "a", "b", "--formant-b", "-25" }, "--formant-b: -25 is outside -24..24" },
        RefusedCase { "MixAbove", { "a", "b", "--mix", "1.5" }, "--mix: 1.5 is outside 0..1" },
        RefusedCase { "MixBelow", { "a", "b", "--mix", "-0.1" }, "outside 0..1" },
        RefusedCase { "RateBelow", { "a", "b", "--rate", "31999" }, "--rate: 31999 is outside 32000..196000" },
        RefusedCase { "RateAbove", { "a", "b", "--rate", "196001" }, "outside 32000..196000" },
        RefusedCase { "RateFraction", { "a", "b", "--rate", "44100.5" }, "not a whole number" },
        RefusedCase { "Bits", { "a", "b", "--bits", "32" }, "--bits: 32 is neither 16 nor 24" },
        RefusedCase { "NegativeStart", { "a", "b", "--start", "-1" }, "--start: -1 is negative" },
        RefusedCase { "ZeroEnd", { "a", "b", "--end", "0" }, "--end: 0 must be above 0" },
        RefusedCase { "EndBeforeStart", { "a", "b", "--start", "2", "--end", "1" }, "--end must be after --start" },
        RefusedCase { "EndAtStart", { "a", "b", "--end", "1", "--start", "1" }, "--end must be after --start" },
        RefusedCase { "NaturaliseWithFormant", { "a", "b", "--naturalise", "--formant", "2" }, "--naturalise" },
        RefusedCase { "NaturaliseWithFormantB", { "a", "b", "--formant-b", "2", "--naturalise" }, "--naturalise" },
        RefusedCase { "FlagWithValue", { "a", "b", "--quiet=yes" }, "--quiet takes no value" },
        RefusedCase { "ModeWithValue", { "a", "b", "--fine=yes" }, "--fine takes no value" },
        RefusedCase { "HelpAfterDashDash", { "--", "--help" }, "expected an INPUT and an OUTPUT" },
        RefusedCase { "RepeatZero", { "a", "b", "--repeat", "0" }, "--repeat: 0 is outside 1..1000" },
        RefusedCase { "RepeatAbove", { "a", "b", "--repeat=1001" }, "--repeat: 1001 is outside 1..1000" },
        RefusedCase { "RepeatFraction", { "a", "b", "--repeat", "2.5" }, "--repeat: 2.5 is not a whole number" },
        RefusedCase { "RepeatHuge", { "a", "b", "--repeat", "1e30" }, "--repeat: 1e30 is outside 1..1000" },
        RefusedCase { "RepeatTenBillion", { "a", "b", "--repeat", "1e10" }, "--repeat: 1e10 is outside 1..1000" },
        RefusedCase { "Hexadecimal", { "a", "b", "--pitch", "0x10" }, "--pitch: '0x10' is not a number" },
        RefusedCase { "HexadecimalFloat", { "a", "b", "--cents", "0x1p3" }, "--cents: '0x1p3' is not a number" },
        RefusedCase { "HexadecimalInTheTrainer", { "a", "b", "--trainer", "0x32:10:1:70" }, "--trainer: START '0x32' is not a number" },
        RefusedCase { "SpaceInsideANumber", { "a", "b", "--mix", "0. 5" }, "--mix: '0. 5' is not a number" },
        RefusedCase { "RepeatNotANumber", { "a", "b", "--repeat", "twice" }, "--repeat: 'twice' is not a number" },
        RefusedCase { "TrainerMissingValue", { "a", "b", "--trainer" }, "--trainer needs a value" },
        RefusedCase { "TrainerShape", { "a", "b", "--trainer", "50:10" }, "--trainer: '50:10' is not START:STEP:EVERY:TARGET" },
        RefusedCase { "TrainerField", { "a", "b", "--trainer=50:10:x:70" }, "--trainer: EVERY 'x' is not a number" },
        RefusedCase { "TrainerStepZero", { "a", "b", "--trainer", "50:0:1:70" }, "--trainer: a STEP of 0 never reaches TARGET" },
        RefusedCase { "TrainerStepAway", { "a", "b", "--trainer", "80:10:1:70" }, "--trainer: STEP 10 moves away from TARGET 70" },
        RefusedCase { "TrainerEveryZero", { "a", "b", "--trainer", "50:10:0:70" }, "--trainer: EVERY 0 is below 1" },
        RefusedCase { "TrainerSpeedOutside", { "a", "b", "--trainer", "10:5:1:50" }, "--trainer: START 10 is outside 25..400" },
        RefusedCase { "TrainerTooLong", { "a", "b", "--trainer", "25:0.1:1:400" }, "--trainer: the schedule takes more than 1000 repeats" },
        RefusedCase { "TrainerWithSpeed", { "a", "b", "--speed", "50", "--trainer", "50:10:1:70" }, "--trainer sets the speed itself; drop --speed" },
        RefusedCase { "SpeedAfterTrainer", { "a", "b", "--trainer", "50:10:1:70", "--speed=80" }, "--trainer sets the speed itself; drop --speed" },
        RefusedCase { "CentsOutside", { "a", "b", "--cents", "-50.5" }, "--cents: -50.5 is outside -50..50" },
        RefusedCase { "TuneToOutside", { "a", "b", "--tune-to", "500" }, "--tune-to: 500 is outside 415..466" },
        RefusedCase { "CentsAndTuneTo", { "a", "b", "--tune-to", "440", "--cents", "3" }, "--tune-to measures the fine tune itself; drop --cents" },
        RefusedCase { "JsonAlone", { "a", "b", "--json" }, "--json goes with --analyse" },
        RefusedCase { "AnalyseWithOutput", { "--analyse", "a", "b" }, "--analyse takes one file: drop 'b'" },
        RefusedCase { "AnalyseWithoutInput", { "--analyse" }, "--analyse needs an INPUT file" },
        RefusedCase { "AnalyseWithARenderOption", { "--analyse", "a", "--pitch", "2" }, "--analyse renders nothing; drop --pitch" },
        RefusedCase { "BeatsPerBarWithoutAnalyse", { "a", "b", "--beats-per-bar", "3" }, "--beats-per-bar goes with --analyse" },
        RefusedCase { "BeatsPerBarZero", { "--analyse", "a", "--beats-per-bar", "0" }, "--beats-per-bar: 0 is outside 1..16" },
        RefusedCase { "BeatsPerBarAbove", { "--analyse", "a", "--beats-per-bar=17" }, "--beats-per-bar: 17 is outside 1..16" },
        RefusedCase { "BeatsPerBarFraction", { "--analyse", "a", "--beats-per-bar", "3.5" }, "--beats-per-bar: 3.5 is not a whole number" },
        RefusedCase { "BeatsPerBarMissing", { "--analyse", "a", "--beats-per-bar" }, "--beats-per-bar needs a value" }),
    [] (const testing::TestParamInfo<RefusedCase>& info) { return std::string (info.param.name); });

// --help and -h make ok() true with help set, even beside an unknown option, a pitch of 99 outside
// -24..24, or a missing OUTPUT.
TEST (RenderOptionsHelp, WinsOverEverythingElseOnTheLine)
{
    for (const Args& args : { Args { "--help" }, Args { "-h" }, Args { "a", "--bogus", "--help" }, Args { "--pitch", "99", "-h" } })
    {
        const auto result = render_options::parse (args);
        EXPECT_TRUE (result.ok()) << result.error;
        EXPECT_TRUE (result.options.help);
    }
}

TEST (RenderOptionsHelp, ListsEveryOptionItAccepts)
{
    // Each entry is looked for as a substring, so "--pitch " needs its trailing space to be told
    // apart from --pitch-b, and range texts such as 32000..196000 must appear exactly as written.
    const std::string text = render_options::usage();
    for (const char* option : { "--pitch ", "--formant ", "--pitch-b", "--formant-b", "--naturalise", "--mix", "--speed",
                                "--start", "--end", "--rate", "--bits", "--fine", "--classic", "--quiet", "--help", "-24..24", "0..1",
                                "32000..196000", "16 or 24", "--repeat", "--trainer START:STEP:EVERY:TARGET", "1..1000", "25..400",
                                "--cents C", "-50..50", "--tune-to HZ", "415..466", "--analyse", "--json", "M4A", "WebM",
                                "--beats-per-bar N", "1..16", "tempoBpm", "downbeats" })
        EXPECT_NE (text.find (option), std::string::npos) << option;
}

// The last of --fine and --classic on the line wins; without either, the fine mode, as in the
// application.
TEST (RenderOptionsMode, TheLastOfFineAndClassicWins)
{
    struct Case
    {
        Args options;
        EngineMode mode;
    };
    // No flag gives fine; --classic --fine gives fine, and --fine --pitch 3 --classic gives
    // classic, so other options in between do not change the last-wins rule.
    for (const Case& c : { Case { {}, EngineMode::fine }, Case { { "--fine" }, EngineMode::fine },
                           Case { { "--classic" }, EngineMode::classic }, Case { { "--classic", "--fine" }, EngineMode::fine },
                           Case { { "--fine", "--pitch", "3", "--classic" }, EngineMode::classic } })
    {
        Args args { "in.wav", "out.wav" };
        args.insert (args.end(), c.options.begin(), c.options.end());
        const auto result = render_options::parse (args);
        ASSERT_TRUE (result.ok()) << result.error;
        EXPECT_EQ (result.options.mode, c.mode) << testing::PrintToString (c.options);
    }
}

// A typed percentage plays as the speed control takes a typed value: within its direction's ends,
// and anything from -25 to 25 as 25 % forwards.
TEST (RenderOptionsSpeed, TypedPercentPlaysAsTheSliderWould)
{
    struct Case
    {
        const char* typed;
        double percent;
    };
    // Values above 400 clamp to 400, 10 rises to 25, and -25 maps to +25, the forward minimum;
    // backwards the end is -100, so -400 becomes -100. EXPECT_EQ compares the doubles exactly.
    for (const Case c : { Case { "100", 100 }, Case { "50", 50 }, Case { "400", 400 }, Case { "1000", 400 }, Case { "25", 25 },
                          Case { "10", 25 }, Case { "-25", 25 }, Case { "-50", -50 }, Case { "-100", -100 }, Case { "-400", -100 } })
    {
        const auto result = render_options::parse ({ "in.wav", "out.wav", "--speed", c.typed });
        ASSERT_TRUE (result.ok()) << c.typed << ": " << result.error;
        EXPECT_EQ (result.options.speedPercent, c.percent) << c.typed;
    }
}

// --repeat alone renders the region that many times; --trainer alone, its whole schedule; both,
// --repeat's count following the schedule (cut short, or staying at the target).
TEST (RenderOptionsRepeats, FollowRepeatAndTheTrainersSchedule)
{
    struct Case
    {
        Args options;
        int repeats;
        const char* trainer; // its text form; null when none
    };
    // Worked schedules: 50:10:1:70 plays 50, 60 and 70 once each, giving 3 repeats. 60:5:2:100 has
    // 9 speeds from 60 to 100, each played twice, giving 18. --repeat 10 with the first extends it
    // to 10, and --repeat 2 with the second cuts it to 2, whichever comes first on the line. A
    // second --trainer replaces the first, so 100, 75 and 50 give 3. 50:1:10:149 is 100 speeds
    // times 10, which is 1000 and is expected to equal mostRepeats.
    for (const Case& c : { Case { {}, 1, nullptr }, Case { { "--repeat", "4" }, 4, nullptr },
                           Case { { "--repeat=1000" }, 1000, nullptr },
                           Case { { "--trainer", "50:10:1:70" }, 3, "50:10:1:70" },
                           Case { { "--trainer=60:5:2:100" }, 18, "60:5:2:100" },
                           Case { { "--trainer", "50:10:1:70", "--repeat", "10" }, 10, "50:10:1:70" },
                           Case { { "--repeat", "2", "--trainer", "60:5:2:100" }, 2, "60:5:2:100" },
                           Case { { "--trainer", "50:10:1:70", "--trainer", "100:-25:1:50" }, 3, "100:-25:1:50" },
                           Case { { "--trainer", "50:1:10:149" }, render_options::mostRepeats, "50:1:10:149" } })
    {
        Args args { "in.wav", "out.wav" };
        args.insert (args.end(), c.options.begin(), c.options.end());
        const auto result = render_options::parse (args);
        ASSERT_TRUE (result.ok()) << result.error;
        const Options& o = result.options;
        EXPECT_EQ (o.repeats, c.repeats) << testing::PrintToString (c.options);
        ASSERT_EQ (o.trainer.has_value(), c.trainer != nullptr) << testing::PrintToString (c.options);
        if (o.trainer)
        {
            // toString must give back the text as typed, so the kept schedule is shown to be the
            // last one given.
            EXPECT_EQ (o.trainer->toString(), c.trainer);
        }
        // The trainer sets the speed of every repeat; the single speed stays at its default.
        EXPECT_DOUBLE_EQ (o.speedPercent, 100.0);
    }
}

TEST (RenderOptionsRate, DefaultFollowsTheFileWithinTheEnginesRange)
{
    struct Case
    {
        std::optional<int> requested;
        double fileRate;
        int expected;
    };
    // With no rate requested, the file's rate is held within 32000..196000: 22050 and 8000 become
    // 32000, 384000 becomes 196000, and 44099.6 comes out as 44100. A requested rate is used as
    // given, even 32000 for a 384000 file.
    for (const Case c : { Case { {}, 44100, 44100 }, Case { {}, 22050, 32000 }, Case { {}, 8000, 32000 },
                          Case { {}, 384000, 196000 }, Case { {}, 96000, 96000 }, Case { {}, 44099.6, 44100 },
                          Case { 48000, 44100, 48000 }, Case { 32000, 384000, 32000 } })
    {
        // A default-constructed Options with only rate set, so no parse is involved.
        Options options;
        options.rate = c.requested;
        EXPECT_EQ (render_options::renderRate (options, c.fileRate), c.expected) << c.fileRate;
    }
}
} // namespace

TEST (RenderOptionsTuning, AnalyseTakesOneFileAndTheFineTuneIsGivenOrMeasured)
{
    // Option order is free here too: --json comes before --analyse and -q after the file, and the
    // one file becomes input.
    const auto analyse = render_options::parse ({ "--json", "song.m4a", "--analyse", "-q" });
    ASSERT_TRUE (analyse.ok()) << analyse.error;
    EXPECT_TRUE (analyse.options.analyse);
    EXPECT_TRUE (analyse.options.json);
    EXPECT_EQ (analyse.options.input, "song.m4a");

    // Without --beats-per-bar, the count is 4.
    EXPECT_EQ (analyse.options.beatsPerBar, 4);
    // 1 and 16 are the inclusive ends, which the refused rows 0 and 17 overstep.
    for (const auto& [text, beats] : { std::pair<const char*, int> { "1", 1 }, { "3", 3 }, { "16", 16 } })
    {
        const auto bars = render_options::parse ({ "--analyse", "--beats-per-bar", text, "song.m4a" });
        ASSERT_TRUE (bars.ok()) << bars.error;
        EXPECT_EQ (bars.options.beatsPerBar, beats);
    }

    const auto cents = render_options::parse ({ "a", "b", "--cents=-23.5" });
    ASSERT_TRUE (cents.ok()) << cents.error;
    // The fine tune is either given in cents or measured against a reference pitch; each parse
    // fills one and leaves the other empty, and giving both is refused.
    EXPECT_EQ (cents.options.cents, -23.5);
    EXPECT_FALSE (cents.options.tuneToHz);

    const auto tuneTo = render_options::parse ({ "a", "b", "--tune-to", "440" });
    ASSERT_TRUE (tuneTo.ok()) << tuneTo.error;
    EXPECT_EQ (tuneTo.options.tuneToHz, 440.0);
    EXPECT_FALSE (tuneTo.options.cents);
}
