#pragma once
#include <cstdio>
#include <string>
#include <vector>

// A recording as the tests measure it: mixed to mono at 44.1 kHz, as float, decoded by sox
// (which the test command installs). Empty when sox cannot read it. `seconds` below 0: to the end.
inline std::vector<float> soxDecodeMono (const std::string& path, double from = 0.0, double seconds = -1.0)
{
    std::string command = "sox -V1 '" + path + "' -t raw -e floating-point -b 32 -c 1 -r 44100 -";
    if (from > 0.0 || seconds >= 0.0)
        command += " trim " + std::to_string (from) + (seconds >= 0.0 ? " " + std::to_string (seconds) : std::string());
    std::vector<float> samples;
    if (FILE* pipe = popen (command.c_str(), "r"))
    {
        float block[4096];
        std::size_t count;
        while ((count = std::fread (block, sizeof (float), 4096, pipe)) > 0)
            samples.insert (samples.end(), block, block + count);
        pclose (pipe);
    }
    return samples;
}
