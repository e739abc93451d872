/*
 * Builds a bit-reversal table and per-stage twiddle tables in caller memory, then runs a
 * decimation-in-time FFT on split real and imaginary arrays. A multiply-free radix-4 pass over
 * groups of four comes first, then radix-4 stages with span h growing by four, then one radix-2
 * stage when the order is odd. init() writes the twiddles stage by stage in exactly the order
 * runStages() reads them, and twiddleCount() walks the same h sequence to size that memory. Each
 * run picks the AVX2 or baseline build through dispatchInstructionSet.
 */
#include "FftPlan.h"

#include "BufferAlignment.h"
#include "InstructionSet.h"
#include "Radix4Butterfly.h"
#include "SimdVectors.h"

#include <cmath>
#include <cstring>

namespace brevolta
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// Twiddle doubles needed by the stages after the first radix-4 pass.
std::size_t twiddleCount (int n) noexcept
{
    // Example n = 512: radix-4 stages at h = 4, 16, 64 need 16 + 64 + 256 doubles, and the closing
    // radix-2 stage at h = 256 needs 512, 848 in all.
    std::size_t count = 0;
    // Below four points there is no radix-4 pass: n = 2 gets a single radix-2 stage with 2
    // twiddles, n = 1 gets none.
    int h = n >= 4 ? 4 : 1;

    while (h * 4 <= n)
    {
        count += 4 * std::size_t (h);
        h *= 4;
    }

    if (h * 2 == n)
        count += 2 * std::size_t (h);

    return count;
}

// The stages, written once and compiled for the baseline instruction set and,
// on x86-64, once more for AVX2. Both run the same IEEE operations in the same
// order, so they give identical results; only the vector width differs.

BREVOLTA_SIMD_INLINE void firstRadix4 (double* re, double* im, int n) noexcept
{
    for (int s = 0; s < n; s += 4)
    {
        const double x0r = re[s], x0i = im[s];
        const double x1r = re[s + 1], x1i = im[s + 1];
        const double x2r = re[s + 2], x2i = im[s + 2];
        const double x3r = re[s + 3], x3i = im[s + 3];

        const double a0r = x0r + x1r, a0i = x0i + x1i;
        const double a1r = x0r - x1r, a1i = x0i - x1i;
        const double a2r = x2r + x3r, a2i = x2i + x3i;
        const double a3r = x2r - x3r, a3i = x2i - x3i;

        re[s] = a0r + a2r;
        im[s] = a0i + a2i;
        re[s + 2] = a0r - a2r;
        im[s + 2] = a0i - a2i;
        // The odd outputs pair a1 with a3 turned by -i, which swaps a3's parts and negates one, so
        // no multiplication is needed.
        re[s + 1] = a1r + a3i;
        im[s + 1] = a1i - a3r;
        re[s + 3] = a1r - a3i;
        im[s + 3] = a1i + a3r;
    }
}

BREVOLTA_SIMD_INLINE void radix4Stage (double* __restrict re, double* __restrict im, int n, int h,
                                           const double* __restrict w) noexcept
{
    // Each stage stores only the twiddles w^j and w^2j, h of each, split into real and imaginary
    // blocks; these are all radix4Butterfly receives.
    const double* w1r = w;
    const double* w1i = w + h;
    const double* w2r = w + 2 * h;
    const double* w2i = w + 3 * h;

    // h is a multiple of 4: these stages follow the first radix-4 pass.
    for (int s = 0; s < n; s += 4 * h)
    {
        double* r = re + s;
        double* i = im + s;

        for (int j = 0; j < h; j += 4)
        {
            Double4 r0 = load4 (r + j), i0 = load4 (i + j);
            Double4 r1 = load4 (r + h + j), i1 = load4 (i + h + j);
            Double4 r2 = load4 (r + 2 * h + j), i2 = load4 (i + 2 * h + j);
            Double4 r3 = load4 (r + 3 * h + j), i3 = load4 (i + 3 * h + j);
            radix4Butterfly (r0, i0, r1, i1, r2, i2, r3, i3, load4 (w1r + j), load4 (w1i + j),
                             load4 (w2r + j), load4 (w2i + j));
            store4 (r + j, r0);
            store4 (i + j, i0);
            store4 (r + h + j, r1);
            store4 (i + h + j, i1);
            store4 (r + 2 * h + j, r2);
            store4 (i + 2 * h + j, i2);
            store4 (r + 3 * h + j, r3);
            store4 (i + 3 * h + j, i3);
        }
    }
}

