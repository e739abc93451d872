#pragma once

#include "BufferArena.h"
#include "KernelSpectrumCache.h"
#include "RealFftTables.h"

namespace brevolta
{

/** The valid part of the linear convolution of one source with one or more
    kernels of one length:

        outputs[k][m] = sum_j kernels[k][j] * source[m + L - 1 - j],  m = 0 .. sourceLength - L.

    Few outputs go through the direct form, more through overlap-save with a
    real FFT of one of up to three sizes, whose input transform all kernels of
    a call share. The algorithm is chosen from the output count and the kernel
    length alone, so equal inputs give bit-identical outputs wherever the
    buffers lie and however the kernels are grouped. The spectra of recently
    used kernels are kept (KernelSpectrumCache).

    prepare allocates; process allocates nothing, takes no lock and is for the
    audio thread. A source longer than the prepared length, or an unprepared
    instance, still gets the right outputs through the direct form, only slower.
*/
class ValidConvolution
{
public:
    ValidConvolution() = default;
    ValidConvolution (const ValidConvolution&) = delete;
    ValidConvolution& operator= (const ValidConvolution&) = delete;

    /** Sizes everything for sources of up to maxSourceLength samples. False,
        leaving the instance unprepared, when maxSourceLength is below
        kernelLength or memory is short. */
    bool prepare (int maxSourceLength, int kernelLength) noexcept;

    void release() noexcept;

    /** False, writing nothing, when the source is shorter than the kernel or
        an argument is missing. */
    bool process (const double* source, int sourceLength, const double* const* kernels, int numKernels,
                  int kernelLength, double* const* outputs) noexcept;

    /** The real FFT size of overlap-save for this many outputs, or 0 for the
        direct form. */
    static int chooseFftSize (int numOutputs, int kernelLength) noexcept;

private:
    void layOut (BufferArena&, int largestFftSize) noexcept;
    int sizeIndexFor (int fftSize, int sourceLength, int kernelLength) const noexcept;
    const double* kernelSpectrum (const double* kernel, int sizeIndex) noexcept;

    // What one overlap-save segment works in: the transform's own arrays, the
    // input's real spectrum (shared by the kernels of a call) and the product
    // of one kernel's spectrum with it. Sized for the largest transform.
    struct Work
    {
        double* fftRe = nullptr;
        double* fftIm = nullptr;
        double* inputRe = nullptr;
        double* inputIm = nullptr;
        double* productRe = nullptr;
        double* productIm = nullptr;
    };

    BufferArena arena;
    RealFftTables transforms;
    KernelSpectrumCache spectra;
    Work work;
    int maxSourceLength = 0;
    int kernelLength = 0;
};

} // namespace brevolta
