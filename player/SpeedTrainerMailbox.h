#pragma once
#include "SpeedTrainer.h"

#include <atomic>
#include <optional>

// Hands a speed trainer, or its absence, from one writing thread to one reading thread without a
// lock: a read sees the whole of one published trainer, or reports that a publish is under way.
class SpeedTrainerMailbox
{
public:
    void publish (const std::optional<SpeedTrainer>& trainer) noexcept;

    // False, leaving `into` as it was, while a publish is under way.
    bool read (std::optional<SpeedTrainer>& into) const noexcept;

private:
    // Odd while the writer is between its two increments.
    std::atomic<unsigned> sequence { 0 };
    std::atomic<bool> present { false };
    std::atomic<double> start { 100.0 }, step { 0.0 }, target { 100.0 };
    std::atomic<int> every { 1 }, stepsToTarget { 0 };
};
