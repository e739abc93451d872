#pragma once

// Slow, obviously correct references shared by the engine's tests, and names
// for their parameterised cases.

#include "AirAbsorption.h"

#include <charconv>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace dsptest
{
constexpr double pi = 3.14159265358979323846;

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

/** The absorption kernel designed without any FFT: frequency sampling,
    inverse DFT by definition, rotation to tap 256, Blackman window, unit sum. */
inline std::vector<double> absorptionKernelReference (double distanceMetres, double temperatureCelsius,
                                                      double humidityPercent, int sampleRateHz)
{
    std::vector<std::complex<double>> spectrum (512);
    const AirAbsorption air (temperatureCelsius, humidityPercent);

    for (int k = 0; k <= 256; ++k)
    {
        const double f = double (k) * double (sampleRateHz) / 512.0;
        spectrum[std::size_t (k)] = std::pow (10.0, -air.dbPerMetre (f) * distanceMetres / 20.0);
    }

    for (int k = 1; k < 256; ++k)
        spectrum[std::size_t (512 - k)] = spectrum[std::size_t (k)];

    const auto response = inverseDftReference (spectrum);
    std::vector<double> kernel (512);
    double windowSum = 0.0;
    std::vector<double> window (512);

    for (int i = 0; i < 512; ++i)
    {
        const double alpha = double (0.16f);
        window[std::size_t (i)] = (1.0 - alpha) / 2.0 - 0.5 * std::cos (2.0 * pi * i / 511.0) +
                                  alpha / 2.0 * std::cos (4.0 * pi * i / 511.0);
        windowSum += window[std::size_t (i)];
    }

    double sum = 0.0;

    for (int n = 0; n < 512; ++n)
    {
        kernel[std::size_t (n)] =
            response[std::size_t ((n + 256) % 512)].real() * window[std::size_t (n)] * 512.0 / windowSum;
        sum += kernel[std::size_t (n)];
    }

    for (auto& tap : kernel)
        tap /= sum;

    return kernel;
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
} // namespace dsptest
