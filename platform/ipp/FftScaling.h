#pragma once

#include "IppStandIn.h"

#include <cmath>

namespace brevolta
{

/** Whether flag is one of the four scaling choices of the FFT calls. */
inline bool isValidFftFlag (int flag) noexcept
{
    return flag == IPP_FFT_DIV_FWD_BY_N || flag == IPP_FFT_DIV_INV_BY_N || flag == IPP_FFT_DIV_BY_SQRTN ||
           flag == IPP_FFT_NODIV_BY_ANY;
}

/** The checks every FFT size query makes, in the order the calls report
    them: the three outputs, the order, the scaling flag. */
inline IppStatus checkFftSizeQuery (int order, int maxOrder, int flag, const int* pSpecSize,
                                    const int* pSpecBufferSize, const int* pBufferSize) noexcept
{
    if (pSpecSize == nullptr || pSpecBufferSize == nullptr || pBufferSize == nullptr)
        return ippStsNullPtrErr;

    if (order < 0 || order > maxOrder)
        return ippStsFftOrderErr;

    if (!isValidFftFlag (flag))
        return ippStsFftFlagErr;

    return ippStsNoErr;
}

/** The factor a transform of numPoints applies to its result under flag. */
inline double fftScaleFor (int flag, int numPoints, bool inverse) noexcept
{
    if (flag == IPP_FFT_DIV_BY_SQRTN)
        return 1.0 / std::sqrt (double (numPoints));

    if ((flag == IPP_FFT_DIV_INV_BY_N && inverse) || (flag == IPP_FFT_DIV_FWD_BY_N && !inverse))
        return 1.0 / double (numPoints);

    return 1.0;
}

} // namespace brevolta
