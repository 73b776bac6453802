// The transform's passes, written once for any vector width. Each instruction-set file defines
// its vector type V and includes this inside an anonymous namespace, so that every variant keeps
// internal linkage and none can stand in for another at link time.
//
// V provides: width, type T, load, store, loadReversed (lane l = p[-l]), storeReversed, add, sub,
// mul, set.

template <typename V>
inline void butterflyRun (float* q0, int k1, int from, int to, const float* tw, int kx)
{
    using T = typename V::T;
    float* const q1 = q0 + k1;
    float* const q2 = q1 + k1;
    float* const q3 = q2 + k1;
    float* const q4 = q3 + k1;
    const float* const c1 = tw;
    const float* const s1 = c1 + (kx - 1);
    const float* const c2 = s1 + (kx - 1);
    const float* const s2 = c2 + (kx - 1);
    const float* const c3 = s2 + (kx - 1);
    const float* const s3 = c3 + (kx - 1);

    for (int i = from; i < to; i += V::width)
    {
        const T a0 = V::load (q0 + i), b0 = V::loadReversed (q1 - i);
        const T a1 = V::load (q1 + i), b1 = V::loadReversed (q2 - i);
        const T a2 = V::load (q2 + i), b2 = V::loadReversed (q3 - i);
        const T a3 = V::load (q3 + i), b3 = V::loadReversed (q4 - i);
        const T tc1 = V::load (c1 + i - 1), ts1 = V::load (s1 + i - 1);
        const T tc2 = V::load (c2 + i - 1), ts2 = V::load (s2 + i - 1);
        const T tc3 = V::load (c3 + i - 1), ts3 = V::load (s3 + i - 1);

        const T A = V::add (V::mul (a1, tc2), V::mul (b1, ts2));
        const T U = V::sub (V::mul (a1, ts2), V::mul (b1, tc2));
        const T G = V::add (V::mul (a2, tc1), V::mul (b2, ts1));
        const T D = V::sub (V::mul (a2, ts1), V::mul (b2, tc1));
        const T E = V::add (V::mul (a3, tc3), V::mul (b3, ts3));
        const T F = V::sub (V::mul (a3, ts3), V::mul (b3, tc3));
        const T P = V::sub (G, E), Q = V::add (G, E);
        const T R = V::sub (D, F), S = V::add (D, F);

        const T sumA = V::add (a0, A), diffA = V::sub (a0, A);
        const T sumU = V::add (b0, U), diffU = V::sub (b0, U);
        V::store (q0 + i, V::add (sumA, Q));
        V::store (q2 + i, V::sub (sumA, Q));
        V::store (q1 + i, V::sub (diffA, R));
        V::store (q3 + i, V::add (diffA, R));
        V::storeReversed (q1 - i, V::add (sumU, P));
        V::storeReversed (q3 - i, V::sub (sumU, P));
        V::storeReversed (q2 - i, V::add (diffU, S));
        V::storeReversed (q4 - i, V::sub (diffU, S));
    }
}

// The butterflies of one block of a pass, through the widest lanes that fit the run: kx is a
// power of two, so lanes covering i = 1 .. kx fit exactly. The lane at i = kx computes nothing
// of use and writes only the four places of the kx butterfly, whose results are stored after it.
template <typename Lanes, typename... Narrower>
inline void butterflies (float* q0, int k1, int kx, const float* tw)
{
    if constexpr (sizeof... (Narrower) > 0)
        if (kx < Lanes::width)
            return butterflies<Narrower...> (q0, k1, kx, tw);
    // One lane at a time needs no lane for i = kx.
    butterflyRun<Lanes> (q0, k1, 1, Lanes::width == 1 ? kx : kx + 1, tw, kx);
}

