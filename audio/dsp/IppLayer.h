#pragma once

// The one place where the engine meets Intel IPP. Builds that have the real
// library define BREVOLTA_HAVE_IPP and get <ipps.h>; all others get our own
// stand-in with the same names.
//
// The engine filters with the valid part of a linear convolution only. The
// stand-in computes just those outputs; with the real library the same call is
// built below from ippsConvolve_64f, which computes the full convolution into a
// scratch area of the buffer.

#if BREVOLTA_HAVE_IPP
#include <ipps.h>
#else
#include "IppStandIn.h"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ippfull
{
struct Header
{
    int maxSrcLen;
    int kernelLen;
    int convolveBytes;
};

inline std::size_t scratchOffset() noexcept
{
    return (sizeof (Header) + 63) & ~std::size_t (63);
}

inline std::size_t convolveOffset (int maxSrcLen, int kernelLen) noexcept
{
    const auto scratchBytes = sizeof (Ipp64f) * (std::size_t (maxSrcLen) + std::size_t (kernelLen) - 1);
    return scratchOffset() + ((scratchBytes + 63) & ~std::size_t (63));
}

inline Ipp8u* alignUp (Ipp8u* pointer) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t> (pointer);
    return pointer + ((64 - (address & 63)) & 63);
}

/** Valid-part convolution through the library's full linear convolution. */
inline IppStatus getBufferSize (int maxSrcLen, int kernelLen, int* pBufferSize)
{
    if (pBufferSize == nullptr)
        return ippStsNullPtrErr;

    if (kernelLen < 1 || maxSrcLen < kernelLen)
        return ippStsSizeErr;

    int convolveBytes = 0;
    const auto status = ippsConvolveGetBufferSize (maxSrcLen, kernelLen, ipp64f, ippAlgAuto, &convolveBytes);

    if (status != ippStsNoErr)
        return status;

    const auto total = 64 + convolveOffset (maxSrcLen, kernelLen) + std::size_t (convolveBytes);

    if (total > std::size_t (0x7fffffff))
        return ippStsSizeErr;

    *pBufferSize = int (total);
    return ippStsNoErr;
}

inline IppStatus init (int maxSrcLen, int kernelLen, Ipp8u* pBuffer)
{
    if (pBuffer == nullptr)
        return ippStsNullPtrErr;

    Header header{maxSrcLen, kernelLen, 0};
    const auto status =
        ippsConvolveGetBufferSize (maxSrcLen, kernelLen, ipp64f, ippAlgAuto, &header.convolveBytes);

    if (status != ippStsNoErr)
        return status;

    std::memcpy (alignUp (pBuffer), &header, sizeof (Header));
    return ippStsNoErr;
}

inline IppStatus convolveValid (const Ipp64f* pSrc, int srcLen, const Ipp64f* const* pKernels, int numKernels,
                                int kernelLen, Ipp64f* const* pDst, Ipp8u* pBuffer)
{
    if (pSrc == nullptr || pKernels == nullptr || pDst == nullptr || pBuffer == nullptr)
        return ippStsNullPtrErr;

    auto* base = alignUp (pBuffer);
    Header header;
    std::memcpy (&header, base, sizeof (Header));

    if (kernelLen != header.kernelLen || srcLen < kernelLen || srcLen > header.maxSrcLen)
        return ippStsSizeErr;

    auto* scratch = reinterpret_cast<Ipp64f*> (base + scratchOffset());
    auto* work = header.convolveBytes > 0 ? base + convolveOffset (header.maxSrcLen, kernelLen) : nullptr;
    const int numOutputs = srcLen - kernelLen + 1;

    for (int k = 0; k < numKernels; ++k)
    {
        const auto status =
            ippsConvolve_64f (pSrc, srcLen, pKernels[k], kernelLen, scratch, ippAlgAuto, work);

        if (status != ippStsNoErr)
            return status;

        std::memcpy (pDst[k], scratch + kernelLen - 1, sizeof (Ipp64f) * std::size_t (numOutputs));
    }

    return ippStsNoErr;
}
} // namespace ippfull

#if BREVOLTA_HAVE_IPP
inline IppStatus brevoltaConvolveValidGetBufferSize (int maxSrcLen, int kernelLen, int* pBufferSize)
{
    return ippfull::getBufferSize (maxSrcLen, kernelLen, pBufferSize);
}

inline IppStatus brevoltaConvolveValidInit (int maxSrcLen, int kernelLen, Ipp8u* pBuffer)
{
    return ippfull::init (maxSrcLen, kernelLen, pBuffer);
}

inline IppStatus brevoltaConvolveValid_64f (const Ipp64f* pSrc, int srcLen, const Ipp64f* const* pKernels,
                                            int numKernels, int kernelLen, Ipp64f* const* pDst,
                                            Ipp8u* pBuffer)
{
    return ippfull::convolveValid (pSrc, srcLen, pKernels, numKernels, kernelLen, pDst, pBuffer);
}

// The partitioned convolution is our own; with the real library it reports
// itself unavailable and the engine filters every block through the valid-part
// call.
inline IppStatus brevoltaConvolvePartitionedGetRange (int, int, int*, int*)
{
    return ippStsNotSupportedModeErr;
}

inline IppStatus brevoltaConvolvePartitionedGetBufferSize (int, int, int, int*)
{
    return ippStsNotSupportedModeErr;
}

inline IppStatus brevoltaConvolvePartitionedInit (int, int, int, Ipp8u*)
{
    return ippStsNotSupportedModeErr;
}

inline IppStatus brevoltaConvolvePartitioned_64f (const Ipp64f*, int, int, int, const Ipp64f* const*, int,
                                                  int, Ipp64f* const*, Ipp8u*)
{
    return ippStsNotSupportedModeErr;
}
#endif

/** Releases memory from ippsMalloc_8u; for std::unique_ptr. */
struct IppFree
{
    void operator() (void* pointer) const noexcept { ippsFree (pointer); }
};
