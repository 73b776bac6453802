/*
 * Hands out zeroed, 64-byte-aligned blocks and counts every request in a process-wide atomic,
 * whether it fails or not. failEngineAllocationsAfter sets a countdown. A negative value never
 * fails, zero makes each later request return nullptr, and a positive value drops by one per
 * granted request until it reaches zero.
 */
#include "EngineMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace varnel
{
namespace
{
std::atomic<int> allocationsBeforeFailure { -1 };
std::atomic<long long> allocationCount { 0 };
constexpr std::size_t alignment = 64;
} // namespace

void* allocateEngineMemory (const char*, std::size_t bytes) noexcept
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);

    int remaining = allocationsBeforeFailure.load (std::memory_order_relaxed);
    if (remaining == 0)
        return nullptr;
    if (remaining > 0)
        allocationsBeforeFailure.store (remaining - 1, std::memory_order_relaxed);

    // aligned_alloc wants a multiple of the alignment; zero bytes still yields a real block.
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment + (bytes == 0 ? alignment : 0);
    void* block = std::aligned_alloc (alignment, rounded);
    if (block != nullptr)
        std::memset (block, 0, rounded);
    return block;
}

void releaseEngineMemory (void* block) noexcept
{
    std::free (block);
}

void failEngineAllocationsAfter (int successes) noexcept
{
    allocationsBeforeFailure.store (successes, std::memory_order_relaxed);
}

long long engineAllocationCount() noexcept
{
    return allocationCount.load (std::memory_order_relaxed);
}
} // namespace varnel
