#include "HartleyTransform.h"

#include "EngineMemory.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace
{
constexpr int minimumSize = 4;
constexpr int maximumSize = 1 << 16; // largest size whose indices fit the 16-bit swap list
constexpr double pi = 3.14159265358979323846;

// sqrt(2) for the 45-degree butterflies, where cos t + sin t needs no table entry.
constexpr float root2 = 1.4142135f;

// Walks i = 1 .. n-1 with j = bit reversal of i (reversed increment: add one from the top bit
// down) and reports each pair with j < i, so that every exchange is listed once.
template <typename Record>
void forEachSwap (int n, Record&& record)
{
    int j = 0;
    for (int i = 1; i < n; ++i)
    {
        int m = n;
        do
        {
            m >>= 1;
            j ^= m;
        } while ((j & m) == 0);

        if (j < i)
            record (i, j);
    }
}

// Calls stage(b) for every twiddle stage: b = odd, odd + 2, ... up to the stage whose block
// length 16 << b reaches n. Stage b serves the radix-4 pass with quarter length 4 << b.
template <typename Stage>
void forEachTwiddleStage (int n, int odd, Stage&& stage)
{
    for (int b = odd;; b += 2)
    {
        stage (b);
        if ((16 << b) >= n)
            break;
    }
}
} // namespace

HartleyTransform::HartleyTransform (int size) noexcept
{
    if (size < minimumSize || size > maximumSize || (size & (size - 1)) != 0)
        return;

    int bits = 0;
    while ((1 << bits) < size)
        ++bits;
    const int odd = bits & 1;

    std::size_t twiddleCount = 0;
    forEachTwiddleStage (size, odd, [&] (int b) { twiddleCount += static_cast<std::size_t> ((2 << b) - 1); });

    int pairs = 0;
    forEachSwap (size, [&] (int, int) { ++pairs; });

    twiddles = static_cast<Twiddle*> (varnel::allocateEngineMemory ("HartleyTransform twiddles", twiddleCount * sizeof (Twiddle)));
    swaps = static_cast<SwapPair*> (varnel::allocateEngineMemory ("HartleyTransform swaps", static_cast<std::size_t> (pairs) * sizeof (SwapPair)));
    if (twiddles == nullptr || swaps == nullptr)
    {
        release();
        return;
    }

    n = size;
    oddStages = odd;

    // Angles, sines and cosines are all single precision: the table only ever feeds float
    // arithmetic.
    const float quarterPi = static_cast<float> (pi / 4.0);
    Twiddle* entry = twiddles;
    forEachTwiddleStage (size, odd, [&] (int b) {
        const int kx = 2 << b;
        const float step = quarterPi / static_cast<float> (kx);
        for (int i = 1; i < kx; ++i)
        {
            const float t = static_cast<float> (i) * step;
            const float t2 = 2.0f * t;
            const float t3 = 3.0f * t;
            *entry++ = { std::cos (t), std::sin (t), std::cos (t2), std::sin (t2), std::cos (t3), std::sin (t3) };
        }
    });

    forEachSwap (size, [&] (int i, int j) {
        swaps[swapCount++] = { static_cast<std::uint16_t> (i), static_cast<std::uint16_t> (j) };
    });
}

HartleyTransform::~HartleyTransform()
{
    release();
}

void HartleyTransform::release() noexcept
{
    varnel::releaseEngineMemory (twiddles);
    varnel::releaseEngineMemory (swaps);
    twiddles = nullptr;
    swaps = nullptr;
    swapCount = 0;
    n = 0;
}

bool HartleyTransform::isValid() const noexcept
{
    return twiddles != nullptr && swaps != nullptr;
}

