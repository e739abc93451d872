#pragma once

// The vector types and moves of the engine's transforms and convolutions.
// Everything here is inlined into code that is compiled twice (baseline and
// AVX2, see InstructionSet.h), so both builds run the same operations in the
// same order.

#define BREVOLTA_SIMD_INLINE __attribute__ ((always_inline)) inline

namespace brevolta
{
// Four doubles that may sit at any address; on the baseline instruction set the
// compiler splits them into pairs.
typedef double Double4 __attribute__ ((vector_size (32), aligned (8)));
typedef long long Index4 __attribute__ ((vector_size (32)));

BREVOLTA_SIMD_INLINE Double4 load4 (const double* p) noexcept
{
    return *reinterpret_cast<const Double4*> (p);
}

BREVOLTA_SIMD_INLINE void store4 (double* p, Double4 v) noexcept
{
    *reinterpret_cast<Double4*> (p) = v;
}

BREVOLTA_SIMD_INLINE Double4 reversed4 (const double* p) noexcept
{
    return __builtin_shuffle (load4 (p), Index4{3, 2, 1, 0});
}

/** rows[l][b] = columns[b][l]. */
BREVOLTA_SIMD_INLINE void transpose4 (const Double4* columns, Double4* rows) noexcept
{
    const Double4 t0 = __builtin_shuffle (columns[0], columns[1], Index4{0, 4, 2, 6});
    const Double4 t1 = __builtin_shuffle (columns[0], columns[1], Index4{1, 5, 3, 7});
    const Double4 t2 = __builtin_shuffle (columns[2], columns[3], Index4{0, 4, 2, 6});
    const Double4 t3 = __builtin_shuffle (columns[2], columns[3], Index4{1, 5, 3, 7});
    rows[0] = __builtin_shuffle (t0, t2, Index4{0, 1, 4, 5});
    rows[1] = __builtin_shuffle (t1, t3, Index4{0, 1, 4, 5});
    rows[2] = __builtin_shuffle (t0, t2, Index4{2, 3, 6, 7});
    rows[3] = __builtin_shuffle (t1, t3, Index4{2, 3, 6, 7});
}

// Two doubles at any address: the interleave below is then one SSE2 unpack per
// register on every instruction set (a four-wide shuffle without AVX is not).
typedef double Double2 __attribute__ ((vector_size (16), aligned (8)));
typedef long long Index2 __attribute__ ((vector_size (16)));

// out[2i] = even[i], out[2i + 1] = odd[i] for i < count: the samples of a
// real inverse back in time order, two pairs at a time.
BREVOLTA_SIMD_INLINE void interleaveSamples (const double* even, const double* odd, int count,
                                             double* out) noexcept
{
    int i = 0;

    for (; i + 2 <= count; i += 2)
    {
        const Double2 e = *reinterpret_cast<const Double2*> (even + i);
        const Double2 o = *reinterpret_cast<const Double2*> (odd + i);
        *reinterpret_cast<Double2*> (out + 2 * i) = __builtin_shuffle (e, o, Index2{0, 2});
        *reinterpret_cast<Double2*> (out + 2 * i + 2) = __builtin_shuffle (e, o, Index2{1, 3});
    }

    for (; i < count; ++i)
    {
        out[2 * i] = even[i];
        out[2 * i + 1] = odd[i];
    }
}
} // namespace brevolta
