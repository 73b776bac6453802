#pragma once
#include <cstdint>
#include <cstring>

#if ! defined(__SSE2__)
#error "The engine's bin loops need SSE2, which every x86-64 processor has."
#endif
#include <emmintrin.h>

// Four bins per step. Square roots and divisions are the exact IEEE ones, so the four-wide steps
// give the same bits as the one-bin steps that finish a count which is not a multiple of four.
struct Float4
{
    __m128 v;

    static Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
    static Float4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }

    // All ones in the lanes whose byte is nonzero, for choosing per bin by its stability counter.
    static Float4 nonZeroBytes (const std::uint8_t* bytes) noexcept
    {
        std::int32_t packed;
        std::memcpy (&packed, bytes, sizeof (packed));
        const __m128i zero = _mm_setzero_si128();
        const __m128i lanes = _mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (packed), zero), zero);
        return { _mm_castsi128_ps (_mm_xor_si128 (_mm_cmpeq_epi32 (lanes, zero), _mm_set1_epi32 (-1))) };
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
    friend Float4 sqrt (Float4 a) noexcept { return { _mm_sqrt_ps (a.v) }; }
    friend Float4 operator& (Float4 a, Float4 b) noexcept { return { _mm_and_ps (a.v, b.v) }; }
    friend Float4 operator| (Float4 a, Float4 b) noexcept { return { _mm_or_ps (a.v, b.v) }; }

    // mask ? a : b, lane by lane.
    friend Float4 select (Float4 mask, Float4 a, Float4 b) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) };
    }
    static Float4 allOnes() noexcept { return { _mm_castsi128_ps (_mm_set1_epi32 (-1)) }; }
    static Float4 zero() noexcept { return { _mm_setzero_ps() }; }
};

// One bin per step, with Float4's interface.
struct Float1
{
    float v;

    static Float1 load (const float* p) noexcept { return { *p }; }
    void store (float* p) const noexcept { *p = v; }
    static Float1 broadcast (float x) noexcept { return { x }; }
    static Float1 nonZeroBytes (const std::uint8_t* bytes) noexcept { return *bytes != 0 ? allOnes() : zero(); }

    friend Float1 operator+ (Float1 a, Float1 b) noexcept { return { a.v + b.v }; }
    friend Float1 operator- (Float1 a, Float1 b) noexcept { return { a.v - b.v }; }
    friend Float1 operator* (Float1 a, Float1 b) noexcept { return { a.v * b.v }; }
    friend Float1 operator/ (Float1 a, Float1 b) noexcept { return { a.v / b.v }; }
    friend Float1 sqrt (Float1 a) noexcept { return { _mm_cvtss_f32 (_mm_sqrt_ss (_mm_set_ss (a.v))) }; }
    friend Float1 operator& (Float1 a, Float1 b) noexcept { return combine (a, b, [] (std::uint32_t x, std::uint32_t y) { return x & y; }); }
    friend Float1 operator| (Float1 a, Float1 b) noexcept { return combine (a, b, [] (std::uint32_t x, std::uint32_t y) { return x | y; }); }
    friend Float1 select (Float1 mask, Float1 a, Float1 b) noexcept { return bits (mask) != 0 ? a : b; }
    static Float1 allOnes() noexcept { return fromBits (0xffffffffu); }
    static Float1 zero() noexcept { return { 0.0f }; }

private:
    static std::uint32_t bits (Float1 x) noexcept { std::uint32_t b; std::memcpy (&b, &x.v, sizeof (b)); return b; }
    static Float1 fromBits (std::uint32_t b) noexcept { Float1 x; std::memcpy (&x.v, &b, sizeof (b)); return x; }
    template <typename Op>
    static Float1 combine (Float1 a, Float1 b, Op op) noexcept { return fromBits (op (bits (a), bits (b))); }
};

// Runs body(Float4{}, k) over bins four at a time, then body(Float1{}, k) over the rest.
template <typename Body>
inline void forEachBin (int bins, Body&& body) noexcept
{
    int k = 0;
    for (; k + 4 <= bins; k += 4)
        body (Float4 {}, k);
    for (; k < bins; ++k)
        body (Float1 {}, k);
}
