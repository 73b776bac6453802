// The transform with eight AVX2 lanes, chosen at run time on processors that have them. This
// file alone is compiled with -mavx2 (never -mfma: the results stay bit-identical to the
// baseline's).
#include "FhtTables.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace
{
#include "FhtKernel.h"
#include "FhtSseLanes.h"

struct AvxLanes
{
    static constexpr int width = 8;
    using T = __m256;
    static T reverse (T v) { return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0)); }
    static T load (const float* p) { return _mm256_loadu_ps (p); }
    static void store (float* p, T v) { _mm256_storeu_ps (p, v); }
    static T loadReversed (const float* p) { return reverse (_mm256_loadu_ps (p - 7)); }
    static void storeReversed (float* p, T v) { _mm256_storeu_ps (p - 7, reverse (v)); }
    static T add (T a, T b) { return _mm256_add_ps (a, b); }
    static T sub (T a, T b) { return _mm256_sub_ps (a, b); }
    static T mul (T a, T b) { return _mm256_mul_ps (a, b); }
};
} // namespace

void varnel::fhtAvx2 (float* x, const FhtTables& tables) noexcept
{
    transform<AvxLanes, SseLanes, ScalarLane> (x, tables);
}

bool varnel::cpuHasAvx2() noexcept
{
    return __builtin_cpu_supports ("avx2");
}
#else
void varnel::fhtAvx2 (float* x, const FhtTables& tables) noexcept
{
    fhtBaseline (x, tables);
}

bool varnel::cpuHasAvx2() noexcept
{
    return false;
}
#endif
