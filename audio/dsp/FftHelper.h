#pragma once

#include "EngineConstants.h"
#include "Fft.h"

#include <complex>
#include <vector>

namespace brevolta
{

/** The 512-point inverse transform of the kernel design, with its buffers. */
class FftHelper
{
public:
    explicit FftHelper (int numPoints = EngineConstants::kernelLength);

    /** out[j] = real part of the inverse DFT (scaled by 1/N) of in[0 .. N-1]
        taken as real values. in and out hold at least N doubles; if the
        transform is not ready, out keeps the real parts of the last result. */
    void transform (const double* in, double* out) noexcept;

    int getSize() const noexcept { return size; }

private:
    int size;
    std::vector<std::complex<double>> input, output;
    Fft fft;
};

} // namespace brevolta
