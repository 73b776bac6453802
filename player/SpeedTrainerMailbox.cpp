/*
 * A sequence-counter handoff between one writer and one reader. publish makes the counter odd,
 * stores every field and makes it even again. read copies the fields only when it saw an even
 * count, and keeps the copy only if the count is unchanged afterwards.
 */
#include "SpeedTrainerMailbox.h"

void SpeedTrainerMailbox::publish (const std::optional<SpeedTrainer>& trainer) noexcept
{
    const unsigned before = sequence.load (std::memory_order_relaxed);
    sequence.store (before + 1, std::memory_order_relaxed);
    // The fence keeps the field stores below from becoming visible before the odd count.
    std::atomic_thread_fence (std::memory_order_release);
    present.store (trainer.has_value(), std::memory_order_relaxed);
    if (trainer)
    {
        start.store (trainer->start, std::memory_order_relaxed);
        step.store (trainer->step, std::memory_order_relaxed);
        every.store (trainer->every, std::memory_order_relaxed);
        target.store (trainer->target, std::memory_order_relaxed);
        stepsToTarget.store (trainer->stepsToTarget, std::memory_order_relaxed);
    }
    sequence.store (before + 2, std::memory_order_release);
}

bool SpeedTrainerMailbox::read (std::optional<SpeedTrainer>& into) const noexcept
{
    const unsigned before = sequence.load (std::memory_order_acquire);
    if ((before & 1u) != 0)
        return false;
    std::optional<SpeedTrainer> seen;
    if (present.load (std::memory_order_relaxed))
        seen = SpeedTrainer (start.load (std::memory_order_relaxed), step.load (std::memory_order_relaxed),
                             every.load (std::memory_order_relaxed), target.load (std::memory_order_relaxed),
                             stepsToTarget.load (std::memory_order_relaxed));
    // The fence completes the field loads before the count is checked again, so a publish that
    // overlapped them changes the count and the copy is dropped.
    std::atomic_thread_fence (std::memory_order_acquire);
    if (sequence.load (std::memory_order_relaxed) != before)
        return false;
    into = seen;
    return true;
}
