#pragma once
#include "FhtTables.h"

#include <cstdint>

// Real-to-real fast Hartley transform of a power-of-two size, in place on float arrays.
// H[k] = sum_t x[t] * (cos(2 pi k t / n) + sin(2 pi k t / n)); unnormalised, its own inverse up to n.
//
// Accepted sizes are 4 .. 65536 (the swap list stores 16-bit indices). Size 4 needs no special
// case: its single radix-4 pass is the whole transform. Sizes below 4 and non-powers of two are
// rejected. A rejected size or a failed allocation leaves an invalid object whose size() is 0,
// so that its transforms touch nothing.
class HartleyTransform
{
public:
    // Builds the twiddle table and the swap list through the engine's allocation routine;
    // isValid() is false when an allocation failed (everything obtained so far is released).
    explicit HartleyTransform (int size) noexcept;
    ~HartleyTransform();

    HartleyTransform (const HartleyTransform&) = delete;
    HartleyTransform& operator= (const HartleyTransform&) = delete;

    bool isValid() const noexcept;
    int size() const noexcept { return tables.n; }
    const FhtTables& getTables() const noexcept { return tables; }

    // The plain transform.
    void fht (float* x) const noexcept;
    // fht, then the pair layout: bin k of 0 < k < n/2 reads as (x[k], x[k + n/2]) = (H[k], H[n-k]).
    void forward (float* x) const noexcept;
    // Undoes the pair layout, then fht: inverse(forward(x)) == n * x.
    void inverse (float* x) const noexcept;

private:
    void release() noexcept;
    void reversePairHalf (float* x) const noexcept;

    FhtTables tables;
    float* twiddles = nullptr;       // owned; tables.twiddles points here
    std::uint16_t* reversal = nullptr; // owned; tables.reversal points here
    float* scratch = nullptr;          // owned: working space of the first pass, so one
                                       // transform object serves one thread at a time
    void (*kernel) (float*, const FhtTables&) noexcept = nullptr; // the widest the processor runs
};
