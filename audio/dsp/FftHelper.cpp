/*
 * Runs a real-valued input through Fft::inverse by packing it into complex buffers (imaginary 0)
 * and keeping only the real parts of the result.
 */
#include "FftHelper.h"

namespace brevolta
{

// A negative size becomes 0; a size that is not a power of two leaves fft unprepared and
// transform() then copies out the zeroed output buffer.
FftHelper::FftHelper (int numPoints) : size (numPoints > 0 ? numPoints : 0)
{
    fft.prepare (size);
    input.assign (std::size_t (size), {});
    output.assign (std::size_t (size), {});
}

void FftHelper::transform (const double* in, double* out) noexcept
{
    for (int j = 0; j < size; ++j)
        input[std::size_t (j)] = {in[j], 0.0};

    if (input.size() == fft.getSize() && output.size() == fft.getSize())
        fft.inverse (input.data(), output.data());

    for (int j = 0; j < size; ++j)
        out[j] = output[std::size_t (j)].real();
}

} // namespace brevolta
