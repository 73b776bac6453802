// Four SSE lanes for the transform's butterflies; included inside an anonymous namespace.
struct SseLanes
{
    static constexpr int width = 4;
    using T = __m128;
    // Loads and stores are unaligned, so pointers need no particular alignment.
    static T load (const float* p) { return _mm_loadu_ps (p); }
    static void store (float* p, T v) { _mm_storeu_ps (p, v); }
    // Loads p[-3] to p[0] and reverses them so lane l holds p[-l]; storeReversed writes back in
    // the same reversed order.
    static T loadReversed (const float* p) { const T v = _mm_loadu_ps (p - 3); return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3)); }
    static void storeReversed (float* p, T v) { _mm_storeu_ps (p - 3, _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3))); }
    static T add (T a, T b) { return _mm_add_ps (a, b); }
    static T sub (T a, T b) { return _mm_sub_ps (a, b); }
    static T mul (T a, T b) { return _mm_mul_ps (a, b); }
};
