#pragma once
#include <optional>
#include <string>

struct SpeedTrainerResult;

// A speed trainer's schedule: a passage is repeated, starting at one speed and moving by a step
// after every few repeats until it reaches the target; for example 60 % + 5 % every 2 repeats
// up to 100 %. The step never passes the target (a last step that would lands on it); the
// target is played as many repeats as each speed before it, and kept after the schedule ends.
// Speeds are percents of normal speed, forwards.
class SpeedTrainer final
{
public:
    static constexpr double slowestPercent = 25.0, fastestPercent = 400.0;
    // The longest schedule, in repeats: enough for any sensible practice, and a bound that keeps
    // every count small.
    static constexpr int mostRepeats = 1000;

    // Refused: a speed outside 25..400, a step of 0 or away from the target, fewer than one
    // repeat per speed, or a schedule longer than mostRepeats.
    static SpeedTrainerResult make (double startPercent, double stepPercent, int repeatsPerSpeed, double targetPercent);

    // The text form START:STEP:EVERY:TARGET, for example "50:10:1:70"; EVERY is a whole number.
    static SpeedTrainerResult parse (const std::string& text);
    std::string toString() const;

    // [any thread, the audio thread included: allocates nothing, takes no lock] The speed of
    // repeat n, counted from 0; the target from the end of the schedule on (a negative n is
    // taken as 0).
    double speedForRepeat (int repeat) const noexcept;

    // How many repeats the whole schedule takes, until the target has been played as many
    // repeats as each speed before it.
    int repeatCount() const noexcept { return (stepsToTarget + 1) * every; }

    double startPercent() const noexcept { return start; }
    double stepPercent() const noexcept { return step; }
    int repeatsPerSpeed() const noexcept { return every; }
    double targetPercent() const noexcept { return target; }

private:
    friend class SpeedTrainerMailbox; // rebuilds a published trainer without checking it again
    SpeedTrainer (double start, double step, int every, double target, int stepsToTarget) noexcept;

    double start, step;
    int every;
    double target;
    int stepsToTarget; // the last of them may be shorter than step
};

// A trainer, or the reason its settings are refused (one line, empty when made).
struct SpeedTrainerResult
{
    std::optional<SpeedTrainer> trainer;
    std::string error;
};
