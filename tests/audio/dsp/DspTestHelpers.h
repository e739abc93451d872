#pragma once

// Slow, obviously correct references shared by the engine's tests, and names
// for their parameterised cases.

#include "AirAbsorption.h"
#include "EngineConstants.h"
#include "EqManagerDelegate.h"
#include "FixedAtmosphere.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace brevolta::DspTest
{
constexpr double pi = 3.14159265358979323846;

/** The air the processor gives the engine, at a distance of the test's choice
    (by default the engine's starting distance, the plug-in's default). */
class FixedAir : public EqManagerDelegate
{
public:
    explicit FixedAir (double distance = EngineConstants::startingDistanceMetres) : distanceMetres (distance)
    {
    }

    double getDistance() const override { return distanceMetres; }
    double getTemperature() const override { return FixedAtmosphere::temperatureCelsius; }
    double getHumidity() const override { return FixedAtmosphere::humidityPercent; }
    double getAmount() const override { return 1.0; }

private:
    double distanceMetres;
};

inline std::vector<double> randomSignal (std::size_t length, std::uint32_t seed, double amplitude = 1.0)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> distribution (-amplitude, amplitude);
    std::vector<double> signal (length);

    for (auto& x : signal)
        x = distribution (generator);

    return signal;
}

inline std::vector<double> randomKernel (std::uint32_t seed)
{
    return randomSignal (512, seed, 0.05);
}

/** y[m] = sum_j k[j] x[m - j], with silence before the signal. */
inline std::vector<double> firReference (const std::vector<double>& x, const std::vector<double>& k)
{
    std::vector<double> y (x.size(), 0.0);

    for (std::size_t m = 0; m < x.size(); ++m)
    {
        long double acc = 0;

        for (std::size_t j = 0; j < k.size() && j <= m; ++j)
            acc += (long double)k[j] * (long double)x[m - j];

        y[m] = double (acc);
    }

    return y;
}

/** Inverse DFT scaled by 1/N, straight from the definition. */
inline std::vector<std::complex<double>> inverseDftReference (const std::vector<std::complex<double>>& in)
{
    const auto n = in.size();
    std::vector<std::complex<double>> out (n);

    for (std::size_t m = 0; m < n; ++m)
    {
        std::complex<long double> acc = 0;

        for (std::size_t k = 0; k < n; ++k)
        {
            const long double angle = 2.0L * (long double)pi * (long double)((k * m) % n) / (long double)n;
            acc += std::complex<long double> (in[k].real(), in[k].imag()) *
                   std::complex<long double> (std::cos (angle), std::sin (angle));
        }

        out[m] = {double (acc.real() / (long double)n), double (acc.imag() / (long double)n)};
    }

    return out;
}

/** The absorption kernel designed without any FFT, step by step as the
    design is defined: the magnitude pow (10, -a d / 20) from
    airAbsorptionDbPerMetre at k rate / 512 for k = 0 .. 256, mirrored into an
    even 512-point spectrum, the inverse DFT by definition (in long double),
    rotated to tap 256, Blackman-windowed and, with unitSum, scaled to a unit
    tap sum (a sum of exactly 0 leaves the taps unscaled). */
inline std::vector<double> absorptionKernelReference (double distanceMetres, double temperatureCelsius,
                                                      double humidityPercent, int sampleRateHz,
                                                      bool unitSum = true)
{
    constexpr std::size_t n = 512;
    std::vector<double> spectrum (n);

    for (int k = 0; k <= 256; ++k)
    {
        const double f = double (k) * double (sampleRateHz) / 512.0;
        const double a = airAbsorptionDbPerMetre (temperatureCelsius, humidityPercent, f);
        spectrum[std::size_t (k)] = std::pow (10.0, -a * distanceMetres / 20.0);
    }

    for (std::size_t k = 1; k < 256; ++k)
        spectrum[n - k] = spectrum[k];

    // cos (2 pi j / 512) for every product k m modulo 512: the spectrum is
    // real and even, so the inverse DFT is real.
    std::vector<long double> cosine (n);

    for (std::size_t j = 0; j < n; ++j)
        cosine[j] = std::cos (2.0L * (long double)pi * (long double)j / (long double)n);

    std::vector<double> response (n);

    for (std::size_t m = 0; m < n; ++m)
    {
        long double acc = 0;

        for (std::size_t k = 0; k < n; ++k)
            acc += (long double)spectrum[k] * cosine[(k * m) % n];

        response[m] = double (acc / (long double)n);
    }

    std::vector<double> window (n);
    double windowSum = 0.0;

    for (std::size_t i = 0; i < n; ++i)
    {
        const double alpha = double (0.16f);
        window[i] = (1.0 - alpha) / 2.0 - 0.5 * std::cos (2.0 * pi * double (i) / 511.0) +
                    alpha / 2.0 * std::cos (4.0 * pi * double (i) / 511.0);
        windowSum += window[i];
    }

    std::vector<double> kernel (n);
    double sum = 0.0;

    for (std::size_t i = 0; i < n; ++i)
    {
        kernel[i] = response[(i + 256) % n] * (window[i] * 512.0 / windowSum);
        sum += kernel[i];
    }

    if (unitSum && sum != 0.0)
        for (auto& tap : kernel)
            tap /= sum;

    return kernel;
}

/** The largest tap magnitude of a kernel. */
inline double largestMagnitude (const std::vector<double>& kernel)
{
    double largest = 0.0;

    for (double tap : kernel)
        largest = std::max (largest, std::abs (tap));

    return largest;
}

/** Whether x is subnormal: not zero, and smaller in magnitude than the
    smallest normal double. */
inline bool isSubnormal (double x)
{
    return x != 0.0 && std::abs (x) < 2.2250738585072014e-308;
}

/** Magnitude in dB of a kernel's frequency response at f. */
inline double kernelResponseDb (const std::vector<double>& kernel, double frequencyHz, double sampleRateHz)
{
    std::complex<double> acc = 0;

    for (std::size_t n = 0; n < kernel.size(); ++n)
        acc += kernel[n] * std::polar (1.0, -2.0 * pi * frequencyHz * double (n) / sampleRateHz);

    return 20.0 * std::log10 (std::abs (acc));
}

inline double maxAbsDifference (const double* a, const double* b, std::size_t n)
{
    double worst = 0.0;

    for (std::size_t i = 0; i < n; ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));

    return worst;
}

/** A number as it may stand in the name of a test case, in letters and digits
    only: 44100, 0p5, Minus48000, NaN. */
inline std::string numberName (double value)
{
    if (std::isnan (value))
        return "NaN";

    char digits[32];
    const auto end = std::to_chars (digits, digits + sizeof (digits), std::abs (value)).ptr;
    std::string name = value < 0.0 ? "Minus" : "";

    for (const char* c = digits; c != end; ++c)
    {
        if (*c == '.')
            name += 'p';
        else if (*c != '+')
            name += *c;
    }

    return name;
}

/** A count and its noun as a name: 1Point, 16Points. */
inline std::string countName (int count, const std::string& noun)
{
    return std::to_string (count) + noun + (count == 1 ? "" : "s");
}
} // namespace brevolta::DspTest
