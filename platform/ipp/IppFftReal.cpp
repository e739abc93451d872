#include "IppStandIn.h"

#include "BufferAlignment.h"
#include "FftPlan.h"
#include "FftScaling.h"
#include "InstructionSet.h"

#include <cmath>
#include <cstdint>
#include <new>

// The real FFT of N = 2M points through a complex FFT of M points: the even
// samples become the real parts and the odd samples the imaginary parts of M
// complex values, and one pass of twiddles separates the two half-length
// spectra again. Spectra are in CCS form: N/2 + 1 complex values, re and im
// interleaved, bins 0 to N/2.

struct IppsFFTSpec_R_64f
{
    int order;
    int flag;
    int halfSize;
    const double* twiddleCos; // cos (2 pi m / N), m = 0 .. M/2
    const double* twiddleSin; // sin (2 pi m / N)
    brevolta::FftPlan plan;
};

namespace
{
constexpr int maxOrder = 20;
constexpr double pi = 3.14159265358979323846;

using brevolta::alignUp;
using brevolta::roundUp;

using brevolta::fftScaleFor;
using brevolta::isValidFftFlag;

std::size_t twiddleBytes (int halfSize) noexcept
{
    return roundUp (sizeof (double) * std::size_t (halfSize / 2 + 1));
}

//==============================================================================
#define BREVOLTA_RFFT_INLINE __attribute__ ((always_inline)) inline

typedef double Double4 __attribute__ ((vector_size (32), aligned (8)));
typedef std::int64_t Index4 __attribute__ ((vector_size (32)));

BREVOLTA_RFFT_INLINE Double4 load4 (const double* p) noexcept
{
    return *reinterpret_cast<const Double4*> (p);
}

BREVOLTA_RFFT_INLINE void store4 (double* p, Double4 v) noexcept
{
    *reinterpret_cast<Double4*> (p) = v;
}

BREVOLTA_RFFT_INLINE Double4 reversed (Double4 v) noexcept
{
    return __builtin_shuffle (v, Index4{3, 2, 1, 0});
}

// Bins m and M - m from the complex spectrum Z (split arrays, Z[M] = Z[0]):
// E = (Z[m] + conj Z[M-m]) / 2 and O = (Z[m] - conj Z[M-m]) / 2i are the
// spectra of the even and odd samples, X[m] = E + W O with W = e^(-2 pi i m / N),
// and X[M-m] = conj (E - W O).
template <typename V>
BREVOLTA_RFFT_INLINE void splitBins (V zrM, V ziM, V zrP, V ziP, V c, V s, V scale, V& xrM, V& xiM, V& xrP,
                                     V& xiP) noexcept
{
    const V er = (zrM + zrP) * 0.5;
    const V ei = (ziM - ziP) * 0.5;
    const V orr = (ziM + ziP) * 0.5;
    const V oi = (zrP - zrM) * 0.5;
    const V wr = c * orr + s * oi;
    const V wi = c * oi - s * orr;
    xrM = (er + wr) * scale;
    xiM = (ei + wi) * scale;
    xrP = (er - wr) * scale;
    xiP = (wi - ei) * scale;
}

BREVOLTA_RFFT_INLINE void forwardPost (const double* __restrict zr, const double* __restrict zi,
                                       const double* __restrict cosTable, const double* __restrict sinTable,
                                       int halfSize, double scale, double* __restrict dst) noexcept
{
    // m = 0 .. pairs - 1 with their partners M - m (bin 0's partner is bin N/2).
    const int pairs = halfSize > 1 ? halfSize / 2 : 1;
    int m = 0;

    if (pairs % 4 == 0)
    {
        const Double4 scale4 = Double4{} + scale;

        for (; m < pairs; m += 4)
        {
            const int p = halfSize - m - 3; // partners M-m-3 .. M-m, in ascending order
            Double4 xrM, xiM, xrP, xiP;
            splitBins (load4 (zr + m), load4 (zi + m), reversed (load4 (zr + p)), reversed (load4 (zi + p)),
                       load4 (cosTable + m), load4 (sinTable + m), scale4, xrM, xiM, xrP, xiP);

            // Interleave into CCS: bins m .. m+3 ascending, partners descending.
            store4 (dst + 2 * m, __builtin_shuffle (xrM, xiM, Index4{0, 4, 1, 5}));
            store4 (dst + 2 * m + 4, __builtin_shuffle (xrM, xiM, Index4{2, 6, 3, 7}));
            const Double4 rP = reversed (xrP), iP = reversed (xiP);
            store4 (dst + 2 * p, __builtin_shuffle (rP, iP, Index4{0, 4, 1, 5}));
            store4 (dst + 2 * p + 4, __builtin_shuffle (rP, iP, Index4{2, 6, 3, 7}));
        }
    }

    for (; m < pairs; ++m)
    {
        const int p = halfSize - m;
        double xrM, xiM, xrP, xiP;
        splitBins<double> (zr[m], zi[m], zr[p], zi[p], cosTable[m], sinTable[m], scale, xrM, xiM, xrP, xiP);
        dst[2 * m] = xrM;
        dst[2 * m + 1] = xiM;
        dst[2 * p] = xrP;
        dst[2 * p + 1] = xiP;
    }

    // The middle bin is its own partner (W = -i): X = conj Z.
    if (halfSize >= 2)
    {
        dst[halfSize] = zr[pairs] * scale;
        dst[halfSize + 1] = -zi[pairs] * scale;
    }
}

bool hasArguments (const void* a, const void* b, const IppsFFTSpec_R_64f* spec, const Ipp8u* buffer) noexcept
{
    return a != nullptr && b != nullptr && spec != nullptr && (spec->order == 0 || buffer != nullptr);
}
} // namespace

