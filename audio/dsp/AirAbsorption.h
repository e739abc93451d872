#pragma once

namespace brevolta
{

/** Pure-tone atmospheric absorption (ISO 9613-1) in dB per metre at one
    standard atmosphere, for a temperature in degrees Celsius, a relative
    humidity in percent and a frequency in hertz. No clamping: absurd inputs give
    whatever the formulas give (not-a-number at or below absolute zero). */
double airAbsorptionDbPerMetre (double temperatureCelsius, double humidityPercent, double frequencyHz);

/** The same model with everything that depends on the air alone worked out
    once, for evaluating many frequencies. dbPerMetre gives exactly what
    airAbsorptionDbPerMetre gives: the same operations in the same order. */
class AirAbsorption
{
public:
    AirAbsorption (double temperatureCelsius, double humidityPercent) noexcept;

    double dbPerMetre (double frequencyHz) const noexcept;

    double getOxygenRelaxationHz() const noexcept { return oxygenRelaxationHz; }
    double getNitrogenRelaxationHz() const noexcept { return nitrogenRelaxationHz; }

private:
    double oxygenRelaxationHz;
    double nitrogenRelaxationHz;
    double nepersToDecibels;
    double nitrogenNumerator;
    double oxygenNumerator;
    double relaxationScale;
    double classicalTerm;
};

} // namespace brevolta
