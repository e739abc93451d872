#include "KernelDesigner.h"

#include "AirAbsorption.h"
#include "BlackmanWindow.h"

#include <cfloat>
#include <cmath>

namespace
{
constexpr int transformOrder = 8; // the real FFT of 256 points
constexpr int halfLength = KernelDesigner::kernelLength / 2;
constexpr int quarterLength = halfLength / 2;
constexpr double pi = 3.14159265358979323846;

// pow (10, -a d / 20) = exp (-a (ln 10 / 20) d).
constexpr double nepersPerDecibel = 0.11512925464970228420;

// Magnitudes below the smallest normal double are taken as 0: against the
// unit magnitude at DC they are far below rounding, and nothing subnormal then
// enters the transform (whether the exponential flushes them or not).
inline double flushed (double magnitude) noexcept
{
    return magnitude < DBL_MIN ? 0.0 : magnitude;
}
} // namespace

KernelDesigner::KernelDesigner()
    : exponentPerMetre (numBins, 0.0), arguments (numBins, 0.0), magnitudes (numBins, 0.0),
      mirrored (halfLength, 0.0), spectrum (halfLength + 2, 0.0), response (numBins, 0.0),
      halfCos (quarterLength, 0.0), halfSin (quarterLength, 0.0), scaledWindow (kernelLength, 0.0),
      foldedWindow (numBins, 0.0)
{
    int specBytes = 0, initBytes = 0, workBytes = 0;
    ippsFFTGetSize_R_64f (transformOrder, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, &specBytes, &initBytes,
                          &workBytes);
    specMemory.reset (ippsMalloc_8u (specBytes));
    workBuffer.reset (ippsMalloc_8u (workBytes > 0 ? workBytes : 1));
    std::unique_ptr<Ipp8u, IppFree> initBuffer (initBytes > 0 ? ippsMalloc_8u (initBytes) : nullptr);
    ippsFFTInit_R_64f (&spec, transformOrder, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, specMemory.get(),
                       initBuffer.get());

    for (int k = 0; k < quarterLength; ++k)
    {
        halfCos[std::size_t (k)] = std::cos (pi * double (k) / double (halfLength));
        halfSin[std::size_t (k)] = std::sin (pi * double (k) / double (halfLength));
    }

    // The window carries the 1/512 of the inverse transform.
    fillBlackmanWindow (scaledWindow.data());

    for (auto& w : scaledWindow)
        w = w / double (kernelLength);

    // Tap n holds response sample |n - 256|: sample m sits at taps 256 + m and
    // 256 - m (only 256 for m = 0, only 0 for m = 256).
    for (int m = 0; m < numBins; ++m)
    {
        const double right = m < halfLength ? scaledWindow[std::size_t (halfLength + m)] : 0.0;
        const double left = m > 0 ? scaledWindow[std::size_t (halfLength - m)] : 0.0;
        foldedWindow[std::size_t (m)] = right + left;
    }
}

KernelDesigner::~KernelDesigner() = default;

void KernelDesigner::prepareAir (int sampleRateHz, double temperatureCelsius, double humidityPercent) noexcept
{
    // A NaN never matches, so NaN air is recomputed every time (and gives NaN).
    if (airValid && airRateHz == sampleRateHz && airTemperature == temperatureCelsius &&
        airHumidity == humidityPercent)
        return;

    const AirAbsorption air (temperatureCelsius, humidityPercent);
    const double rate = double (sampleRateHz);

    for (int k = 0; k < numBins; ++k)
    {
        const double f = (double (k) * 0.001953125) * rate;
        exponentPerMetre[std::size_t (k)] = -air.dbPerMetre (f) * nepersPerDecibel;
    }

    airValid = true;
    airRateHz = sampleRateHz;
    airTemperature = temperatureCelsius;
    airHumidity = humidityPercent;
}

void KernelDesigner::design (double temperatureCelsius, double humidityPercent, double distanceMetres,
                             int sampleRateHz, double* out, bool unitSum) noexcept
{
    prepareAir (sampleRateHz, temperatureCelsius, humidityPercent);

    // Linear magnitude of the absorption over the distance, DC to Nyquist.
    for (int k = 0; k < numBins; ++k)
        arguments[std::size_t (k)] = exponentPerMetre[std::size_t (k)] * distanceMetres;

    ippsExp_64f (arguments.data(), magnitudes.data(), numBins);

    // The spectrum X is even: the response r[n] = X[0] + (-1)^n X[256] +
    // 2 sum X[k] cos (pi k n / 256). With a[k] = X[k] + X[256-k] and
    // b[k] = X[k] - X[256-k], the real DFT Y of y[k] = a[k] + sin (pi k / 256) b[k]
    // gives r[2m] = Re Y[m] and r[2m+1] - r[2m-1] = 2 Im Y[m]; r[1] is summed
    // directly.
    const double* X = magnitudes.data();
    double* y = mirrored.data();
    const double first = flushed (X[0]), last = flushed (X[halfLength]);
    y[0] = first + last;
    const double middle = flushed (X[quarterLength]);
    y[quarterLength] = middle + middle;
    double oddSum = 0.0;

    for (int k = 1; k < quarterLength; ++k)
    {
        const double low = flushed (X[k]), high = flushed (X[halfLength - k]);
        const double a = low + high;
        const double b = low - high;
        const double t = halfSin[std::size_t (k)] * b;
        y[k] = a + t;
        y[halfLength - k] = a - t;
        oddSum += halfCos[std::size_t (k)] * b;
    }

    ippsFFTFwd_RToCCS_64f (y, spectrum.data(), spec, workBuffer.get());

    const double* Y = spectrum.data();
    double* r = response.data();

    for (int m = 0; m <= quarterLength; ++m)
        r[2 * m] = Y[2 * m];

    double odd = (first - last) + 2.0 * oddSum;
    r[1] = odd;

    for (int m = 1; m < quarterLength; ++m)
    {
        odd = odd + 2.0 * Y[2 * m + 1];
        r[2 * m + 1] = odd;
    }

    // Zero time to tap 256, the window, and the unit sum in the same pass.
    double scale = 1.0;

    if (unitSum)
    {
        double sum = 0.0;

        for (int m = 0; m < numBins; ++m)
            sum += foldedWindow[std::size_t (m)] * r[m];

        if (sum != 0.0)
            scale = 1.0 / sum;
    }

    const double* w = scaledWindow.data();

    for (int j = 0; j < halfLength; ++j)
    {
        out[halfLength + j] = (w[halfLength + j] * scale) * r[j];
        out[j] = (w[j] * scale) * r[halfLength - j];
    }
}
