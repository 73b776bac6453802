#include "EngineMemory.h"
#include "HartleyTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

int log2Of (int n)
{
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

// Accuracy bound for one float transform, as max |error| / rms of the exact result.
// Each of the log2(n) passes adds rounding of order float epsilon (the butterflies, and twiddles
// computed in float from rounded angles), so the error grows with the depth. Measured errors stay
// below eps * log2(n) / 2; the bound of 2 eps * log2(n) (3.1e-6 at 8192) leaves room for other
// compilers and libm, while misplaced elements or wrong twiddles land far above it.
double accuracyBound (int n)
{
    return 2.0 * std::numeric_limits<float>::epsilon() * log2Of (n);
}

std::vector<float> randomSignal (int n, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> x (static_cast<std::size_t> (n));
    for (float& v : x)
        v = distribution (generator);
    return x;
}

// cos and sin of 2 pi m / n for m = 0 .. n-1, so that the direct sums index by (k t) mod n.
struct UnitCircle
{
    explicit UnitCircle (int n) : cosines (static_cast<std::size_t> (n)), sines (static_cast<std::size_t> (n))
    {
        for (int m = 0; m < n; ++m)
        {
            cosines[static_cast<std::size_t> (m)] = std::cos (2.0 * pi * m / n);
            sines[static_cast<std::size_t> (m)] = std::sin (2.0 * pi * m / n);
        }
    }
    std::vector<double> cosines, sines;
};

// H[k] = sum_t x[t] (cos + sin)(2 pi k t / n), in double.
std::vector<double> directHartley (const std::vector<float>& x)
{
    const std::size_t n = x.size();
    const UnitCircle circle (static_cast<int> (n));
    std::vector<double> h (n);
    for (std::size_t k = 0; k < n; ++k)
    {
        double sum = 0.0;
        for (std::size_t t = 0; t < n; ++t)
        {
            const std::size_t m = (k * t) & (n - 1);
            sum += x[t] * (circle.cosines[m] + circle.sines[m]);
        }
        h[k] = sum;
    }
    return h;
}

// The layout forward() promises, built from a double DFT X[k] = sum_t x[t] exp(-2 pi i k t / n):
// (x[k], x[k + n/2]) = (1 + i) X[k] for 0 < k < n/2, and (x[0], x[n/2]) = (DC sum, alternating sum).
std::vector<double> expectedPairLayout (const std::vector<float>& x)
{
    const std::size_t n = x.size();
    const std::size_t half = n / 2;
    const UnitCircle circle (static_cast<int> (n));
    std::vector<double> pairs (n);
    for (std::size_t k = 0; k < half; ++k)
    {
        double re = 0.0, im = 0.0;
        for (std::size_t t = 0; t < n; ++t)
        {
            const std::size_t m = (k * t) & (n - 1);
            re += x[t] * circle.cosines[m];
            im -= x[t] * circle.sines[m];
        }
        pairs[k] = re - im;
        pairs[k + half] = re + im;
    }

    double dc = 0.0, alternating = 0.0;
    for (std::size_t t = 0; t < n; ++t)
    {
        dc += x[t];
        alternating += (t % 2 == 0) ? x[t] : -x[t];
    }
    pairs[0] = dc;
    pairs[half] = alternating;
    return pairs;
}

// max |got - want| / rms(want)
double relativeMaxError (const std::vector<float>& got, const std::vector<double>& want)
{
    double sumSquares = 0.0, maxError = 0.0;
    for (std::size_t i = 0; i < want.size(); ++i)
    {
        sumSquares += want[i] * want[i];
        maxError = std::max (maxError, std::abs (static_cast<double> (got[i]) - want[i]));
    }
    return maxError / std::sqrt (sumSquares / static_cast<double> (want.size()));
}

std::vector<double> scaled (const std::vector<float>& x, double factor)
{
    std::vector<double> result (x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        result[i] = factor * x[i];
    return result;
}

// Records the error (visible in --gtest_output=xml) so that the margin can be followed over time.
void expectWithinBound (double error, double bound)
{
    std::ostringstream text;
    text << std::scientific << std::setprecision (3) << error;
    testing::Test::RecordProperty ("relativeMaxError", text.str());
    EXPECT_LT (error, bound);
}

std::string sizeName (const testing::TestParamInfo<int>& info)
{
    return "n" + std::to_string (info.param);
}

// ---------------------------------------------------------------------------------------------
// Against exact sums in double: every size up to the largest the engine uses.

class HartleyTransformExact : public testing::TestWithParam<int>
{
};

TEST_P (HartleyTransformExact, FhtMatchesDirectSum)
{
    const int n = GetParam();
    const HartleyTransform transform (n);
    ASSERT_TRUE (transform.isValid());
    ASSERT_EQ (transform.size(), n);

    const std::vector<float> input = randomSignal (n, 1000u + static_cast<unsigned> (n));
    std::vector<float> x = input;
    transform.fht (x.data());

    expectWithinBound (relativeMaxError (x, directHartley (input)), accuracyBound (n));
}

TEST_P (HartleyTransformExact, ForwardGivesRotatedDftPairs)
{
    const int n = GetParam();
    const HartleyTransform transform (n);
    ASSERT_TRUE (transform.isValid());

    const std::vector<float> input = randomSignal (n, 2000u + static_cast<unsigned> (n));
    std::vector<float> x = input;
    transform.forward (x.data());

    expectWithinBound (relativeMaxError (x, expectedPairLayout (input)), accuracyBound (n));
}

INSTANTIATE_TEST_SUITE_P (Sizes, HartleyTransformExact,
                          testing::Values (4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192),
                          sizeName);

// ---------------------------------------------------------------------------------------------
// Identities that need no reference sum, so they also cover the sizes above the engine's.

class HartleyTransformIdentity : public testing::TestWithParam<int>
{
};

TEST_P (HartleyTransformIdentity, FhtTwiceScalesByN)
{
    const int n = GetParam();
    const HartleyTransform transform (n);
    ASSERT_TRUE (transform.isValid());

    const std::vector<float> input = randomSignal (n, 3000u + static_cast<unsigned> (n));
    std::vector<float> x = input;
    transform.fht (x.data());
    transform.fht (x.data());

    expectWithinBound (relativeMaxError (x, scaled (input, n)), 2.0 * accuracyBound (n));
}

TEST_P (HartleyTransformIdentity, InverseUndoesForwardUpToN)
{
    const int n = GetParam();
    const HartleyTransform transform (n);
    ASSERT_TRUE (transform.isValid());

    const std::vector<float> input = randomSignal (n, 4000u + static_cast<unsigned> (n));
    std::vector<float> x = input;
    transform.forward (x.data());
    transform.inverse (x.data());

    expectWithinBound (relativeMaxError (x, scaled (input, n)), 2.0 * accuracyBound (n));
}

TEST_P (HartleyTransformIdentity, ImpulseGivesAllOnes)
{
    const int n = GetParam();
    const HartleyTransform transform (n);
    ASSERT_TRUE (transform.isValid());

    std::vector<float> x (static_cast<std::size_t> (n), 0.0f);
    x[0] = 1.0f;
    transform.fht (x.data());

    // Exact: every butterfly only ever adds a one to zeros.
    for (int k = 0; k < n; ++k)
        ASSERT_EQ (x[static_cast<std::size_t> (k)], 1.0f) << "k = " << k;
}

INSTANTIATE_TEST_SUITE_P (Sizes, HartleyTransformIdentity,
                          testing::Values (4, 8, 16, 1024, 2048, 4096, 8192, 16384, 32768, 65536),
                          sizeName);

// ---------------------------------------------------------------------------------------------
// Construction.

TEST (HartleyTransformConstruction, RejectsUnsupportedSizes)
{
    for (int n : { -8, 0, 1, 2, 3, 12, 1000, 1 << 17 })
    {
        const HartleyTransform transform (n);
        EXPECT_FALSE (transform.isValid()) << "n = " << n;
        EXPECT_EQ (transform.size(), 0) << "n = " << n;
    }
}

struct AllocationFailureScope
{
    explicit AllocationFailureScope (int successes) { varnel::failEngineAllocationsAfter (successes); }
    ~AllocationFailureScope() { varnel::failEngineAllocationsAfter (-1); }
};

// Fails each allocation in turn until construction gets everything it asks for. LeakSanitizer
// reports anything a failed construction kept.
TEST (HartleyTransformConstruction, AllocationFailureGivesInvalidObject)
{
    for (int successes = 0;; ++successes)
    {
        ASSERT_LT (successes, 16) << "construction never succeeded";

        const AllocationFailureScope scope (successes);
        const HartleyTransform transform (1024);
        if (transform.isValid())
        {
            EXPECT_GT (successes, 0);
            break;
        }

        EXPECT_EQ (transform.size(), 0) << "successes = " << successes;

        // An invalid object must not write through the pointer it is given.
        std::vector<float> x (1024, 0.5f);
        transform.fht (x.data());
        transform.forward (x.data());
        transform.inverse (x.data());
        EXPECT_TRUE (std::all_of (x.begin(), x.end(), [] (float v) { return v == 0.5f; }));
    }
}
} // namespace

// The processor decides which kernel runs; all must give the same bits, so that a file rendered
// on one machine is the file rendered on another.
TEST (HartleyTransformKernels, WideKernelsMatchTheBaselineBitForBit)
{
    struct Kernel { const char* name; bool available; void (*run) (float*, const FhtTables&) noexcept; };
    const Kernel kernels[] { { "AVX2", varnel::cpuHasAvx2(), varnel::fhtAvx2 } };

    std::mt19937 random (7);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    for (const Kernel& kernel : kernels)
    {
        if (! kernel.available)
            continue;
        for (int n = 4; n <= 8192; n *= 2)
        {
            const HartleyTransform transform (n);
            std::vector<float> baseline ((size_t) n);
            for (float& v : baseline)
                v = value (random);
            std::vector<float> wide = baseline;
            varnel::fhtBaseline (baseline.data(), transform.getTables());
            kernel.run (wide.data(), transform.getTables());
            EXPECT_EQ (baseline, wide) << kernel.name << ", n = " << n;
        }
    }
}
