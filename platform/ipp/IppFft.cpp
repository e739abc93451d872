/*
 * Complex double FFT of 2^order points built on FftPlan. Callers query the sizes, allocate, then
 * call Init, which places the spec in their memory with the plan's tables after it. Both
 * transforms then share runTransform, which scatters the input into bit-reversed split real and
 * imaginary arrays in the work buffer, runs the plan's forward pass and writes the scaled result.
 * The inverse reuses the forward pass by swapping real and imaginary parts.
 */
#include "IppStandIn.h"

#include "BufferAlignment.h"
#include "FftPlan.h"
#include "FftScaling.h"

#include <cmath>
#include <cstdint>
#include <new>

struct IppsFFTSpec_C_64fc
{
    int order;
    int flag;
    brevolta::FftPlan plan;
};

namespace
{
constexpr int maxOrder = 20;

using brevolta::alignUp;
using brevolta::roundUp;

using brevolta::fftScaleFor;
using brevolta::isValidFftFlag;

IppStatus runTransform (const Ipp64fc* pSrc, Ipp64fc* pDst, const IppsFFTSpec_C_64fc* pSpec, Ipp8u* pBuffer,
                        bool inverse) noexcept
{
    if (pSrc == nullptr || pDst == nullptr || pSpec == nullptr || pBuffer == nullptr)
        return ippStsNullPtrErr;

    const auto& plan = pSpec->plan;
    const int n = plan.getSize();
    // The work buffer holds n real then n imaginary doubles past a 64-byte alignment step, which
    // is why GetSize asks for 64 + 16n bytes.
    auto* re = reinterpret_cast<double*> (alignUp (pBuffer));
    auto* im = re + n;
    const auto* reversal = plan.getBitReversal();

    // The inverse is the forward transform with real and imaginary parts
    // exchanged on the way in and on the way out.
    for (int i = 0; i < n; ++i)
    {
        const auto position = reversal[i];
        re[position] = inverse ? pSrc[i].im : pSrc[i].re;
        im[position] = inverse ? pSrc[i].re : pSrc[i].im;
    }

    plan.forward (re, im);

    // For example IPP_FFT_DIV_INV_BY_N with n = 8 gives 0.125 for the inverse and 1 for the
    // forward transform.
    const double scale = fftScaleFor (pSpec->flag, n, inverse);

    for (int i = 0; i < n; ++i)
    {
        const double r = inverse ? im[i] : re[i];
        const double m = inverse ? re[i] : im[i];
        pDst[i].re = scale == 1.0 ? r : r * scale;
        pDst[i].im = scale == 1.0 ? m : m * scale;
    }

    return ippStsNoErr;
}
} // namespace

IppStatus ippsFFTGetSize_C_64fc (int order, int flag, IppHintAlgorithm, int* pSpecSize, int* pSpecBufferSize,
                                 int* pBufferSize)
{
    if (const auto status =
            brevolta::checkFftSizeQuery (order, maxOrder, flag, pSpecSize, pSpecBufferSize, pBufferSize);
        status != ippStsNoErr)
        return status;

    // Order 3 gives n = 8 and a work buffer of 64 + 2 * 8 * 8 = 192 bytes.
    const int n = 1 << order;
    *pSpecSize = int (64 + roundUp (sizeof (IppsFFTSpec_C_64fc)) + brevolta::FftPlan::tableBytes (n));
    *pSpecBufferSize = 0;
    *pBufferSize = int (64 + 2 * sizeof (double) * std::size_t (n));
    return ippStsNoErr;
}

IppStatus ippsFFTInit_C_64fc (IppsFFTSpec_C_64fc** ppSpec, int order, int flag, IppHintAlgorithm,
                              Ipp8u* pSpec, Ipp8u*)
{
    if (ppSpec == nullptr || pSpec == nullptr)
        return ippStsNullPtrErr;

    if (order < 0 || order > maxOrder)
        return ippStsFftOrderErr;

    if (!isValidFftFlag (flag))
        return ippStsFftFlagErr;

    auto* base = alignUp (pSpec);
    // The spec lives in the caller's memory; the plan's tables follow the rounded-up header,
    // matching the layout GetSize counted.
    auto* spec = new (base) IppsFFTSpec_C_64fc{};
    spec->order = order;
    spec->flag = flag;
    spec->plan.init (1 << order, base + roundUp (sizeof (IppsFFTSpec_C_64fc)));
    *ppSpec = spec;
    return ippStsNoErr;
}

IppStatus ippsFFTFwd_CToC_64fc (const Ipp64fc* pSrc, Ipp64fc* pDst, const IppsFFTSpec_C_64fc* pSpec,
                                Ipp8u* pBuffer)
{
    return runTransform (pSrc, pDst, pSpec, pBuffer, false);
}

IppStatus ippsFFTInv_CToC_64fc (const Ipp64fc* pSrc, Ipp64fc* pDst, const IppsFFTSpec_C_64fc* pSpec,
                                Ipp8u* pBuffer)
{
    return runTransform (pSrc, pDst, pSpec, pBuffer, true);
}
