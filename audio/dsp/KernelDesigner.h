#pragma once

#include "BufferArena.h"
#include "EngineConstants.h"
#include "IppLayer.h"

#include <span>

namespace brevolta
{

/** What a kernel is designed for: the air and the distance through it. The
    engine's two design calls take these three in different orders; they meet
    here by name. */
struct KernelConditions
{
    double temperatureCelsius = 0.0;
    double humidityPercent = 0.0;
    double distanceMetres = 0.0;
};

/** Designs the 512-tap absorption kernels of the engine: the linear magnitude
    of the ISO 9613-1 absorption over a distance, sampled on the 512-point DFT
    grid as a real even spectrum, brought to the time domain, centred on tap 256
    and Blackman-windowed, optionally scaled to a unit tap sum.

    What the air and the sample rate fix is kept between designs: the
    absorption exponent of every bin for the last (rate, temperature, humidity),
    so that a design at a new distance costs 257 exponentials, one real FFT of
    256 points and a few passes over the taps. A design with other air or
    another rate first recomputes that table (257 evaluations of the model).

    The spectrum is real and even, so its 512-point inverse transform is a
    DCT-I of 257 points, computed through a real FFT of 256 points: the sums
    and differences of mirrored bins give the even-indexed samples directly and
    the steps between odd-indexed ones.

    Everything is allocated by the constructor, in one block with a fixed
    layout, so that the speed of a design does not depend on where the heap
    puts its arrays. design allocates nothing, takes no lock and may run on
    the audio thread. One designer serves one thread at a time.
*/
class KernelDesigner
{
public:
    static constexpr int kernelLength = EngineConstants::kernelLength;
    static constexpr int numBins = kernelLength / 2 + 1;

    KernelDesigner();
    ~KernelDesigner();

    KernelDesigner (const KernelDesigner&) = delete;
    KernelDesigner& operator= (const KernelDesigner&) = delete;

    /** Writes 512 taps into out. With unitSum the taps are scaled to sum to 1,
        unless their sum is exactly 0 (a NaN sum scales them to NaN). */
    void design (const KernelConditions& conditions, int sampleRateHz, double* out, bool unitSum) noexcept;

    /** Makes the per-bin table ready for this rate and air, so that the next
        design with them needs no model evaluation. */
    void prepareAir (int sampleRateHz, double temperatureCelsius, double humidityPercent) noexcept;

    /** The linear magnitudes of the last design (for tests): bins 0 to 128,
        then bins 256 down to 129. */
    std::span<const double> getLastMagnitudes() const noexcept { return {magnitudes, std::size_t (numBins)}; }

private:
    void layOut (BufferArena&, int specBytes, int workBytes) noexcept;

    BufferArena arena;
    double* exponentPerMetre = nullptr; // per bin, as the magnitudes lie: ln (magnitude) per metre
    double* arguments = nullptr;
    double* magnitudes = nullptr;
    double* mirrored = nullptr;     // the 256 values whose real DFT holds the response, + 1 spare
    double* spectrum = nullptr;     // their DFT in CCS form, then response samples 0 .. 256 (x 512)
    double* halfSin = nullptr;      // sin (pi k / 256), k = 0 .. 127
    double* oddWeights = nullptr;   // 1, then 2 cos (pi k / 256)
    double* scaledWindow = nullptr; // Blackman window / 512
    double* foldedWindow = nullptr; // weights of response samples in the tap sum

    Ipp8u* specMemory = nullptr;
    Ipp8u* workBuffer = nullptr;
    IppsFFTSpec_R_64f* spec = nullptr;

    bool airValid = false;
    int airRateHz = 0;
    double airTemperature = 0.0;
    double airHumidity = 0.0;
};

} // namespace brevolta
