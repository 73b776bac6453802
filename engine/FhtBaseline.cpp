// The transform for every x86-64 processor: four lanes of SSE.
#include "FhtTables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
#include "FhtKernel.h"
#if defined(__SSE2__)
#include "FhtSseLanes.h"
#else
using SseLanes = ScalarLane;
#endif
} // namespace

void varnel::fhtBaseline (float* x, const FhtTables& tables) noexcept
{
    transform<SseLanes, ScalarLane> (x, tables);
}
