#pragma once

// Pieces of the real FFT that the engine's convolutions share: a real
// transform of M points runs as a complex transform of M/2 points with the even
// samples in the real parts and the odd ones in the imaginary parts. Everything
// here is inlined into functions that are compiled twice (baseline and AVX2), so
// both builds run the same operations in the same order.

#include "RealFftTables.h"
#include "SimdVectors.h"

#include <cstdint>

namespace brevolta
{
inline int nextPowerOfTwo (int value) noexcept
{
    int p = 1;

    while (p < value)
        p <<= 1;

    return p;
}

inline int log2Of (int powerOfTwo) noexcept
{
    int order = 0;

    while ((1 << order) < powerOfTwo)
        ++order;

    return order;
}

// Bin k of the real transform from bins k and half - k of the packed complex
// transform (bin half standing for bin 0).
template <typename T>
BREVOLTA_SIMD_INLINE void splitBins (T zr, T zi, T mr, T mi, T c, T s, T& xr, T& xi) noexcept
{
    const T ar = zr + mr;
    const T ai = zi - mi;
    const T br = zr - mr;
    const T bi = zi + mi;
    xr = ar + (c * bi - s * br);
    xi = ai - (c * br + s * bi);
}

// The packed complex spectrum for the inverse from bins k and half - k of the
// real spectrum, returned with real and imaginary parts exchanged.
template <typename T>
BREVOLTA_SIMD_INLINE void joinBins (T yr, T yi, T mr, T mi, T c, T s, T& swappedRe, T& swappedIm) noexcept
{
    const T er = yr + mr;
    const T ei = yi - mi;
    const T dr = yr - mr;
    const T di = yi + mi;
    swappedIm = er - (dr * s + di * c);
    swappedRe = ei + (dr * c - di * s);
}

// Runs pairStep (splitBins or joinBins) on bins k = first .. half - 1, each with
// its mirror half - k and rotation k: four bins at a time, the mirrors read
// backwards, then one at a time. The results go to bin k of outRe and outIm.
template <typename PairStep>
BREVOLTA_SIMD_INLINE void forEachMirroredBin (int first, int half, const double* re, const double* im,
                                              const double* c, const double* s, double* outRe, double* outIm,
                                              PairStep pairStep) noexcept
{
    int k = first;

    for (; k + 4 <= half; k += 4)
    {
        Double4 resultRe, resultIm;
        pairStep (load4 (re + k), load4 (im + k), reversed4 (re + half - k - 3),
                  reversed4 (im + half - k - 3), load4 (c + k), load4 (s + k), resultRe, resultIm);
        store4 (outRe + k, resultRe);
        store4 (outIm + k, resultIm);
    }

    for (; k < half; ++k)
        pairStep (re[k], im[k], re[half - k], im[half - k], c[k], s[k], outRe[k], outIm[k]);
}

// forEachMirroredBin with the results stored straight to the bit-reversed
// positions that the complex transform reads, which saves a pass over the
// spectrum. outRe and outIm must not be re or im.
template <typename PairStep>
BREVOLTA_SIMD_INLINE void forEachMirroredBinReversed (int first, int half, const double* re, const double* im,
                                                      const double* c, const double* s,
                                                      const std::uint32_t* reversal, double* outRe,
                                                      double* outIm, PairStep pairStep) noexcept
{
    int k = first;

    for (; k + 4 <= half; k += 4)
    {
        Double4 resultRe, resultIm;
        pairStep (load4 (re + k), load4 (im + k), reversed4 (re + half - k - 3),
                  reversed4 (im + half - k - 3), load4 (c + k), load4 (s + k), resultRe, resultIm);

        for (int q = 0; q < 4; ++q)
        {
            const auto position = reversal[k + q];
            outRe[position] = resultRe[q];
            outIm[position] = resultIm[q];
        }
    }

    for (; k < half; ++k)
    {
        const auto position = reversal[k];
        pairStep (re[k], im[k], re[half - k], im[half - k], c[k], s[k], outRe[position], outIm[position]);
    }
}

// The transform's first radix-4 pass on four groups at once (x[b] holds point
// b of the groups of four neighbouring j, as the groups lie after the bit
// reversal), stored at the groups' positions.
BREVOLTA_SIMD_INLINE void firstPassToReversedPositions (const RealFft& fft, int j, const Double4* xr,
                                                        const Double4* xi) noexcept
{
    const auto* reversal = fft.plan->getBitReversal();
    const Double4 a0r = xr[0] + xr[1], a0i = xi[0] + xi[1];
    const Double4 a1r = xr[0] - xr[1], a1i = xi[0] - xi[1];
    const Double4 a2r = xr[2] + xr[3], a2i = xi[2] + xi[3];
    const Double4 a3r = xr[2] - xr[3], a3i = xi[2] - xi[3];

    const Double4 outRe[4] = {a0r + a2r, a1r + a3i, a0r - a2r, a1r - a3i};
    const Double4 outIm[4] = {a0i + a2i, a1i - a3r, a0i - a2i, a1i + a3r};
    Double4 rowsRe[4], rowsIm[4];
    transpose4 (outRe, rowsRe);
    transpose4 (outIm, rowsIm);

    for (int l = 0; l < 4; ++l)
    {
        const auto position = reversal[j + l];
        store4 (fft.re + position, rowsRe[l]);
        store4 (fft.im + position, rowsIm[l]);
    }
}

// Packed points t/2 .. t/2 + 3 of the segment s[t] = data[offset + t] (zero
// outside begin <= t < end): even samples in re, odd ones in im.
BREVOLTA_SIMD_INLINE void loadPackedRun (const double* data, int offset, int start, int begin, int end,
                                         Double4& re, Double4& im) noexcept
{
    if (start >= begin && start + 8 <= end)
    {
        const double* pairs = data + offset + start;
        const Double4 first = load4 (pairs), second = load4 (pairs + 4);
        re = __builtin_shuffle (first, second, Index4{0, 2, 4, 6});
        im = __builtin_shuffle (first, second, Index4{1, 3, 5, 7});
        return;
    }

    if (start >= end || start + 8 <= begin)
    {
        re = Double4{};
        im = Double4{};
        return;
    }

    // The segment's edge: zeros outside the samples there are.
    alignas (32) double samples[8];

    for (int t = 0; t < 8; ++t)
        samples[t] = start + t >= begin && start + t < end ? data[offset + start + t] : 0.0;

    const Double4 first = load4 (samples), second = load4 (samples + 4);
    re = __builtin_shuffle (first, second, Index4{0, 2, 4, 6});
    im = __builtin_shuffle (first, second, Index4{1, 3, 5, 7});
}

// The scatter of a segment s[t] = data[offset + t] (zero outside begin <= t <
// end) to the bit-reversed positions together with the transform's first
// radix-4 pass, four groups at a time, for M/2 >= 16 points. The four points
// that end up next to each other at position reversal[j] (j < M/8) are the
// packed samples j, j + M/4, j + M/8 and j + 3M/8 (M/2 points in all), so the
// groups for four neighbouring j come from four contiguous runs of the input.
// The butterflies are those of the transform's own first pass.
BREVOLTA_SIMD_INLINE void scatterWithFirstPass (const RealFft& fft, const double* data, int offset, int begin,
                                                int end) noexcept
{
    const int half = fft.half;
    const int quarter = half / 4;

    for (int j = 0; j < quarter; j += 4)
    {
        Double4 xr[4], xi[4];
        loadPackedRun (data, offset, 2 * j, begin, end, xr[0], xi[0]);
        loadPackedRun (data, offset, 2 * (j + half / 2), begin, end, xr[1], xi[1]);
        loadPackedRun (data, offset, 2 * (j + quarter), begin, end, xr[2], xi[2]);
        loadPackedRun (data, offset, 2 * (j + 3 * quarter), begin, end, xr[3], xi[3]);
        firstPassToReversedPositions (fft, j, xr, xi);
    }
}

// The packing of a real spectrum for the inverse transform (joinBins of bins
// k and M/2 - k) straight into the transform's bit-reversed positions, with
// its first radix-4 pass on the way: bins j, j + M/4, j + M/8 and j + 3M/8
// meet in it. loadBins (k, zr, zi, mr, mi) gives bins k .. k + 3 and their
// mirrors M/2 - k .. M/2 - k - 3, as the caller's layout holds them. Then
// the caller runs forwardAfterFirstPass. For M/2 >= 16 points.
template <typename LoadBins>
BREVOLTA_SIMD_INLINE void joinWithFirstPass (const RealFft& fft, LoadBins loadBins) noexcept
{
    const int half = fft.half;
    const int quarter = half / 4;
    const double* c = fft.rotation;
    const double* s = fft.rotation + half + 1;
    const int runs[4] = {0, half / 2, quarter, 3 * quarter};

    for (int j = 0; j < quarter; j += 4)
    {
        Double4 packedRe[4], packedIm[4];

        for (int b = 0; b < 4; ++b)
        {
            const int k = j + runs[b];
            Double4 zr, zi, mr, mi;
            loadBins (k, zr, zi, mr, mi);
            joinBins (zr, zi, mr, mi, load4 (c + k), load4 (s + k), packedRe[b], packedIm[b]);
        }

        firstPassToReversedPositions (fft, j, packedRe, packedIm);
    }
}

} // namespace brevolta
