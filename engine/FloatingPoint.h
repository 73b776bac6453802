#pragma once
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace varnel
{
// Switches on flush-to-zero and denormals-are-zero for the calling thread and leaves them on:
// decaying phasors and envelopes would otherwise crawl through denormal arithmetic.
inline void enableFlushToZero() noexcept
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr (_mm_getcsr() | 0x8040);
#endif
}
} // namespace varnel
