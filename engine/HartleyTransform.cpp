#include "HartleyTransform.h"

#include "EngineMemory.h"

#include <cmath>
#include <emmintrin.h>
#include <cstddef>
#include <utility>

namespace
{
constexpr int minimumSize = 4;
constexpr int maximumSize = 1 << 16; // largest size whose indices fit the 16-bit swap list
constexpr double pi = 3.14159265358979323846;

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

    // The lanes past the last rotation of a pass read up to one entry beyond its runs.
    constexpr std::size_t twiddlePadding = 8;
    twiddles = static_cast<float*> (varnel::allocateEngineMemory ("HartleyTransform twiddles", (6 * twiddleCount + twiddlePadding) * sizeof (float)));
    reversal = static_cast<std::uint16_t*> (varnel::allocateEngineMemory ("HartleyTransform reversal", static_cast<std::size_t> (size) * sizeof (std::uint16_t)));
    scratch = static_cast<float*> (varnel::allocateEngineMemory ("HartleyTransform scratch", static_cast<std::size_t> (size) * sizeof (float)));
    if (twiddles == nullptr || reversal == nullptr || scratch == nullptr)
    {
        release();
        return;
    }

    // Angles, sines and cosines are all single precision: the table only ever feeds float
    // arithmetic.
    const float quarterPi = static_cast<float> (pi / 4.0);
    float* run = twiddles;
    forEachTwiddleStage (size, odd, [&] (int b) {
        const int kx = 2 << b;
        const float step = quarterPi / static_cast<float> (kx);
        for (int i = 1; i < kx; ++i)
        {
            const float t = static_cast<float> (i) * step;
            const float angles[3] = { t, 2.0f * t, 3.0f * t };
            for (int m = 0; m < 3; ++m)
            {
                run[(2 * m) * (kx - 1) + i - 1] = std::cos (angles[m]);
                run[(2 * m + 1) * (kx - 1) + i - 1] = std::sin (angles[m]);
            }
        }
        run += 6 * (kx - 1);
    });

    for (int i = 0; i < size; ++i)
        reversal[i] = static_cast<std::uint16_t> (i);
    forEachSwap (size, [&] (int i, int j) { std::swap (reversal[i], reversal[j]); });

    tables = { size, odd, reversal, scratch, twiddles };
    kernel = varnel::cpuHasAvx2() ? varnel::fhtAvx2 : varnel::fhtBaseline;
}

HartleyTransform::~HartleyTransform()
{
    release();
}

void HartleyTransform::release() noexcept
{
    varnel::releaseEngineMemory (twiddles);
    varnel::releaseEngineMemory (reversal);
    varnel::releaseEngineMemory (scratch);
    twiddles = nullptr;
    reversal = nullptr;
    scratch = nullptr;
    tables = {};
}

bool HartleyTransform::isValid() const noexcept
{
    return twiddles != nullptr && reversal != nullptr && scratch != nullptr;
}

void HartleyTransform::fht (float* x) const noexcept
{
    if (kernel != nullptr)
        kernel (x, tables);
}

void HartleyTransform::reversePairHalf (float* x) const noexcept
{
    const int n = tables.n;
    if (n < 8)
        return;

    // Element n/2 + 1 + m trades places with n - 1 - m, so that H[n-k] lands at k + n/2. Four
    // from each end at a time, reversed in the register, then one by one in the middle.
    float* lo = x + n / 2 + 1;
    float* hi = x + n - 1;
    while (hi - lo >= 7)
    {
        const __m128 front = _mm_loadu_ps (lo);
        const __m128 back = _mm_loadu_ps (hi - 3);
        _mm_storeu_ps (lo, _mm_shuffle_ps (back, back, _MM_SHUFFLE (0, 1, 2, 3)));
        _mm_storeu_ps (hi - 3, _mm_shuffle_ps (front, front, _MM_SHUFFLE (0, 1, 2, 3)));
        lo += 4;
        hi -= 4;
    }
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
