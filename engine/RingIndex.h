#pragma once

// Where a running count (of samples or frames) falls in a ring of a power-of-two size.
struct RingIndex
{
    constexpr RingIndex() noexcept = default;
    constexpr explicit RingIndex (int size) noexcept : mask (size - 1) {}

    constexpr int operator() (long long count) const noexcept { return (int) (count & mask); }
    constexpr int size() const noexcept { return mask + 1; }

    int mask = 0;
};
