/*
 * Checks and evaluates pass-speed schedules, and hands them between threads as a sequence lock.
 * The writer makes the sequence odd, stores each field as a relaxed atomic, then makes it even.
 * The reader copies the fields between two sequence loads and keeps the copy only when both loads
 * are equal and even.
 */
#include "PassSpeeds.h"

#include "Varnel.h"

#include <algorithm>
#include <cmath>

namespace
{
bool isEngineSpeed (float percent)
{
    return std::isfinite (percent) && percent >= varnelLowestSpeedPercent && percent <= varnelHighestSpeedPercent;
}
} // namespace

bool PassSpeeds::isValid() const noexcept
{
    return isEngineSpeed (firstPercent) && isEngineSpeed (lastPercent) && std::isfinite (stepPercent) && passesPerStep >= 1;
}

float PassSpeeds::percentForPass (int pass) const noexcept
{
    // Example: first 80, step 5, two passes per step, pass 5 gives 5 / 2 = 2 steps, so 90. A
    // negative pass counts as pass 0.
    const float stepped = firstPercent + (float) (std::max (pass, 0) / passesPerStep) * stepPercent;
    // Never beyond the first or the last speed, whichever way the steps go.
    const float held = std::clamp (stepped, std::min (firstPercent, lastPercent), std::max (firstPercent, lastPercent));
    // The result always stays inside the engines' speed range, even for a schedule that fails
    // isValid.
    return std::clamp (held, varnelLowestSpeedPercent, varnelHighestSpeedPercent);
}

void PassSpeedsMailbox::publish (std::optional<PassSpeeds> speeds) noexcept
{
    const unsigned before = sequence.load (std::memory_order_relaxed);
    sequence.store (before + 1, std::memory_order_relaxed);
    // Keeps the field stores from becoming visible ahead of the odd sequence value.
    std::atomic_thread_fence (std::memory_order_release);
    present.store (speeds.has_value(), std::memory_order_relaxed);
    if (speeds)
    {
        firstPercent.store (speeds->firstPercent, std::memory_order_relaxed);
        stepPercent.store (speeds->stepPercent, std::memory_order_relaxed);
        passesPerStep.store (speeds->passesPerStep, std::memory_order_relaxed);
        lastPercent.store (speeds->lastPercent, std::memory_order_relaxed);
    }
    sequence.store (before + 2, std::memory_order_release);
}

bool PassSpeedsMailbox::read (std::optional<PassSpeeds>& into) const noexcept
{
    const unsigned before = sequence.load (std::memory_order_acquire);
    if ((before & 1u) != 0)
        return false;
    std::optional<PassSpeeds> seen;
    if (present.load (std::memory_order_relaxed))
        seen = PassSpeeds { firstPercent.load (std::memory_order_relaxed), stepPercent.load (std::memory_order_relaxed),
                            passesPerStep.load (std::memory_order_relaxed), lastPercent.load (std::memory_order_relaxed) };
    // Keeps the field loads ahead of the second sequence load, so any publish that overlapped them
    // shows up as a changed sequence.
    std::atomic_thread_fence (std::memory_order_acquire);
    if (sequence.load (std::memory_order_relaxed) != before)
        return false;
    into = seen;
    return true;
}
