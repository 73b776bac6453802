// Prints the wall-clock time (seconds) at which sound first reaches JACK from the ports named on
// the command line, then exits; prints "none" and exits 1 when nothing sounds within the timeout.
// Prints "listening" once connected, so that the end-to-end test acts only after. For the
// end-to-end test: how soon a file that was opened plays.
// Usage: varnel_first_sound TIMEOUT_SECONDS PORT...
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<jack_port_t*> inputs;
std::atomic<double> heardAt { 0.0 };

double wallClock()
{
    timespec now {};
    clock_gettime (CLOCK_REALTIME, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// Marks the cycle in which a frame first holds more than a trace of sound: the dummy backend runs
// its cycles on the wall clock, a period (about 10 ms) apart.
int process (jack_nframes_t frames, void*)
{
    if (heardAt.load() != 0.0)
        return 0;
    for (jack_port_t* port : inputs)
    {
        const auto* samples = static_cast<const float*> (jack_port_get_buffer (port, frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
            if (std::abs (samples[i]) > 1.0e-4f)
            {
                heardAt = wallClock();
                return 0;
            }
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s TIMEOUT_SECONDS PORT...\n", argv[0]);
        return 2;
    }
    jack_client_t* client = jack_client_open ("varnel_first_sound", JackNoStartServer, nullptr);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i)
        inputs.push_back (jack_port_register (client, ("in_" + std::to_string (i - 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    jack_set_process_callback (client, process, nullptr);
    if (jack_activate (client) != 0)
        return 2;
    for (int i = 2; i < argc; ++i)
        if (jack_connect (client, argv[i], jack_port_name (inputs[(size_t) (i - 2)])) != 0)
        {
            std::fprintf (stderr, "cannot connect %s\n", argv[i]);
            return 2;
        }
    std::printf ("listening\n");
    std::fflush (stdout);

    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double> (std::atof (argv[1]));
    while (heardAt.load() == 0.0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const double heard = heardAt.load();
    jack_client_close (client);
    if (heard == 0.0)
    {
        std::printf ("none\n");
        return 1;
    }
    std::printf ("%.6f\n", heard);
    return 0;
}
