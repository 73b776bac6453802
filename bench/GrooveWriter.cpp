// Writes the rhythm evaluation's grooves into a folder, for bench/quality/rhythm_table.py: each
// groove as NAME.wav (16-bit mono) and NAME.json with its tempo, beats and downbeats.
//   varnel_groove_writer FOLDER

#include "DrumGrooves.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{
std::string fileName (std::string name)
{
    for (char& c : name)
        if (c == ' ' || c == '%' || c == '+')
            c = '_';
    return name;
}

// Writes a 16-bit PCM mono WAV at 44.1 kHz. The word lambda writes the first `bytes` bytes of v as
// they lie in memory, which are its low-order bytes on a little-endian host.
void writeWav (const std::string& path, const std::vector<float>& signal)
{
    std::ofstream out (path, std::ios::binary);
    const auto word = [&out] (std::uint32_t v, int bytes) { out.write (reinterpret_cast<const char*> (&v), bytes); };
    const auto dataBytes = static_cast<std::uint32_t> (2 * signal.size());
    out.write ("RIFF", 4);
    // The RIFF size counts everything after itself: 4 bytes of "WAVE", the 24-byte fmt chunk and
    // the 8-byte data header (36 in all), plus the samples.
    word (36 + dataBytes, 4);
    out.write ("WAVEfmt ", 8);
    // fmt chunk: size 16, PCM (1), one channel, 44100 Hz, 88200 bytes per second (44100 × 2),
    // 2-byte frames, 16 bits.
    word (16, 4), word (1, 2), word (1, 2), word (44100, 4), word (88200, 4), word (2, 2), word (16, 2);
    out.write ("data", 4);
    word (dataBytes, 4);
    // Each sample is clamped to ±1, scaled by 32767 and rounded: 0.5 gives 16384, and -1 gives
    // -32767.
    for (const float sample : signal)
        word (static_cast<std::uint16_t> (static_cast<std::int16_t> (std::lround (32767.0f * std::fmax (-1.0f, std::fmin (1.0f, sample))))), 2);
}

// Renders seconds as a JSON array with four decimals: {0.5, 1.25} gives "[0.5000, 1.2500]", and an
// empty list gives "[]".
std::string list (const std::vector<double>& seconds)
{
    std::string out = "[";
    char text[32];
    for (std::size_t i = 0; i < seconds.size(); ++i)
    {
        std::snprintf (text, sizeof text, "%s%.4f", i == 0 ? "" : ", ", seconds[i]);
        out += text;
    }
    return out + "]";
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: varnel_groove_writer FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const drum_grooves::Recipe& recipe : drum_grooves::evaluationSet())
    {
        const auto groove = drum_grooves::make (recipe);
        // Stops at the first groove that cannot be made, leaving the files already written in
        // place.
        if (! groove)
        {
            std::fprintf (stderr, "cannot read the drum kit: install hydrogen-drumkits and sox\n");
            return 1;
        }
        const std::string base = folder + "/" + fileName (recipe.name());
        writeWav (base + ".wav", groove->signal);
        std::ofstream (base + ".json") << "{\"name\": \"" << recipe.name() << "\", \"tempoBpm\": " << groove->medianBpm
                                       << ", \"beats\": " << list (groove->beats) << ", \"downbeats\": " << list (groove->downbeats) << "}\n";
    }
    return 0;
}
