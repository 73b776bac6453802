#pragma once
#include "EngineMode.h"
#include "RhythmEstimate.h"
#include "SpeedTrainer.h"

#include <optional>
#include <string>
#include <vector>

// Command line of varnel-render, kept apart from the rendering so that it can be tested alone.
namespace render_options
{
constexpr int lowestRate = varnelLowestSampleRate; // the engines' range
constexpr int highestRate = varnelHighestSampleRate;
constexpr int mostRepeats = SpeedTrainer::mostRepeats; // so that any schedule's length is a valid --repeat

struct Options
{
    std::string input, output;

    float pitchA = 0.0f, formantA = 0.0f; // semitones
    float pitchB = 0.0f, formantB = 0.0f; // semitones; both configurations start at 0, as in the application
    bool naturalise = false;              // formants already set to minus the pitches
    float mix = 0.0f;                     // 0 = A only, 1 = B only

    double speedPercent = 100.0;          // playable (see SpeedLaw.h), negative backwards

    std::optional<double> startSeconds, endSeconds;
    int repeats = 1;                      // the region rendered this many times back to back
    std::optional<SpeedTrainer> trainer;  // the speed of each repeat, in place of speedPercent
    std::optional<int> rate;              // Hz; unset: the input file's rate, brought into range
    int bits = 16;
    EngineMode mode = EngineMode::fine; // of both configurations' engines

    // The fine tune in cents on top of both pitches, given (--cents) or measured from INPUT so
    // that it plays at the reference tuning (--tune-to, in Hz for A4).
    std::optional<double> cents;
    std::optional<double> tuneToHz;

    bool analyse = false;                 // only INPUT: print its tuning, key, tempo and duration
    bool json = false;                    // with analyse: as one JSON object
    int beatsPerBar = 4;                  // with analyse: the bar length the downbeats follow

    bool quiet = false;
    bool help = false;                    // nothing else is filled in when set
};

constexpr double centsLimit = 50.0;                        // --cents, as the application's fine tune
constexpr double lowestTuneToHz = 415.0, highestTuneToHz = 466.0; // a semitone either side of 440

struct ParseResult
{
    Options options;
    std::string error; // one line, without the program name; empty on success

    bool ok() const noexcept { return error.empty(); }
};

// `args` excludes the program name.
ParseResult parse (const std::vector<std::string>& args);

// The --help text.
std::string usage();

// The rate the sample is resampled to and the file written at.
int renderRate (const Options& options, double inputFileRate) noexcept;
} // namespace render_options
