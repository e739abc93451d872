/*
 * Full linear convolution computed directly, one output at a time; no scratch memory is used, so
 * the buffer-size query reports 0 and the buffer argument is ignored, and algType is only checked,
 * never changing the method.
 */
#include "IppStandIn.h"

#include <algorithm>

//==============================================================================
IppStatus ippsConvolveGetBufferSize (int src1Len, int src2Len, IppDataType dataType, IppEnum algType,
                                     int* pBufferSize)
{
    if (pBufferSize == nullptr)
        return ippStsNullPtrErr;

    if (src1Len < 1 || src2Len < 1)
        return ippStsSizeErr;

    if (dataType != ipp64f)
        return ippStsDataTypeErr;

    if (algType != ippAlgAuto && algType != ippAlgDirect && algType != ippAlgFFT)
        return ippStsAlgTypeErr;

    *pBufferSize = 0;
    return ippStsNoErr;
}

IppStatus ippsConvolve_64f (const Ipp64f* pSrc1, int src1Len, const Ipp64f* pSrc2, int src2Len, Ipp64f* pDst,
                            IppEnum algType, Ipp8u*)
{
    if (pSrc1 == nullptr || pSrc2 == nullptr || pDst == nullptr)
        return ippStsNullPtrErr;

    if (src1Len < 1 || src2Len < 1)
        return ippStsSizeErr;

    if (algType != ippAlgAuto && algType != ippAlgDirect && algType != ippAlgFFT)
        return ippStsAlgTypeErr;

    const int outputs = src1Len + src2Len - 1;

    for (int i = 0; i < outputs; ++i)
    {
        // j is clamped so both pSrc2[j] and pSrc1[i - j] stay in range: with src1Len 3 and src2Len
        // 2, i = 3 gives first = max(0, 1) = 1 and last = min(3, 1) = 1, a single term.
        const int first = std::max (0, i - src1Len + 1);
        const int last = std::min (i, src2Len - 1);
        double acc = 0.0;

        for (int j = first; j <= last; ++j)
            acc += pSrc2[j] * pSrc1[i - j];

        pDst[i] = acc;
    }

    return ippStsNoErr;
}