// Lanes: the vector types from widest to narrowest, the last one a single lane.
template <typename... Lanes>
inline void transform (float* x, const FhtTables& t)
{
    const int n = t.n;
    const std::uint16_t* const reversal = t.reversal;
    float* const y = t.scratch;

    constexpr float root2 = 1.4142135f;

    // First pass, reading the input in bit-reversed order into the scratch buffer: radix-4 when
    // log2(n) is even, radix-8 when odd, so that every later pass can be radix-4.
    int blockLength;
    if (t.oddStages == 0)
    {
        for (int g = 0; g < n; g += 4)
        {
            const std::uint16_t* const r = reversal + g;
            const float v0 = x[r[0]], v1 = x[r[1]], v2 = x[r[2]], v3 = x[r[3]];
            const float s01 = v0 + v1, d01 = v0 - v1;
            const float s23 = v2 + v3, d23 = v2 - v3;
            float* const v = y + g;
            v[0] = s01 + s23;
            v[1] = d01 + d23;
            v[2] = s01 - s23;
            v[3] = d01 - d23;
        }
        blockLength = 4;
    }
    else
    {
        for (int g = 0; g < n; g += 8)
        {
            const std::uint16_t* const r = reversal + g;
            const float s01 = x[r[0]] + x[r[1]], d01 = x[r[0]] - x[r[1]];
            const float s23 = x[r[2]] + x[r[3]], d23 = x[r[2]] - x[r[3]];
            const float s45 = x[r[4]] + x[r[5]], d45 = x[r[4]] - x[r[5]];
            const float s67 = x[r[6]] + x[r[7]], d67 = x[r[6]] - x[r[7]];
            float* const v = y + g;
            v[0] = (s01 + s23) + (s45 + s67);
            v[4] = (s01 + s23) - (s45 + s67);
            v[2] = (s01 - s23) + (s45 - s67);
            v[6] = (s01 - s23) - (s45 - s67);
            v[1] = (d01 + d23) + root2 * d45;
            v[5] = (d01 + d23) - root2 * d45;
            v[3] = (d01 - d23) + root2 * d67;
            v[7] = (d01 - d23) - root2 * d67;
        }
        blockLength = 8;
    }
    std::memcpy (x, y, sizeof (float) * static_cast<std::size_t> (n));

    // Radix-4 passes. Indices i and k1 - i of each quarter meet in one butterfly; the pairs are
    // disjoint for 0 < i < kx, so runs of i go through the vector unit together.
    const float* stageTwiddles = t.twiddles;
    for (int k1 = blockLength; k1 < n; k1 *= 4)
    {
        const int kx = k1 / 2;
        for (int j = 0; j < n; j += 4 * k1)
        {
            float* const q0 = x + j;
            float* const q1 = q0 + k1;
            float* const q2 = q1 + k1;
            float* const q3 = q2 + k1;

            const float f0 = q0[0], f1 = q1[0], f2 = q2[0], f3 = q3[0];
            const float g0 = q0[kx], g1 = q1[kx], g2 = q2[kx], g3 = q3[kx];

            butterflies<Lanes...> (q0, k1, kx, stageTwiddles);

            q0[0] = (f0 + f1) + (f2 + f3);
            q1[0] = (f0 - f1) + (f2 - f3);
            q2[0] = (f0 + f1) - (f2 + f3);
            q3[0] = (f0 - f1) - (f2 - f3);
            q0[kx] = (g0 + g1) + root2 * g2;
            q2[kx] = (g0 + g1) - root2 * g2;
            q1[kx] = (g0 - g1) + root2 * g3;
            q3[kx] = (g0 - g1) - root2 * g3;
        }
        stageTwiddles += 6 * (kx - 1);
    }
}

struct ScalarLane
{
    static constexpr int width = 1;
    using T = float;
    static T load (const float* p) { return *p; }
    static void store (float* p, T v) { *p = v; }
    static T loadReversed (const float* p) { return *p; }
    static void storeReversed (float* p, T v) { *p = v; }
    static T add (T a, T b) { return a + b; }
    static T sub (T a, T b) { return a - b; }
    static T mul (T a, T b) { return a * b; }
};
