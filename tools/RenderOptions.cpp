/*
 * Turns the render tool's command line into Options, or into a one-line message when the line is
 * bad. parse looks for help first and otherwise hands the arguments to parseOrThrow, which walks
 * them once. Each word is taken as a file name, a flag, or an option with a value, and each option
 * goes to the setter in its table. Rules that join several options are checked only after the
 * whole line is read, so options may come in any order. Every check throws Failure, which parse
 * turns into the message; renderRate then settles the sample rate from Options and the input.
 */
#include "RenderOptions.h"
#include "DecimalNumber.h"
#include "SpeedLaw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace render_options
{
namespace
{
// Thrown by every check in this file and caught only in parse. Its message names the option to
// blame where there is one.
struct Failure
{
    std::string message;
};

// The option's name is used only in the message; the number itself is whatever decimalNumber reads
// from the text.
double parseNumber (const std::string& option, const std::string& text)
{
    const auto value = decimalNumber (text);
    if (! value)
        throw Failure { option + ": '" + text + "' is not a number" };
    return *value;
}

// Both ends are inclusive, so for --mix both 0 and 1 pass and 1.01 fails. rangeText is only
// printed, so the caller keeps it in agreement with low and high.
double parseInRange (const std::string& option, const std::string& text, double low, double high,
                     const std::string& rangeText)
{
    const double value = parseNumber (option, text);
    if (value < low || value > high)
        throw Failure { option + ": " + text + " is outside " + rangeText };
    return value;
}

// A whole number, as large as it was given: the caller says which range it must be in.
double parseWhole (const std::string& option, const std::string& text)
{
    const double value = parseNumber (option, text);
    // "3" passes and "2.5" fails. The value stays a double so that the caller's range check
    // rejects a huge number before any cast to int.
    if (value != std::floor (value))
        throw Failure { option + ": " + text + " is not a whole number" };
    return value;
}

using ValueSetter = std::function<void (Options&, const std::string& option, const std::string& value)>;

// Options that take a value, looked up by name. A setter that throws abandons the whole parse, so
// a value it stored before throwing is never returned.
const std::map<std::string, ValueSetter>& valueOptions()
{
    // Built once, on first use, and shared by every later parse.
    static const std::map<std::string, ValueSetter> table {
        { "--pitch", [] (Options& o, const std::string& n, const std::string& v) { o.pitchA = (float) parseInRange (n, v, -24, 24, "-24..24"); } },
        { "--formant", [] (Options& o, const std::string& n, const std::string& v) { o.formantA = (float) parseInRange (n, v, -24, 24, "-24..24"); } },
        { "--pitch-b", [] (Options& o, const std::string& n, const std::string& v) { o.pitchB = (float) parseInRange (n, v, -24, 24, "-24..24"); } },
        { "--formant-b", [] (Options& o, const std::string& n, const std::string& v) { o.formantB = (float) parseInRange (n, v, -24, 24, "-24..24"); } },
        { "--mix", [] (Options& o, const std::string& n, const std::string& v) { o.mix = (float) parseInRange (n, v, 0, 1, "0..1"); } },
        // Any percentage is taken, limited as the speed control limits a typed value.
        { "--speed", [] (Options& o, const std::string& n, const std::string& v) {
              o.speedPercent = speed_law::playablePercent (parseNumber (n, v));
          } },
        { "--start", [] (Options& o, const std::string& n, const std::string& v)
          {
              // A start of 0 is allowed. Whether it comes before --end is checked after the loop,
              // since the two may be given in either order.
              o.startSeconds = parseNumber (n, v);
              if (*o.startSeconds < 0.0)
                  throw Failure { n + ": " + v + " is negative" };
          } },
        { "--end", [] (Options& o, const std::string& n, const std::string& v)
          {
              o.endSeconds = parseNumber (n, v);
              if (*o.endSeconds <= 0.0)
                  throw Failure { n + ": " + v + " must be above 0" };
          } },
        { "--rate", [] (Options& o, const std::string& n, const std::string& v)
          {
              // The bounds and the message both come from lowestRate and highestRate, so the
              // message always shows the limits actually checked.
              const double rate = parseWhole (n, v);
              if (rate < lowestRate || rate > highestRate)
                  throw Failure { n + ": " + v + " is outside " + std::to_string (lowestRate) + ".." + std::to_string (highestRate) };
              o.rate = (int) rate;
          } },
        { "--repeat", [] (Options& o, const std::string& n, const std::string& v)
          {
              const double repeats = parseWhole (n, v);
              if (repeats < 1 || repeats > mostRepeats)
                  throw Failure { n + ": " + v + " is outside 1.." + std::to_string (mostRepeats) };
              o.repeats = (int) repeats;
          } },
        { "--trainer", [] (Options& o, const std::string& n, const std::string& v)
          {
              // SpeedTrainer::parse reports a failure through an empty trainer and its own error
              // text, which is prefixed here with the option's name.
              auto made = SpeedTrainer::parse (v);
              if (! made.trainer)
                  throw Failure { n + ": " + made.error };
              o.trainer = made.trainer;
          } },
        { "--cents", [] (Options& o, const std::string& n, const std::string& v) { o.cents = parseInRange (n, v, -centsLimit, centsLimit, "-50..50"); } },
        { "--tune-to", [] (Options& o, const std::string& n, const std::string& v) { o.tuneToHz = parseInRange (n, v, lowestTuneToHz, highestTuneToHz, "415..466"); } },
        { "--beats-per-bar", [] (Options& o, const std::string& n, const std::string& v)
          {
              // Accepted here whatever the mode; parseOrThrow rejects it later unless --analyse is
              // on the line.
              const double beats = parseWhole (n, v);
              if (beats < varnel::analysis::fewestBeatsPerBar || beats > varnel::analysis::mostBeatsPerBar)
                  throw Failure { n + ": " + v + " is outside " + std::to_string (varnel::analysis::fewestBeatsPerBar) + ".."
                                  + std::to_string (varnel::analysis::mostBeatsPerBar) };
              o.beatsPerBar = (int) beats;
          } },
        { "--bits", [] (Options& o, const std::string& n, const std::string& v)
          {
              const double bits = parseWhole (n, v);
              // Only 16 and 24 pass; any other whole number, such as 20 or 32, fails.
              if (bits != 16 && bits != 24)
                  throw Failure { n + ": " + v + " is neither 16 nor 24" };
              o.bits = (int) bits;
          } },
    };
    return table;
}

// Flags take no value: "--quiet=1" fails with "takes no value" rather than being treated as
// unknown.
const std::map<std::string, std::function<void (Options&)>>& flagOptions()
{
    static const std::map<std::string, std::function<void (Options&)>> table {
        { "--naturalise", [] (Options& o) { o.naturalise = true; } },
        // The last of the two on the line wins.
        { "--fine", [] (Options& o) { o.mode = EngineMode::fine; } },
        { "--classic", [] (Options& o) { o.mode = EngineMode::classic; } },
        { "--quiet", [] (Options& o) { o.quiet = true; } },
        { "--analyse", [] (Options& o) { o.analyse = true; } },
        { "--json", [] (Options& o) { o.json = true; } },
        { "-q", [] (Options& o) { o.quiet = true; } },
    };
    return table;
}

// Only the whole word counts. "--help=1" is not help, and parseOrThrow reports it as an unknown
// option.
bool isHelp (const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

// Each argument is a file name, "--", a flag, or an option with a value. Value options take
// "--pitch=3" or "--pitch 3". The mode checks then run in order: --json, then --beats-per-bar,
// then --analyse, and only then the render rules.
Options parseOrThrow (const std::vector<std::string>& args)
{
    Options options;
    std::vector<std::string> files;
    bool formantGiven = false;
    bool speedGiven = false;
    bool repeatGiven = false;
    bool optionsEnded = false;
    bool beatsPerBarGiven = false;
    // Recorded so that the --analyse error can name what to drop. Only the first render option is
    // kept.
    std::string renderOption; // the first option that only a render takes

    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        // After "--" every word is a file, "-x" included. Before it, "-" alone and any word not
        // starting with '-' are files, such as "song.wav".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-')
        {
            files.push_back (arg);
            continue;
        }
        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        // The name stops at the first '='. "--pitch=-5" gives the name "--pitch" and the value
        // "-5".
        const size_t equals = arg.find ('=');
        const std::string name = arg.substr (0, equals);

        if (const auto flag = flagOptions().find (name); flag != flagOptions().end())
        {
            if (equals != std::string::npos)
                throw Failure { name + " takes no value" };
            flag->second (options);
            // --analyse, --json, --quiet and -q may go with an analysis. --naturalise, --fine and
            // --classic only make sense for a render, so they are recorded.
            if (renderOption.empty() && name != "--analyse" && name != "--json" && name != "--quiet" && name != "-q")
                renderOption = name;
            continue;
        }

        const auto option = valueOptions().find (name);
        if (option == valueOptions().end())
            throw Failure { "unknown option '" + arg + "'" };

        std::string value;
        if (equals != std::string::npos)
            value = arg.substr (equals + 1);
        else if (i + 1 < args.size())
            value = args[++i]; // taken whatever it looks like: "--pitch -5"
        else
            throw Failure { name + " needs a value" };

        option->second (options, name, value);
        // --beats-per-bar belongs to analysis, so it is tracked on its own. Every other value
        // option counts as a render option.
        if (name == "--beats-per-bar")
            beatsPerBarGiven = true;
        else if (renderOption.empty())
            renderOption = name;
        // These record what was typed, not the resulting values, so "--formant 0" still counts as
        // given.
        formantGiven = formantGiven || name == "--formant" || name == "--formant-b";
        speedGiven = speedGiven || name == "--speed";
        repeatGiven = repeatGiven || name == "--repeat";
    }

    // Checked before the file count, so "--json a.wav" reports the missing --analyse rather than a
    // missing OUTPUT.
    if (options.json && ! options.analyse)
        throw Failure { "--json goes with --analyse" };
    if (beatsPerBarGiven && ! options.analyse)
        throw Failure { "--beats-per-bar goes with --analyse" };
    if (options.analyse)
    {
        if (! renderOption.empty())
            throw Failure { "--analyse renders nothing; drop " + renderOption };
        // With "--analyse a.wav b.wav", the message names 'b.wav', the first file too many.
        if (files.size() != 1)
            throw Failure { files.empty() ? "--analyse needs an INPUT file" : "--analyse takes one file: drop '" + files[1] + "'" };
        options.input = files[0];
        return options;
    }

    // With three names, the third is named: "a.wav b.wav c.wav" reports 'c.wav'.
    if (files.size() != 2)
        throw Failure { files.size() < 2 ? "expected an INPUT and an OUTPUT file"
                                         : "too many file names: '" + files[2] + "'" };
    options.input = files[0];
    options.output = files[1];
    // Fails whenever both options are on the line.
    if (options.cents && options.tuneToHz)
        throw Failure { "--tune-to measures the fine tune itself; drop --cents" };

    if (options.naturalise)
    {
        if (formantGiven)
            throw Failure { "--naturalise sets the formants itself; drop --formant and --formant-b" };
        // Set after the loop, so option order does not matter. "--naturalise --pitch 3 --pitch-b
        // -2" gives formants -3 and 2.
        options.formantA = -options.pitchA;
        options.formantB = -options.pitchB;
    }
    // Checked only when both are given. "--start 5 --end 5" fails, because the region would be
    // empty.
    if (options.startSeconds && options.endSeconds && *options.endSeconds <= *options.startSeconds)
        throw Failure { "--end must be after --start" };
    if (options.trainer)
    {
        // Typing --speed is rejected whatever its value, since the trainer's schedule supplies
        // every speed.
        if (speedGiven)
            throw Failure { "--trainer sets the speed itself; drop --speed" };
        // Without --repeat, the whole schedule; with it, that many repeats, the last ones at the
        // target when the schedule is shorter.
        if (! repeatGiven)
            options.repeats = options.trainer->repeatCount();
    }
    return options;
}
} // namespace

// Help is only looked for up to "--", so in "a.wav -- --help" the last word is a file name. Before
// "--", help skips every other check: "--pitch 99 --help" gives help, not a range error.
ParseResult parse (const std::vector<std::string>& args)
{
    // Help wins over everything else on the line, as long as it is an option.
    for (const auto& arg : args)
    {
        if (arg == "--")
            break;
        if (isHelp (arg))
        {
            // Only help is set; the other arguments are neither checked nor stored.
            ParseResult result;
            result.options.help = true;
            return result;
        }
    }

    try
    {
        // An empty message marks success.
        return { parseOrThrow (args), {} };
    }
    catch (const Failure& failure)
    {
        // A failure comes with default Options, which the caller should not use.
        return { {}, failure.message };
    }
}

std::string usage()
{
    // The ranges and defaults here are only text; they are kept in agreement with the checks above
    // by hand.
    return "usage: varnel-render INPUT OUTPUT [options]\n"
           "       varnel-render --analyse [--json] [--beats-per-bar N] INPUT\n"
           "\n"
           "Renders INPUT through Varnel into OUTPUT, a WAV file, exactly as the application's\n"
           "\"save output\" does. INPUT may be WAV, AIFF, FLAC, Ogg Vorbis, MP3, M4A/AAC, ALAC, Opus,\n"
           "WMA, or the audio of a video (MP4, MOV, MKV, WebM, AVI). Two settings, A and B, are rendered\n"
           "side by side and blended by --mix; B sounds only when its pitch or formant differs\n"
           "from A's.\n"
           "\n"
           "options:\n"
           "  --pitch ST       pitch of A in semitones, -24..24 (default 0)\n"
           "  --formant ST     formant of A in semitones, -24..24 (default 0)\n"
           "  --pitch-b ST     pitch of B in semitones, -24..24 (default 0, not A's)\n"
           "  --formant-b ST   formant of B in semitones, -24..24 (default 0, not A's)\n"
           "  --naturalise     formant = minus pitch, for A and for B (keeps voices natural)\n"
           "  --mix X          blend of A and B, 0..1: 0 = A only, 1 = B only (default 0)\n"
           "  --speed PCT      percent of normal speed: 25..400 forwards, -25..-100 backwards\n"
           "                   (default 100), read as the speed slider reads a typed value:\n"
           "                   beyond those ranges it is limited (10 plays at 25, -400 at -100),\n"
           "                   and from -25 up to 25 it plays at 25 forwards\n"
           "  --start SEC      start of the region to render, in seconds of INPUT (default 0)\n"
           "  --end SEC        end of the region, after --start (default: the end of INPUT)\n"
           "  --repeat N       render the region N times back to back, 1..1000 (default 1; with\n"
           "                   --trainer, as many as its schedule takes)\n"
           "  --trainer START:STEP:EVERY:TARGET\n"
           "                   speed trainer, in percent of normal speed, 25..400: the first EVERY\n"
           "                   repeats play at START, then the speed moves by STEP after every\n"
           "                   EVERY repeats until TARGET (never past it), which is then played\n"
           "                   EVERY times and kept; in place of --speed (example: 50:10:1:70\n"
           "                   plays 50, 60, 70)\n"
           "  --rate HZ        sample rate to resample to and write at, 32000..196000; by default\n"
           "                   INPUT's own rate, raised to 32000 or lowered to 196000 when outside\n"
           "  --cents C        fine tune of A and B in cents, -50..50, on top of their pitch\n"
           "  --tune-to HZ     fine tune measured from INPUT so that it plays tuned to A4 = HZ,\n"
           "                   415..466 (440: concert pitch); fails when INPUT's tuning cannot\n"
           "                   be told\n"
           "  --analyse        render nothing: print INPUT's tuning (cents from A4 = 440 Hz), key,\n"
           "                   tempo (beats per minute, with the beats and the first beat of\n"
           "                   every bar) and duration\n"
           "  --json           with --analyse: one JSON object, {\"tuningCents\", \"key\",\n"
           "                   \"tempoBpm\", \"beats\", \"downbeats\", \"durationSeconds\"}, beats\n"
           "                   in seconds; null (no beats) where INPUT does not tell\n"
           "  --beats-per-bar N\n"
           "                   with --analyse: beats in a bar, 1..16 (default 4)\n"
           "  --bits N         16 or 24-bit integer PCM (default 16)\n"
           "  --fine           the engines' fine mode (the default): partials kept coherent,\n"
           "                   attacks sharp, formants true\n"
           "  --classic        the engines' classic mode, several times faster; the last of --fine\n"
           "                   and --classic on the line wins\n"
           "  -q, --quiet      no progress bar (one is drawn only when standard error is a terminal)\n"
           "  -h, --help       this text\n"
           "\n"
           "OUTPUT has INPUT's channel count. An existing OUTPUT is replaced only once the render\n"
           "has succeeded, keeping its permissions. Exit status: 0 done, 1 INPUT unreadable (or its\n"
           "tuning unclear with --tune-to) or OUTPUT unwritable, 2 bad arguments, 128 + N\n"
           "interrupted by signal N.\n"
           "\n"
           "example: varnel-render song.wav slow.wav --speed 50 --pitch -2\n";
}

// An explicit --rate was already checked against the limits and is used as given. Otherwise the
// input's rate is rounded to the nearest whole number and then clamped, so 22050.6 becomes 22051
// before the clamp. A rate below lowestRate becomes lowestRate.
int renderRate (const Options& options, double inputFileRate) noexcept
{
    if (options.rate)
        return *options.rate;
    return std::clamp ((int) std::lround (inputFileRate), lowestRate, highestRate);
}
} // namespace render_options
