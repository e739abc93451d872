#pragma once

// Our own stand-in for the few Intel IPP signal-processing calls the engine
// makes, for machines without IPP. The names and argument shapes follow what
// the engine's code expects of IPP; the implementation is our own. Results
// match the standard operations within rounding, not IPP bit for bit.
//
// The transforms run on the engine's own FFT core (audio/dsp/FftPlan.h); the
// engine's convolutions are the engine's, not part of this stand-in.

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
    ippStsMemAllocErr = -9,
    ippStsFftOrderErr = -15,
    ippStsFftFlagErr = -16,
    ippStsDataTypeErr = -12,
    ippStsAlgTypeErr = -228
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
