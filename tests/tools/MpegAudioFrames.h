#pragma once
// A small MPEG audio file for the tests, made by hand: no MP3 encoder is at hand. Layer I frames
// carry their sound in one subband at a constant level, which the decoder's synthesis filter
// turns into a steady tone; mono, 48 kHz, 64 kbit/s.

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>

namespace mpeg_test
{
inline constexpr double rate = 48000.0;
inline constexpr int framesPerPacket = 384; // Layer I
inline constexpr int packetBytes = 64;      // 12 * 64000 / 48000 slots of 4 bytes
inline constexpr int toneSubband = 1;       // sounds at (1 + 0.5) * 48000 / 64 = 1125 Hz

class BitWriter
{
public:
    explicit BitWriter (juce::MemoryBlock& bytes, size_t start) : bytes (bytes), position (start * 8) {}

    void put (uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i, ++position)
            if ((value >> i) & 1u)
                bytes[position / 8] = (char) (bytes[position / 8] | (char) (0x80 >> (position % 8)));
    }

private:
    juce::MemoryBlock& bytes;
    size_t position;
};

// `seconds` of the tone, as whole packets.
inline juce::MemoryBlock layerOneTone (double seconds)
{
    const int packets = (int) std::ceil (seconds * rate / framesPerPacket);
    juce::MemoryBlock bytes ((size_t) (packets * packetBytes), true);
    constexpr int sampleBits = 8;
    for (int p = 0; p < packets; ++p)
    {
        BitWriter out (bytes, (size_t) (p * packetBytes));
        // Sync, MPEG-1, Layer I, no CRC; 64 kbit/s, 48 kHz, no padding; mono.
        out.put (0xFFFF24C0u, 32);
        for (int subband = 0; subband < 32; ++subband)
            out.put (subband == toneSubband ? sampleBits - 1 : 0, 4); // allocation: bits per sample - 1
        out.put (6, 6); // scale factor: a quarter of full scale
        for (int s = 0; s < 12; ++s)
            out.put (200, sampleBits);
    }
    return bytes;
}
} // namespace mpeg_test
