#pragma once

// Our own stand-in for the few Intel IPP signal-processing calls the engine
// makes, for machines without IPP. The names and argument shapes follow what
// the engine's code expects of IPP; the implementation is our own. Results
// match the standard operations within rounding, not IPP bit for bit.
//
// Beyond the IPP-named calls it offers the valid-part streaming convolution
// (brevoltaConvolveValid...), which computes only the outputs the engine reads,
// and a stateful partitioned convolution for short blocks
// (brevoltaConvolvePartitioned...). With real IPP the engine's seam header
// builds the valid-part call from ippsConvolve_64f instead, and reports the
// partitioned one unavailable.

#include <cstdint>

typedef unsigned char Ipp8u;
typedef double Ipp64f;

struct Ipp64fc
{
    Ipp64f re;
    Ipp64f im;
};

typedef int IppStatus;
typedef int IppEnum;

enum : IppStatus
{
    ippStsNoErr = 0,
    ippStsBadArgErr = -5,
    ippStsSizeErr = -6,
    ippStsNullPtrErr = -8,
    ippStsContextMatchErr = -13,
    ippStsMemAllocErr = -9,
    ippStsFftOrderErr = -15,
    ippStsFftFlagErr = -16,
    ippStsDataTypeErr = -12,
    ippStsAlgTypeErr = -228,
    ippStsNotSupportedModeErr = -9999
};

enum IppDataType
{
    ipp64f = 13
};

enum IppHintAlgorithm
{
    ippAlgHintNone = 0,
    ippAlgHintFast = 1,
    ippAlgHintAccurate = 2
};

enum IppAlgType
{
    ippAlgAuto = 0x00000000,
    ippAlgDirect = 0x00000001,
    ippAlgFFT = 0x00000002
};

enum
{
    IPP_FFT_DIV_FWD_BY_N = 1,
    IPP_FFT_DIV_INV_BY_N = 2,
    IPP_FFT_DIV_BY_SQRTN = 4,
    IPP_FFT_NODIV_BY_ANY = 8
};

struct IppsFFTSpec_C_64fc;
struct IppsFFTSpec_R_64f;

// Aligned memory (64-byte alignment). Release with ippsFree.
Ipp8u* ippsMalloc_8u (int length);
void ippsFree (void* pointer);

// Complex double FFT of 2^order points.
IppStatus ippsFFTGetSize_C_64fc (int order, int flag, IppHintAlgorithm hint, int* pSpecSize,
                                 int* pSpecBufferSize, int* pBufferSize);
IppStatus ippsFFTInit_C_64fc (IppsFFTSpec_C_64fc** ppSpec, int order, int flag, IppHintAlgorithm hint,
                              Ipp8u* pSpec, Ipp8u* pSpecBuffer);
IppStatus ippsFFTFwd_CToC_64fc (const Ipp64fc* pSrc, Ipp64fc* pDst, const IppsFFTSpec_C_64fc* pSpec,
                                Ipp8u* pBuffer);
IppStatus ippsFFTInv_CToC_64fc (const Ipp64fc* pSrc, Ipp64fc* pDst, const IppsFFTSpec_C_64fc* pSpec,
                                Ipp8u* pBuffer);

// Real double FFT of 2^order points. Spectra are in CCS form: bins 0 .. N/2 as
// (re, im) pairs, N + 2 doubles; the inverse ignores the imaginary parts of
// bins 0 and N/2.
IppStatus ippsFFTGetSize_R_64f (int order, int flag, IppHintAlgorithm hint, int* pSpecSize,
                                int* pSpecBufferSize, int* pBufferSize);
IppStatus ippsFFTInit_R_64f (IppsFFTSpec_R_64f** ppSpec, int order, int flag, IppHintAlgorithm hint,
                             Ipp8u* pSpec, Ipp8u* pSpecBuffer);
IppStatus ippsFFTFwd_RToCCS_64f (const Ipp64f* pSrc, Ipp64f* pDst, const IppsFFTSpec_R_64f* pSpec,
                                 Ipp8u* pBuffer);
