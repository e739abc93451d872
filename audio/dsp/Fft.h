#pragma once

#include <complex>
#include <cstddef>
#include <memory>

namespace brevolta
{

/** An inverse complex double FFT of a power-of-two size, scaled by 1/size.

    Owns its platform state (the transform's tables and work memory) through
    one pointer; moving transfers it, copying is not allowed.
*/
class Fft
{
public:
    struct State;

    Fft();
    ~Fft();

    Fft (Fft&&) noexcept;
    Fft& operator= (Fft&&) noexcept;
    Fft (const Fft&) = delete;
    Fft& operator= (const Fft&) = delete;

    /** Makes the transform ready for numPoints points. Does nothing when the size
        is already numPoints or is not a power of two; if the platform refuses or
        memory runs out, the transform is left unprepared (size 0). */
    void prepare (int numPoints) noexcept;

    /** Prepared number of points; 0 while unprepared. */
    std::size_t getSize() const noexcept;

    /** out[m] = (1/N) sum_k in[k] e^(+2 pi i k m / N) for N = getSize(). Returns
        false, leaving out untouched, while unprepared. */
    bool inverse (const std::complex<double>* in, std::complex<double>* out) const noexcept;

    /** The unscaled forward transform, e^(-2 pi i k m / N). */
    bool forward (const std::complex<double>* in, std::complex<double>* out) const noexcept;

private:
    std::unique_ptr<State> state;
};

} // namespace brevolta
