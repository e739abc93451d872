/*
 * Fills the Blackman window used in kernel design, then rescales it so that its taps sum to the
 * window length.
 */
#include "BlackmanWindow.h"

#include "EngineConstants.h"

#include <cmath>

namespace brevolta
{

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int windowLength = EngineConstants::kernelLength;
constexpr double lastIndex = double (windowLength - 1);
} // namespace

double blackmanCosineTerm (std::uint64_t k, std::uint64_t i) noexcept
{
    return std::cos (double (k * i) * pi / lastIndex);
}

void fillBlackmanWindow (double* w) noexcept
{
    // The classic alpha of 0.16 as it was stored in single precision.
    const float alpha = 0.16f;
    // With alpha 0.16 these are about 0.42 and 0.08, and a0 + a2 is 0.5, so both end taps are zero
    // within rounding.
    const double a0 = (1.0 - double (alpha)) / 2.0;
    const double a2 = double (alpha) / 2.0;

    for (int i = 0; i < windowLength; ++i)
    {
        const double twoI = double (2 * i);
        const double fourI = double (4 * i);
        w[i] = (a0 - std::cos (twoI * pi / lastIndex) * 0.5) + std::cos (fourI * pi / lastIndex) * a2;
    }

    double sum = 0.0;

    for (int i = 0; i < windowLength; ++i)
        sum += w[i];

    // Dividing by the sum makes the taps average 1 within rounding.
    const double scale = double (windowLength) / sum;

    for (int i = 0; i < windowLength; ++i)
        w[i] = scale * w[i];
}

} // namespace brevolta