IppStatus ippsFFTInv_CCSToR_64f (const Ipp64f* pSrc, Ipp64f* pDst, const IppsFFTSpec_R_64f* pSpec,
                                 Ipp8u* pBuffer);

// pDst[i] = exp (pSrc[i]) for i = 0 .. len - 1, within about 1 ulp. Results
// that would be subnormal (arguments below about -708.4) are exactly 0;
// arguments above about 709.78 give +infinity and NaN gives NaN.
IppStatus ippsExp_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len);

// Full linear convolution: pDst[i] = sum_j pSrc2[j] * pSrc1[i - j] for
// i = 0 .. src1Len + src2Len - 2.
IppStatus ippsConvolveGetBufferSize (int src1Len, int src2Len, IppDataType dataType, IppEnum algType,
                                     int* pBufferSize);
IppStatus ippsConvolve_64f (const Ipp64f* pSrc1, int src1Len, const Ipp64f* pSrc2, int src2Len, Ipp64f* pDst,
                            IppEnum algType, Ipp8u* pBuffer);

// Valid-part convolution of one source with several kernels of one length:
// pDst[k][m] = sum_j pKernels[k][j] * pSrc[m + kernelLen - 1 - j] for
// m = 0 .. srcLen - kernelLen. The algorithm (direct or FFT overlap-save) is
// chosen from srcLen and kernelLen alone, so equal inputs give bit-identical
// outputs wherever the buffers lie and however the kernels are grouped. The
// buffer keeps the transforms of recently used kernels (found by content); it
// must be prepared with brevoltaConvolveValidInit for the longest source.
IppStatus brevoltaConvolveValidGetBufferSize (int maxSrcLen, int kernelLen, int* pBufferSize);
IppStatus brevoltaConvolveValidInit (int maxSrcLen, int kernelLen, Ipp8u* pBuffer);
IppStatus brevoltaConvolveValid_64f (const Ipp64f* pSrc, int srcLen, const Ipp64f* const* pKernels,
                                     int numKernels, int kernelLen, Ipp64f* const* pDst, Ipp8u* pBuffer);

// Uniformly partitioned streaming convolution for short blocks: per channel a
// delay line of input spectra, so that a block of n samples costs two FFTs of
// about 2n points and one product of spectra per n taps of the kernel. Each
// call gives what brevoltaConvolveValid_64f gives for the same source (within
// rounding): pSrc holds srcLen = n + kernelLen - 1 samples, the channel's last
// kernelLen - 1 inputs followed by the block, and pDst[k] receives the block's
// n outputs with kernel k. Kernels may change from call to call.
//
// GetRange gives the block lengths n for which the call applies and beats the
// valid-part call; a non-zero status means the family is not available here.
// The buffer holds everything (the delay lines of numChannels channels and the
// partition spectra of recently used kernels, found by content), prepared by
// Init. continues is non-zero when the block directly follows the block of the
// channel's previous call; otherwise, and whenever n differs from that call's,
// the delay line is rebuilt from the history in pSrc first. Equal inputs give
// bit-identical outputs however the kernels are grouped.
IppStatus brevoltaConvolvePartitionedGetRange (int maxSrcLen, int kernelLen, int* pMinLen, int* pMaxLen);
IppStatus brevoltaConvolvePartitionedGetBufferSize (int maxSrcLen, int kernelLen, int numChannels,
                                                    int* pBufferSize);
IppStatus brevoltaConvolvePartitionedInit (int maxSrcLen, int kernelLen, int numChannels, Ipp8u* pBuffer);
IppStatus brevoltaConvolvePartitioned_64f (const Ipp64f* pSrc, int srcLen, int channel, int continues,
                                           const Ipp64f* const* pKernels, int numKernels, int kernelLen,
                                           Ipp64f* const* pDst, Ipp8u* pBuffer);

namespace ippstandin
{
/** With true, the partitioned family reports itself unavailable, as a build
    with the real library does, until this is called with false. Lets a test
    run the engine's fallback. */
void disablePartitionedConvolution (bool disable) noexcept;
} // namespace ippstandin