BREVOLTA_SIMD_INLINE void radix2Stage (double* __restrict re, double* __restrict im, int n, int h,
                                           const double* __restrict w) noexcept
{
    const double* __restrict wr = w;
    const double* __restrict wi = w + h;

    for (int s = 0; s < n; s += 2 * h)
    {
        double* __restrict r0 = re + s;
        double* __restrict i0 = im + s;
        double* __restrict r1 = r0 + h;
        double* __restrict i1 = i0 + h;

        for (int j = 0; j < h; ++j)
        {
            // The product w * x1 as separate multiplies and a subtraction, followed by the
            // butterfly x0 plus and minus that product.
            const double br = wr[j] * r1[j] - wi[j] * i1[j];
            const double bi = wr[j] * i1[j] + wi[j] * r1[j];
            const double xr = r0[j], xi = i0[j];
            r0[j] = xr + br;
            i0[j] = xi + bi;
            r1[j] = xr - br;
            i1[j] = xi - bi;
        }
    }
}

// The first pass with each group of four points in one register: the same
// additions and subtractions as firstRadix4 (a subtraction as the addition of
// the negated value, which is exact), for instruction sets with cheap
// four-wide shuffles.
BREVOLTA_SIMD_INLINE void firstRadix4InRegisters (double* re, double* im, int n) noexcept
{
    // Lane signs that turn lane-wise additions into the mixed sums and differences of firstRadix4.
    const Double4 alternate = {1.0, -1.0, 1.0, -1.0};
    const Double4 upperNegated = {1.0, 1.0, -1.0, -1.0};
    const Double4 middleNegated = {1.0, -1.0, -1.0, 1.0};

    for (int s = 0; s < n; s += 4)
    {
        const Double4 xr = load4 (re + s), xi = load4 (im + s);

        // (a0, a1, a2, a3) = (x0 + x1, x0 - x1, x2 + x3, x2 - x3)
        const Double4 ar = __builtin_shuffle (xr, Index4{0, 0, 2, 2}) +
                           alternate * __builtin_shuffle (xr, Index4{1, 1, 3, 3});
        const Double4 ai = __builtin_shuffle (xi, Index4{0, 0, 2, 2}) +
                           alternate * __builtin_shuffle (xi, Index4{1, 1, 3, 3});

        // re: a0r + a2r, a1r + a3i, a0r - a2r, a1r - a3i
        // im: a0i + a2i, a1i - a3r, a0i - a2i, a1i + a3r
        store4 (re + s, __builtin_shuffle (ar, Index4{0, 1, 0, 1}) +
                            upperNegated * __builtin_shuffle (ar, ai, Index4{2, 7, 2, 7}));
        // The mixed shuffle takes (a2i, a3r, a2i, a3r); with the signs (1, -1, -1, 1) added to
        // (a0i, a1i, a0i, a1i) it gives the four imaginary outputs in firstRadix4's positions.
        store4 (im + s, __builtin_shuffle (ai, Index4{0, 1, 0, 1}) +
                            middleNegated * __builtin_shuffle (ai, ar, Index4{2, 7, 2, 7}));
    }
}

