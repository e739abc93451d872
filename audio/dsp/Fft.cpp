/*
 * Wraps a power-of-two complex double IPP FFT whose library objects sit behind the pimpl State.
 * prepare() builds a new spec and work buffer for one size. forward() and inverse() run only while
 * getSize() is nonzero. A failed prepare leaves the size at 0, so later transforms return false
 * instead of using half-built tables.
 */
#include "Fft.h"

#include "IppLayer.h"

#include <limits>

namespace brevolta
{

// spec points into specMemory, so the two are set and released together; numPoints 0 marks the
// transform as unprepared.
struct Fft::State
{
    std::size_t numPoints = 0;
    std::unique_ptr<Ipp8u, IppFree> workBuffer;
    std::unique_ptr<Ipp8u, IppFree> specMemory;
    IppsFFTSpec_C_64fc* spec = nullptr;
};

Fft::Fft() : state (std::make_unique<State>())
{
}

Fft::~Fft() = default;
// A moved-from Fft holds a null state, so prepare() and getSize() check for null rather than
// assume a State exists.
Fft::Fft (Fft&&) noexcept = default;
Fft& Fft::operator= (Fft&&) noexcept = default;

void Fft::prepare (int numPoints) noexcept
{
    // Asking again for the current size keeps the existing tables, so repeated prepare calls with
    // one size cost nothing.
    if (state == nullptr || std::size_t (numPoints) == state->numPoints)
        return;

    // A power of two, tested on the integer itself.
    if (numPoints < 1 || (numPoints & (numPoints - 1)) != 0)
        return;

    // order is log2 of the size, e.g. 512 gives 9, as ippsFFTGetSize and ippsFFTInit expect.
    int order = 0;

    while ((1 << order) < numPoints)
        ++order;

    // Whatever happens below, the old transform is gone.
    state->numPoints = 0;
    state->spec = nullptr;
    state->specMemory.reset();
    state->workBuffer.reset();

    int specBytes = 0, initBytes = 0, workBytes = 0;

    if (ippsFFTGetSize_C_64fc (order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, &specBytes, &initBytes,
                               &workBytes) != ippStsNoErr)
        return;

    // Held in locals and moved into state only after ippsFFTInit succeeds; the init buffer is
    // needed only during init and is freed when this scope ends.
    std::unique_ptr<Ipp8u, IppFree> specMemory (ippsMalloc_8u (specBytes));
    std::unique_ptr<Ipp8u, IppFree> initBuffer (initBytes > 0 ? ippsMalloc_8u (initBytes) : nullptr);
    std::unique_ptr<Ipp8u, IppFree> workBuffer (workBytes > 0 ? ippsMalloc_8u (workBytes) : nullptr);

    // A zero byte count is allowed to give a null buffer; only a requested buffer that failed to
    // allocate aborts.
    if (specMemory == nullptr || (initBytes > 0 && initBuffer == nullptr) ||
        (workBytes > 0 && workBuffer == nullptr))
        return;

    IppsFFTSpec_C_64fc* spec = nullptr;

    if (ippsFFTInit_C_64fc (&spec, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, specMemory.get(),
                            initBuffer.get()) != ippStsNoErr ||
        spec == nullptr)
        return;

    state->specMemory = std::move (specMemory);
    state->workBuffer = std::move (workBuffer);
    state->spec = spec;
    state->numPoints = std::size_t (numPoints);
}

std::size_t Fft::getSize() const noexcept
{
    return state != nullptr ? state->numPoints : 0;
}

// in and out must each hold getSize() elements; std::complex<double> shares Ipp64fc's layout of a
// real and an imaginary double.
bool Fft::inverse (const std::complex<double>* in, std::complex<double>* out) const noexcept
{
    if (getSize() == 0)
        return false;

    return ippsFFTInv_CToC_64fc (reinterpret_cast<const Ipp64fc*> (in), reinterpret_cast<Ipp64fc*> (out),
                                 state->spec, state->workBuffer.get()) == ippStsNoErr;
}

bool Fft::forward (const std::complex<double>* in, std::complex<double>* out) const noexcept
{
    if (getSize() == 0)
        return false;

    return ippsFFTFwd_CToC_64fc (reinterpret_cast<const Ipp64fc*> (in), reinterpret_cast<Ipp64fc*> (out),
                                 state->spec, state->workBuffer.get()) == ippStsNoErr;
}

} // namespace brevolta
