/*
 * Keeps one sleeper thread per online core, each pinned to its core and raised to SCHED_FIFO
 * priority 80. Every millisecond it wakes and measures how late it woke against an absolute
 * deadline. A wake-up late by at least the threshold is passed to the report callback, which can
 * run on several threads at once. The destructor sets the stop flag and joins each thread, which
 * notices within one period.
 */
#include "StallWitness.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <ctime>

namespace
{
constexpr long periodNanoseconds = 1000000;

double seconds (const timespec& t)
{
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}
} // namespace

StallWitness::StallWitness (double reported, Report r) : reportedMilliseconds (reported), report (std::move (r))
{
    // If sysconf fails it returns -1, and then no threads are started.
    const long cores = sysconf (_SC_NPROCESSORS_ONLN);
    for (int core = 0; core < cores; ++core)
        threads.emplace_back ([this, core] { watch (core); });
}

StallWitness::~StallWitness()
{
    stopping = true;
    for (auto& thread : threads)
        thread.join();
}

double StallWitness::steadySeconds()
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    return seconds (now);
}

void StallWitness::watch (int core)
{
    cpu_set_t cores;
    CPU_ZERO (&cores);
    CPU_SET (core, &cores);
    pthread_setaffinity_np (pthread_self(), sizeof cores, &cores);
    // Where real-time scheduling is refused the witness still runs, less sharply.
    sched_param priority {};
    priority.sched_priority = 80;
    pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority);

    timespec next {};
    clock_gettime (CLOCK_MONOTONIC, &next);
    while (! stopping)
    {
        // Deadlines are absolute and advance by a fixed period, so sleep overhead never adds up.
        // For example, 5.9995 s plus 1 ms gives tv_nsec 1000500000, which carries to 6.0005 s.
        next.tv_nsec += periodNanoseconds;
        if (next.tv_nsec >= 1000000000)
        {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        timespec woke {};
        clock_gettime (CLOCK_MONOTONIC, &woke);
        const double lateMilliseconds = (seconds (woke) - seconds (next)) * 1000.0;
        if (lateMilliseconds >= reportedMilliseconds)
        {
            report (seconds (woke), lateMilliseconds);
            // After a long stall the missed periods are not owed.
            next = woke;
        }
    }
}
