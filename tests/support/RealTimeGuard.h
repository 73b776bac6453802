#pragma once
#include <cstddef>

// Counts what a real-time thread must never do while a guard scope is active on it: take memory
// from the heap (operator new and malloc alike), give it back, take a mutex (whether or not
// another thread holds it; not taking any proves none is contended), or make a file call (read,
// write, seek, sync, truncate, close). Other threads are not counted, so the work around the
// guarded call may do all of these.
namespace realtime_guard
{
class Scope
{
public:
    Scope() noexcept;
    ~Scope();
    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};

// Counts how often the thread that made it takes one given mutex, for as long as it lives: a
// lock that a real-time thread takes must never be taken by the others, or the real-time thread
// may wait. A juce::CriticalSection's address is its mutex's. One watch per thread at a time.
class LockWatch
{
public:
    explicit LockWatch (const void* mutex) noexcept;
    ~LockWatch();
    LockWatch (const LockWatch&) = delete;
    LockWatch& operator= (const LockWatch&) = delete;

    std::size_t takes() const noexcept;
};

// Totals seen inside scopes since the program started.
std::size_t forbiddenAllocations() noexcept;
std::size_t forbiddenFrees() noexcept;
std::size_t forbiddenLocks() noexcept;
std::size_t forbiddenFileCalls() noexcept;
} // namespace realtime_guard
