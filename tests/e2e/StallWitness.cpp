// Prints the machine's stalls for the end-to-end test, one line "WOKE LATE" each: the wall-clock
// seconds when a witness woke and the milliseconds it woke late (from 2 ms). A late cycle of
// JACK's at the same moment is the machine's doing, not the application's. Runs until killed.
#include "StallWitness.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

int main()
{
    const StallWitness witness (2.0, [] (double, double lateMilliseconds) {
        timespec wall {};
        clock_gettime (CLOCK_REALTIME, &wall);
        std::printf ("%.3f %.1f\n", (double) wall.tv_sec + (double) wall.tv_nsec * 1.0e-9, lateMilliseconds);
        std::fflush (stdout);
    });
    for (;;)
        pause();
}
