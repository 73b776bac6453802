#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// Witnesses the machine's own stalls: one thread pinned to each core, at a real-time priority
// above any audio thread's where the system allows it, wakes every millisecond and reports every
// wake-up that came late by at least the given margin. It computes nothing, so a late wake-up
// means the core itself was taken away (a virtual machine's host, the kernel): a slow audio block
// at the same moment is the machine's doing, not the program's.
class StallWitness
{
public:
    // Called on a witness thread: when it woke (steady clock, seconds) and how late (ms).
    using Report = std::function<void (double wokeSeconds, double lateMilliseconds)>;

    StallWitness (double reportedMilliseconds, Report report);
    ~StallWitness();

    StallWitness (const StallWitness&) = delete;
    StallWitness& operator= (const StallWitness&) = delete;

    static double steadySeconds();

private:
    void watch (int core);

    const double reportedMilliseconds;
    const Report report;
    std::atomic<bool> stopping { false };
    std::vector<std::thread> threads;
};
