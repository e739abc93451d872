/*
 * Computes air absorption in decibels per metre from temperature, humidity and frequency. The
 * constructor works out everything that depends on the air alone: the water-vapour concentration,
 * the oxygen and nitrogen relaxation frequencies and the temperature factors. dbPerMetre then
 * combines these with the squared frequency, and the free function builds a temporary for one
 * frequency.
 */
#include "AirAbsorption.h"

#include <cmath>

namespace brevolta
{

AirAbsorption::AirAbsorption (double temperatureCelsius, double humidityPercent) noexcept
{
    const double kelvin = temperatureCelsius + 273.15;

    // Saturation vapour pressure exponent, relative to the triple-point isotherm.
    const double a = kelvin / 273.16;
    const double p4 = std::pow (10.0, -4.0);
    const double b = 273.16 / kelvin;
    const double g = std::pow (10.0, (a - 1.0) * -8.29692);
    double c = (1.0 - g) * (p4 * 1.50474);
    const double e = (1.0 - b) * 10.79586 - std::log10 (a) * 5.02808;
    c = c + e;
    const double o = std::pow (10.0, (b - 1.0) * -4.76955);
    c = c - (1.0 - o) * (p4 * 4.2873);
    c = c - 2.2195983;

    // Molar concentration of water vapour, in percent.
    const double h = std::pow (10.0, c) * humidityPercent;

    // Dry air (h = 0) leaves 24 Hz, and the humidity term raises it.
    oxygenRelaxationHz = (std::pow (10.0, 4.0) * 4.04) * h * (h + 0.02) / (h + 0.391) + 24.0;

    const double u = 293.15 / kelvin;
    // At 20 °C u is 1, and dry air gives 9 Hz.
    nitrogenRelaxationHz =
        (std::exp ((std::pow (u, 1.0 / 3.0) - 1.0) * -4.17) * (h * 280.0) + 9.0) * std::pow (u, 0.5);

    const double relativeTemperature = kelvin / 293.15;
    // About 8.686, turning nepers into decibels.
    nepersToDecibels = std::log10 (std::exp (1.0)) * 20.0;
    nitrogenNumerator = std::exp (-3352.0 / kelvin) * 0.1068;
    oxygenNumerator = std::exp (-2239.1 / kelvin) * 0.01275;
    relaxationScale = std::pow (relativeTemperature, -2.5);
    classicalTerm = (std::pow (10.0, -11.0) * 1.84) * std::pow (relativeTemperature, 0.5);
}

double AirAbsorption::dbPerMetre (double frequencyHz) const noexcept
{
    const double f2 = std::pow (frequencyHz, 2.0);
    const double scale = nepersToDecibels * f2;
    // Each relaxation term times f² grows as f² well below its frequency and levels off at
    // numerator × frequency well above it.
    const double nitrogen = nitrogenNumerator / (f2 / nitrogenRelaxationHz + nitrogenRelaxationHz);
    const double oxygen = oxygenNumerator / (f2 / oxygenRelaxationHz + oxygenRelaxationHz);
    const double relaxation = (nitrogen + oxygen) * relaxationScale;
    return scale * (relaxation + classicalTerm);
}

double airAbsorptionDbPerMetre (double temperatureCelsius, double humidityPercent, double frequencyHz)
{
    return AirAbsorption (temperatureCelsius, humidityPercent).dbPerMetre (frequencyHz);
}

} // namespace brevolta