IppStatus ippsFFTGetSize_R_64f (int order, int flag, IppHintAlgorithm, int* pSpecSize, int* pSpecBufferSize,
                                int* pBufferSize)
{
    if (const auto status =
            brevolta::checkFftSizeQuery (order, maxOrder, flag, pSpecSize, pSpecBufferSize, pBufferSize);
        status != ippStsNoErr)
        return status;

    const int half = order > 0 ? 1 << (order - 1) : 1;
    *pSpecSize = int (64 + roundUp (sizeof (IppsFFTSpec_R_64f)) + 2 * twiddleBytes (half) +
                      brevolta::FftPlan::tableBytes (half));
    *pSpecBufferSize = 0;
    // Split real and imaginary arrays of M + 1 values each (Z[M] repeats Z[0]).
    *pBufferSize = int (64 + 2 * roundUp (sizeof (double) * std::size_t (half + 1)));
    return ippStsNoErr;
}

IppStatus ippsFFTInit_R_64f (IppsFFTSpec_R_64f** ppSpec, int order, int flag, IppHintAlgorithm, Ipp8u* pSpec,
                             Ipp8u*)
{
    if (ppSpec == nullptr || pSpec == nullptr)
        return ippStsNullPtrErr;

    if (order < 0 || order > maxOrder)
        return ippStsFftOrderErr;

    if (!isValidFftFlag (flag))
        return ippStsFftFlagErr;

    const int n = 1 << order;
    const int half = order > 0 ? n / 2 : 1;
    auto* base = alignUp (pSpec);
    auto* spec = new (base) IppsFFTSpec_R_64f{};
    spec->order = order;
    spec->flag = flag;
    spec->halfSize = half;

    auto* memory = base + roundUp (sizeof (IppsFFTSpec_R_64f));
    auto* cosTable = reinterpret_cast<double*> (memory);
    auto* sinTable = reinterpret_cast<double*> (memory + twiddleBytes (half));

    for (int m = 0; m <= half / 2; ++m)
    {
        const double angle = 2.0 * pi * double (m) / double (n);
        const bool quarter = 4 * m == n; // exactly -i there
        cosTable[m] = quarter ? 0.0 : std::cos (angle);
        sinTable[m] = quarter ? 1.0 : std::sin (angle);
    }

    spec->twiddleCos = cosTable;
    spec->twiddleSin = sinTable;
    spec->plan.init (half, memory + 2 * twiddleBytes (half));
    *ppSpec = spec;
    return ippStsNoErr;
}