template <bool wideShuffles>
BREVOLTA_SIMD_INLINE void runStages (double* re, double* im, int n, const double* w,
                                         bool firstPassDone) noexcept
{
    int h = 1;

    if (n >= 4)
    {
        // The empty branch skips the first pass when forwardAfterFirstPass's caller has already
        // run it.
        if (firstPassDone)
            ;
        else if constexpr (wideShuffles)
            firstRadix4InRegisters (re, im, n);
        else
            firstRadix4 (re, im, n);

        h = 4;
    }

    while (h * 4 <= n)
    {
        radix4Stage (re, im, n, h, w);
        // Each radix-4 stage consumes 4h twiddles, matching the layout init() wrote and
        // twiddleCount() sized.
        w += 4 * h;
        h *= 4;
    }

    // An odd order leaves one factor of two, handled at span 2h with h = n / 2.
    if (h * 2 == n)
        radix2Stage (re, im, n, h, w);
}

} // namespace

std::size_t FftPlan::tableBytes (int numPoints) noexcept
{
    // Each table is padded by roundUp, so the twiddles start at the same offset that init()
    // computes.
    return roundUp (sizeof (std::uint32_t) * std::size_t (numPoints)) +
           roundUp (sizeof (double) * twiddleCount (numPoints));
}

void FftPlan::init (int numPoints, void* memory) noexcept
{
    size = numPoints;
    order = 0;

    while ((1 << order) < numPoints)
        ++order;

    auto* bytes = static_cast<unsigned char*> (memory);
    auto* reversal = reinterpret_cast<std::uint32_t*> (bytes);
    auto* w = reinterpret_cast<double*> (bytes + roundUp (sizeof (std::uint32_t) * std::size_t (numPoints)));

    for (int i = 0; i < numPoints; ++i)
    {
        std::uint32_t r = 0;

        // Reverses the low order bits of i; with order 3, i = 1 (001) maps to 4 (100) and i = 6
        // (110) maps to 3.
        for (int b = 0; b < order; ++b)
            if ((i >> b) & 1)
                r |= std::uint32_t (1) << (order - 1 - b);

        reversal[i] = r;
    }

    double* out = w;
    int h = numPoints >= 4 ? 4 : 1;

    while (h * 4 <= numPoints)
    {
        for (int j = 0; j < h; ++j)
        {
            // For span 4h the stage twiddle is w = e^(-2 pi i j / 4h) and the second is its
            // square; with h = 4 and j = 1 the angles are -pi/8 and -pi/4.
            const double angle1 = -2.0 * pi * double (j) / double (4 * h);
            const double angle2 = -2.0 * pi * double (2 * j) / double (4 * h);
            out[j] = std::cos (angle1);
            out[h + j] = std::sin (angle1);
            out[2 * h + j] = std::cos (angle2);
            out[3 * h + j] = std::sin (angle2);
        }

        out += 4 * h;
        h *= 4;
    }

    if (h * 2 == numPoints)
    {
        for (int j = 0; j < h; ++j)
        {
            const double angle = -2.0 * pi * double (j) / double (2 * h);
            out[j] = std::cos (angle);
            out[h + j] = std::sin (angle);
        }
    }

    bitReversal = reversal;
    twiddles = w;
}

void FftPlan::forward (double* re, double* im) const noexcept
{
    run (re, im, false);
}

void FftPlan::forwardAfterFirstPass (double* re, double* im) const noexcept
{
    run (re, im, true);
}

void FftPlan::run (double* re, double* im, bool firstPassDone) const noexcept
{
    // Sizes 0 and 1 need no work, and a plan that was never initialised has size 0, so its null
    // tables are never read.
    if (size < 2)
        return;

    // The AVX2 build, where wide is true, uses the in-register first pass, and the baseline build
    // uses firstRadix4.
    dispatchInstructionSet ([&] (auto wide) BREVOLTA_INLINE_STEP
                            { runStages<decltype (wide)::value> (re, im, size, twiddles, firstPassDone); });
}

} // namespace brevolta
