#pragma once
#include <cstddef>

// The engine's one allocation routine. Everything an engine owns is obtained here at
// creation and nothing afterwards, so counting calls proves that processing never allocates.
namespace varnel
{
// Returns zeroed memory aligned to 64 bytes, or nullptr when the allocation fails.
// `name` only labels the request.
void* allocateEngineMemory (const char* name, std::size_t bytes) noexcept;
void releaseEngineMemory (void* block) noexcept;

// Test support: make every allocation after the next `successes` fail (negative: never fail),
// and read how many allocations were requested so far.
void failEngineAllocationsAfter (int successes) noexcept;
long long engineAllocationCount() noexcept;
} // namespace varnel