IppStatus ippsFFTFwd_RToCCS_64f (const Ipp64f* pSrc, Ipp64f* pDst, const IppsFFTSpec_R_64f* pSpec,
                                 Ipp8u* pBuffer)
{
    if (!hasArguments (pSrc, pDst, pSpec, pBuffer))
        return ippStsNullPtrErr;

    const int n = 1 << pSpec->order;
    const double scale = fftScaleFor (pSpec->flag, n, false);

    if (n == 1)
    {
        pDst[0] = pSrc[0] * scale;
        pDst[1] = 0.0;
        return ippStsNoErr;
    }

    const auto& plan = pSpec->plan;
    const int half = pSpec->halfSize;
    auto* re = reinterpret_cast<double*> (alignUp (pBuffer));
    auto* im = re + roundUp (sizeof (double) * std::size_t (half + 1)) / sizeof (double);
    const auto* reversal = plan.getBitReversal();

    for (int j = 0; j < half; ++j)
    {
        const auto position = reversal[j];
        re[position] = pSrc[2 * j];
        im[position] = pSrc[2 * j + 1];
    }

    plan.forward (re, im);
    re[half] = re[0];
    im[half] = im[0];

    brevolta::dispatchInstructionSet (
        [&] (auto) BREVOLTA_INLINE_STEP
        { forwardPost (re, im, pSpec->twiddleCos, pSpec->twiddleSin, half, scale, pDst); });
    return ippStsNoErr;
}

IppStatus ippsFFTInv_CCSToR_64f (const Ipp64f* pSrc, Ipp64f* pDst, const IppsFFTSpec_R_64f* pSpec,
                                 Ipp8u* pBuffer)
{
    if (!hasArguments (pSrc, pDst, pSpec, pBuffer))
        return ippStsNullPtrErr;

    const int n = 1 << pSpec->order;
    const double scale = fftScaleFor (pSpec->flag, n, true);

    if (n == 1)
    {
        pDst[0] = pSrc[0] * scale;
        return ippStsNoErr;
    }

    const auto& plan = pSpec->plan;
    const int half = pSpec->halfSize;
    auto* re = reinterpret_cast<double*> (alignUp (pBuffer));
    auto* im = re + roundUp (sizeof (double) * std::size_t (half + 1)) / sizeof (double);
    const auto* reversal = plan.getBitReversal();
    const auto* cosTable = pSpec->twiddleCos;
    const auto* sinTable = pSpec->twiddleSin;

    // Z = E + iO, with E = (X[m] + conj X[M-m]) / 2 and O = conj W (X[m] -
    // conj X[M-m]) / 2, goes straight to its bit-reversed place, real and
    // imaginary parts swapped: the forward transform then gives the inverse.
    // The imaginary parts of bins 0 and N/2 are taken as 0.
    const auto imagAt = [pSrc, half] (int m) { return m == 0 || m == half ? 0.0 : pSrc[2 * m + 1]; };

    for (int m = 0; m <= half / 2; ++m)
    {
        const int p = half - m;
        const double xrM = pSrc[2 * m], xiM = imagAt (m);
        const double xrP = pSrc[2 * p], xiP = imagAt (p);
        const double er = (xrM + xrP) * 0.5;
        const double ei = (xiM - xiP) * 0.5;
        const double dr = (xrM - xrP) * 0.5;
        const double di = (xiM + xiP) * 0.5;
        const double c = cosTable[m], s = sinTable[m];
        const double orr = c * dr - s * di;
        const double oi = c * di + s * dr;

        re[reversal[m]] = ei + orr;
        im[reversal[m]] = er - oi;

        if (p != m && p != half)
        {
            re[reversal[p]] = orr - ei;
            im[reversal[p]] = er + oi;
        }
    }

    plan.forward (re, im);

    // Unscaled, the M-point inverse gives M times the samples; the real
    // transform's unscaled inverse is N = 2M times them.
    const double factor = 2.0 * scale;

    for (int j = 0; j < half; ++j)
    {
        pDst[2 * j] = im[j] * factor;
        pDst[2 * j + 1] = re[j] * factor;
    }

    return ippStsNoErr;
}
