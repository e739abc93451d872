#pragma once

#include "SimdVectors.h"

namespace brevolta
{

// The radix-4 step of our transforms, shared by the single transform and the
// four-lane batches, so that both give the same bits for the same input.

// One radix-4 step, the fusion of two radix-2 steps, on four butterflies at once.
BREVOLTA_SIMD_INLINE void radix4Butterfly (Double4& r0, Double4& i0, Double4& r1,
                                                             Double4& i1, Double4& r2, Double4& i2,
                                                             Double4& r3, Double4& i3, Double4 w1r,
                                                             Double4 w1i, Double4 w2r, Double4 w2i) noexcept
{
    const Double4 b1r = w2r * r1 - w2i * i1;
    const Double4 b1i = w2r * i1 + w2i * r1;
    const Double4 b3r = w2r * r3 - w2i * i3;
    const Double4 b3i = w2r * i3 + w2i * r3;

    const Double4 a0r = r0 + b1r, a0i = i0 + b1i;
    const Double4 a1r = r0 - b1r, a1i = i0 - b1i;
    const Double4 a2r = r2 + b3r, a2i = i2 + b3i;
    const Double4 a3r = r2 - b3r, a3i = i2 - b3i;

    const Double4 c2r = w1r * a2r - w1i * a2i;
    const Double4 c2i = w1r * a2i + w1i * a2r;
    const Double4 c3r = w1r * a3r - w1i * a3i;
    const Double4 c3i = w1r * a3i + w1i * a3r;

    r0 = a0r + c2r;
    i0 = a0i + c2i;
    r2 = a0r - c2r;
    i2 = a0i - c2i;
    r1 = a1r + c3i;
    i1 = a1i - c3r;
    r3 = a1r - c3i;
    i3 = a1i + c3r;
}

} // namespace brevolta
