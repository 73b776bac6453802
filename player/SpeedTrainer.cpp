/*
 * Checks a practice schedule's settings and builds a SpeedTrainer from them, or gives a one-line
 * reason for refusing them. parse splits START:STEP:EVERY:TARGET text, checks EVERY and hands all
 * four numbers to make. make checks the ranges and direction and counts the steps to the target.
 * speedForRepeat maps a repeat number onto that count, and toString writes the numbers in the form
 * parse reads.
 */
#include "SpeedTrainer.h"
#include "DecimalNumber.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
// A step that lands on the target within this fraction of itself has reached it: 0.3 / 0.1 is
// 2.9999999999999996 in doubles.
constexpr double landingTolerance = 1.0e-9;

// Twelve significant digits, so 0.1 prints as 0.1 rather than its full binary expansion, and 100
// prints as 100.
std::string numberText (double value)
{
    std::ostringstream text;
    text.precision (12);
    text << value;
    return text.str();
}

bool isSpeed (double percent)
{
    return percent >= SpeedTrainer::slowestPercent && percent <= SpeedTrainer::fastestPercent;
}

const std::string speedRangeText = numberText (SpeedTrainer::slowestPercent) + ".." + numberText (SpeedTrainer::fastestPercent);

SpeedTrainerResult refused (std::string why)
{
    return { std::nullopt, std::move (why) };
}

} // namespace

SpeedTrainer::SpeedTrainer (double startPercent, double stepPercent, int repeatsPerSpeed, double targetPercent, int steps) noexcept
    : start (startPercent), step (stepPercent), every (repeatsPerSpeed), target (targetPercent), stepsToTarget (steps)
{
}

SpeedTrainerResult SpeedTrainer::make (double startPercent, double stepPercent, int repeatsPerSpeed, double targetPercent)
{
    if (! isSpeed (startPercent))
        return refused ("START " + numberText (startPercent) + " is outside " + speedRangeText);
    if (! isSpeed (targetPercent))
        return refused ("TARGET " + numberText (targetPercent) + " is outside " + speedRangeText);
    if (! std::isfinite (stepPercent))
        return refused ("STEP is not a number");
    if (stepPercent == 0.0)
        return refused ("a STEP of 0 never reaches TARGET");
    // A positive product means the step heads toward the target: from 100 to 60, a step of -5
    // passes and a step of 5 is refused; equal start and target give 0 and pass.
    if ((targetPercent - startPercent) * stepPercent < 0.0)
        return refused ("STEP " + numberText (stepPercent) + " moves away from TARGET " + numberText (targetPercent));
    if (repeatsPerSpeed < 1)
        return refused ("EVERY " + std::to_string (repeatsPerSpeed) + " is below 1");

    // Counted in doubles first: a tiny step or a large EVERY must not overflow.
    const double steps = std::ceil (std::fabs (targetPercent - startPercent) / std::fabs (stepPercent) - landingTolerance);
    // From 60 to 100 by 5, 40 / 5 is 8 steps (the tolerance keeps ceil at 8), plus the target
    // makes 9 speeds, which at EVERY 2 is 18 repeats. From 50 to 100 by 15, 3.33 rounds up to 4
    // steps.
    if ((steps + 1.0) * repeatsPerSpeed > mostRepeats)
        return refused ("the schedule takes more than " + std::to_string (mostRepeats) + " repeats");

    return { SpeedTrainer (startPercent, stepPercent, repeatsPerSpeed, targetPercent, (int) steps), {} };
}

SpeedTrainerResult SpeedTrainer::parse (const std::string& text)
{
    std::vector<std::string> fields;
    std::istringstream stream (text);
    for (std::string field; std::getline (stream, field, ':');)
        fields.push_back (field);
    // getline drops an empty last field: "50:10:1:" has one missing.
    if (fields.size() != 4 || text.back() == ':')
        return refused ("'" + text + "' is not START:STEP:EVERY:TARGET");

    const char* const names[] = { "START", "STEP", "EVERY", "TARGET" };
    double values[4] {};
    for (size_t i = 0; i < fields.size(); ++i)
    {
        const auto value = decimalNumber (fields[i]);
        if (! value)
            return refused (std::string (names[i]) + " '" + fields[i] + "' is not a number");
        values[i] = *value;
    }

    const double every = values[2];
    if (every != std::floor (every))
        return refused ("EVERY " + fields[2] + " is not a whole number");
    if (every < 1.0)
        return refused ("EVERY " + fields[2] + " is below 1");
    // Beyond this, the schedule is too long whatever its steps; make() says so.
    const int repeatsPerSpeed = every > mostRepeats ? mostRepeats + 1 : (int) every;
    return make (values[0], values[1], repeatsPerSpeed, values[3]);
}

std::string SpeedTrainer::toString() const
{
    return numberText (start) + ":" + numberText (step) + ":" + std::to_string (every) + ":" + numberText (target);
}

double SpeedTrainer::speedForRepeat (int repeat) const noexcept
{
    // Integer division groups the repeats by EVERY: with EVERY 2, repeats 4 and 5 both take step
    // 2, which gives 60 + 2 * 5 = 70.
    const int stepsTaken = repeat < 0 ? 0 : repeat / every;
    // From stepsToTarget on, the target itself is returned, so a last step shorter than STEP lands
    // on it: 50, 65, 80, 95, then 100 rather than 110.
    if (stepsTaken >= stepsToTarget)
        return target;
    return start + stepsTaken * step;
}