void HartleyTransform::fht (float* x) const noexcept
{
    for (int s = 0; s < swapCount; ++s)
        std::swap (x[swaps[s].i], x[swaps[s].j]);

    // First pass: radix-4 when log2(n) is even, radix-8 when odd, so that every later pass
    // can be radix-4.
    int blockLength;
    if (oddStages == 0)
    {
        for (int g = 0; g < n; g += 4)
        {
            float* const v = x + g;
            const float s01 = v[0] + v[1], d01 = v[0] - v[1];
            const float s23 = v[2] + v[3], d23 = v[2] - v[3];
            v[0] = s01 + s23;
            v[1] = d01 + d23;
            v[2] = s01 - s23;
            v[3] = d01 - d23;
        }
        blockLength = 4;
    }
    else
    {
        for (int g = 0; g < n; g += 8)
        {
            float* const v = x + g;
            const float s01 = v[0] + v[1], d01 = v[0] - v[1];
            const float s23 = v[2] + v[3], d23 = v[2] - v[3];
            const float s45 = v[4] + v[5], d45 = v[4] - v[5];
            const float s67 = v[6] + v[7], d67 = v[6] - v[7];
            v[0] = (s01 + s23) + (s45 + s67);
            v[4] = (s01 + s23) - (s45 + s67);
            v[2] = (s01 - s23) + (s45 - s67);
            v[6] = (s01 - s23) - (s45 - s67);
            v[1] = (d01 + d23) + root2 * d45;
            v[5] = (d01 + d23) - root2 * d45;
            v[3] = (d01 - d23) + root2 * d67;
            v[7] = (d01 - d23) - root2 * d67;
        }
        blockLength = 8;
    }

    // Radix-4 passes. Every block of a pass uses the same run of table entries; blocks go in
    // the outer loop so that the inner loop walks contiguous memory.
    const Twiddle* stageTwiddles = twiddles;
    for (int k1 = blockLength; k1 < n; k1 *= 4)
    {
        const int kx = k1 / 2;
        for (int j = 0; j < n; j += 4 * k1)
        {
            float* const q0 = x + j;
            float* const q1 = q0 + k1;
            float* const q2 = q1 + k1;
            float* const q3 = q2 + k1;
            float* const q4 = q3 + k1;

            {
                const float f0 = q0[0], f1 = q1[0], f2 = q2[0], f3 = q3[0];
                q0[0] = (f0 + f1) + (f2 + f3);
                q1[0] = (f0 - f1) + (f2 - f3);
                q2[0] = (f0 + f1) - (f2 + f3);
                q3[0] = (f0 - f1) - (f2 - f3);
            }
            {
                const float g0 = q0[kx], g1 = q1[kx], g2 = q2[kx], g3 = q3[kx];
                q0[kx] = (g0 + g1) + root2 * g2;
                q2[kx] = (g0 + g1) - root2 * g2;
                q1[kx] = (g0 - g1) + root2 * g3;
                q3[kx] = (g0 - g1) - root2 * g3;
            }

            // Indices i and k1 - i of each quarter meet in one butterfly; the two sets are
            // disjoint for 0 < i < kx, so the iterations are independent.
            for (int i = 1; i < kx; ++i)
            {
                const Twiddle& w = stageTwiddles[i - 1];
                const float a0 = q0[i], b0 = q1[-i];
                const float a1 = q1[i], b1 = q2[-i];
                const float a2 = q2[i], b2 = q3[-i];
                const float a3 = q3[i], b3 = q4[-i];

                const float A = a1 * w.c2 + b1 * w.s2;
                const float U = a1 * w.s2 - b1 * w.c2;
                const float G = a2 * w.c1 + b2 * w.s1;
                const float D = a2 * w.s1 - b2 * w.c1;
                const float E = a3 * w.c3 + b3 * w.s3;
                const float F = a3 * w.s3 - b3 * w.c3;
                const float P = G - E, Q = G + E;
                const float R = D - F, T = D + F;

                q0[i] = (a0 + A) + Q;
                q2[i] = (a0 + A) - Q;
                q1[i] = (a0 - A) - R;
                q3[i] = (a0 - A) + R;
                q1[-i] = (b0 + U) + P;
                q3[-i] = (b0 + U) - P;
                q2[-i] = (b0 - U) + T;
                q4[-i] = (b0 - U) - T;
            }
        }
        stageTwiddles += kx - 1;
    }
}

void HartleyTransform::reversePairHalf (float* x) const noexcept
{
    if (n < 8)
        return;

    // Element n/2 + 1 + m trades places with n - 1 - m, so that H[n-k] lands at k + n/2.
    float* lo = x + n / 2 + 1;
    float* hi = x + n - 1;
    while (lo < hi)
        std::swap (*lo++, *hi--);
}

void HartleyTransform::forward (float* x) const noexcept
{
    fht (x);
    reversePairHalf (x);
}

void HartleyTransform::inverse (float* x) const noexcept
{
    reversePairHalf (x);
    fht (x);
}
