#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// The fuzzer's bytes read front to back as call arguments. Past the end every read gives zero,
// so any byte string is a valid call sequence and a seed is easy to write by hand.
class FuzzInput
{
public:
    FuzzInput (const std::uint8_t* bytes, std::size_t count) noexcept : bytes (bytes), count (count) {}

    bool exhausted() const noexcept { return position >= count; }

    std::uint8_t byte() noexcept { return position < count ? bytes[position++] : 0; }

    // A raw value of any bit pattern: every int, and floats with NaN, infinities and denormals.
    template <typename T>
    T raw() noexcept
    {
        unsigned char image[sizeof (T)] {};
        for (unsigned char& b : image)
            b = byte();
        T value;
        std::memcpy (&value, image, sizeof (T));
        return value;
    }

    // One of a table's entries.
    template <typename T, std::size_t n>
    T pick (const T (&table)[n]) noexcept
    {
        return table[byte() % n];
    }

private:
    const std::uint8_t* bytes;
    std::size_t count;
    std::size_t position = 0;
};
