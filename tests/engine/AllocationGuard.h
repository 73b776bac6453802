#pragma once
#include <cstddef>

// Counts heap allocations made through operator new while a guard is active on this thread,
// so that audio calls can be checked to allocate nothing.
namespace allocation_guard
{
class Scope
{
public:
    Scope() noexcept;
    ~Scope();
    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};

// Allocations seen inside scopes since the program started.
std::size_t forbiddenAllocations() noexcept;
} // namespace allocation_guard
