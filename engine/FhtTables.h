#pragma once
#include <cstdint>
#include <cstring>

// Precomputed data of one Hartley transform size, shared by the instruction-set variants.
struct FhtTables
{
    int n = 0;
    int oddStages = 0;              // 1 when log2(n) is odd: the first pass is then radix-8
    const std::uint16_t* reversal = nullptr; // bit reversal of every index
    float* scratch = nullptr;        // n floats: the first pass gathers into it in reversed order
    // Per radix-4 pass with kx = quarter length / 2, six runs of kx - 1 floats in a row:
    // cos t, sin t, cos 2t, sin 2t, cos 3t, sin 3t for t = i * (pi/4) / kx, i = 1 .. kx - 1.
    // Runs rather than six-float entries, so that butterflies load their rotations as vectors.
    const float* twiddles = nullptr;
};

namespace varnel
{
void fhtBaseline (float* x, const FhtTables& tables) noexcept;
void fhtAvx2 (float* x, const FhtTables& tables) noexcept;
bool cpuHasAvx2() noexcept;
} // namespace varnel
