/*
 * Replaces the global new and delete with malloc and free. Each allocation made through new on a
 * thread, while an allocation_guard::Scope lives on that thread, is counted; forbiddenAllocations
 * reads the total over all threads.
 */
#include "AllocationGuard.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Kept per thread, so allocations on other threads are never counted; nested scopes simply raise
// the count.
thread_local int activeScopes = 0;
std::atomic<std::size_t> counted { 0 };

void* allocateOrNull (std::size_t bytes) noexcept
{
    if (activeScopes > 0)
        counted.fetch_add (1, std::memory_order_relaxed);
    // A zero-byte request asks for one byte, since malloc may return null for zero and that null
    // would look like a failure.
    return std::malloc (bytes == 0 ? 1 : bytes);
}

void* allocate (std::size_t bytes)
{
    if (void* block = allocateOrNull (bytes))
        return block;
    throw std::bad_alloc();
}
} // namespace

namespace allocation_guard
{
Scope::Scope() noexcept { ++activeScopes; }
Scope::~Scope() { --activeScopes; }
std::size_t forbiddenAllocations() noexcept { return counted.load (std::memory_order_relaxed); }
} // namespace allocation_guard

void* operator new (std::size_t bytes) { return allocate (bytes); }
void* operator new[] (std::size_t bytes) { return allocate (bytes); }
void* operator new (std::size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull (bytes); }
void* operator new[] (std::size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull (bytes); }
void operator delete (void* block, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete[] (void* block, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete (void* block) noexcept { std::free (block); }
void operator delete[] (void* block) noexcept { std::free (block); }
void operator delete (void* block, std::size_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::size_t) noexcept { std::free (block); }
