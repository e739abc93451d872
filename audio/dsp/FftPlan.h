#pragma once

#include <cstddef>
#include <cstdint>

namespace brevolta
{

/** The tables of one power-of-two complex FFT, kept in memory that the caller
    owns (an IPP-style spec or work buffer), so that nothing is allocated when
    the transform runs.

    The transform works on split arrays (real parts and imaginary parts apart):
    the caller scatters its input to the bit-reversed positions, runs forward(),
    and reads the spectrum in natural order. The inverse is forward() with the
    real and imaginary arrays swapped on the way in and out.

    Results depend only on the input values: the same operations run in the
    same order whatever the alignment of the arrays and whatever instruction
    set the processor offers (no fused multiply-add).
*/
class FftPlan
{
public:
    /** Bytes of table memory a plan of numPoints needs (numPoints a power of two, >= 1). */
    static std::size_t tableBytes (int numPoints) noexcept;

    /** Builds the tables in memory (at least tableBytes (numPoints), aligned for double). */
    void init (int numPoints, void* memory) noexcept;

    int getSize() const noexcept { return size; }
    int getOrder() const noexcept { return order; }

    /** Position of element i after bit reversal. */
    const std::uint32_t* getBitReversal() const noexcept { return bitReversal; }

    /** In-place forward DFT (exponent -2 pi i k n / N, no scaling) of data that
        was stored at bit-reversed positions. */
    void forward (double* re, double* im) const noexcept;

    /** forward() for data on which the caller already ran the first radix-4
        pass (the butterflies of each four neighbouring positions, as
        forward() would run them), for example while scattering its input.
        Sizes below 4 have no such pass: there it is forward(). */
    void forwardAfterFirstPass (double* re, double* im) const noexcept;

private:
    void run (double* re, double* im, bool firstPassDone) const noexcept;

    int size = 0;
    int order = 0;
    const std::uint32_t* bitReversal = nullptr;
    const double* twiddles = nullptr;
};

} // namespace brevolta
