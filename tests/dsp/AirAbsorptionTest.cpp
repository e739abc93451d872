/*
 * Checks an air-absorption model that gives attenuation in dB per metre from temperature, humidity
 * and frequency. The model is reached two ways: the free function airAbsorptionDbPerMetre, and an
 * AirAbsorption object built once for one air and then asked about many frequencies. Cases cover
 * tabulated reference values, exactly zero loss at 0 Hz, the relaxation frequencies of dry air,
 * NaN at or below absolute zero, and bit-for-bit agreement with a plain step-by-step restatement
 * of the formula.
 */
#include "AirAbsorption.h"
#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <ostream>

namespace
{
struct AbsorptionCase
{
    double temperatureCelsius;
    double humidityPercent;
    double frequencyHz;
    double expectedDbPerMetre;
};

// Lets gtest print a failing case readably, with the expected value at ten significant digits.
void PrintTo (const AbsorptionCase& c, std::ostream* os)
{
    *os << c.temperatureCelsius << " C, " << c.humidityPercent << " % humidity, " << c.frequencyHz
        << " Hz: " << std::setprecision (10) << c.expectedDbPerMetre << " dB/m";
}

class AirAbsorptionReference : public testing::TestWithParam<AbsorptionCase>
{
};

TEST_P (AirAbsorptionReference, MatchesTheStandardsValuesToTenDigits)
{
    const auto c = GetParam();
    const double value = airAbsorptionDbPerMetre (c.temperatureCelsius, c.humidityPercent, c.frequencyHz);
    // The tolerance is relative, 1e-9 of the expected value. For 0.004664747785 that allows about
    // 4.7e-12, so every digit listed must match.
    EXPECT_NEAR (value, c.expectedDbPerMetre, std::abs (c.expectedDbPerMetre) * 1e-9);
}

INSTANTIATE_TEST_SUITE_P (ReferenceValues, AirAbsorptionReference,
                          testing::Values (AbsorptionCase{20.0, 50.0, 1000.0, 0.004664747785},
                                           AbsorptionCase{14.0, 74.0, 1000.0, 0.003964966797},
                                           AbsorptionCase{14.0, 74.0, 10000.0, 0.1422756191},
                                           AbsorptionCase{14.0, 74.0, 20000.0, 0.4730873994}),
                          [] (const testing::TestParamInfo<AbsorptionCase>& info)
                          {
                              // Builds names such as At1000HzAnd20CelsiusAnd50PercentHumidity,
                              // because gtest case names may hold only letters, digits and
                              // underscores.
                              return "At" + dsptest::numberName (info.param.frequencyHz) + "HzAnd" +
                                     dsptest::numberName (info.param.temperatureCelsius) + "CelsiusAnd" +
                                     dsptest::numberName (info.param.humidityPercent) + "PercentHumidity";
                          });

TEST (AirAbsorption, DirectCurrentIsNotAttenuated)
{
    // The result must be exactly zero, not merely tiny, even for cold, fully dry air.
    EXPECT_EQ (airAbsorptionDbPerMetre (14.0, 74.0, 0.0), 0.0);
    EXPECT_EQ (airAbsorptionDbPerMetre (-20.0, 0.0, 0.0), 0.0);
}

TEST (AirAbsorption, DryAirHasTheBareRelaxationFrequencies)
{
    const double kelvin = 14.0 + 273.15;
    const AirAbsorption dry (14.0, 0.0);
    // With 0 % humidity h is 0, so the oxygen term collapses to exactly 24. The nitrogen term
    // keeps only its 9 scaled by the temperature ratio.
    EXPECT_DOUBLE_EQ (dry.getOxygenRelaxationHz(), 24.0);
    EXPECT_NEAR (dry.getNitrogenRelaxationHz(), 9.0 * std::sqrt (293.15 / kelvin), 1e-12);
    // Dry air still gives positive denominators (frN, frO), so the absorption stays finite.
    EXPECT_TRUE (std::isfinite (airAbsorptionDbPerMetre (14.0, 0.0, 5000.0)));
}

TEST (AirAbsorption, AtAbsoluteZeroTheResultIsNotANumber)
{
    // At 0 K both 273.16/kelvin and log10(kelvin/273.16) are infinite, and their difference is
    // NaN. Below 0 K, log10 of a negative ratio is NaN.
    EXPECT_TRUE (std::isnan (airAbsorptionDbPerMetre (-273.15, 50.0, 1000.0)));
    EXPECT_TRUE (std::isnan (airAbsorptionDbPerMetre (-300.0, 50.0, 1000.0)));
}

/** The model as one straight run of its steps, nothing worked out ahead. */
double absorptionStepByStep (double temperatureCelsius, double humidityPercent, double frequencyHz)
{
    const double kelvin = temperatureCelsius + 273.15;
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
    // h grows linearly with humidityPercent. Everything after this line depends on humidity only
    // through h.
    const double h = std::pow (10.0, c) * humidityPercent;
    const double frO = (std::pow (10.0, 4.0) * 4.04) * h * (h + 0.02) / (h + 0.391) + 24.0;
    const double u = 293.15 / kelvin;
    const double frN =
        (std::exp ((std::pow (u, 1.0 / 3.0) - 1.0) * -4.17) * (h * 280.0) + 9.0) * std::pow (u, 0.5);
    const double f2 = std::pow (frequencyHz, 2.0);
    const double relativeTemperature = kelvin / 293.15;
    // The factor 20·log10(e) turns a natural-log attenuation into decibels. The f² makes the
    // result exactly 0 when f is 0.
    const double scale = (std::log10 (std::exp (1.0)) * 20.0) * f2;
    const double nitrogen = std::exp (-3352.0 / kelvin) * 0.1068 / (f2 / frN + frN);
    const double oxygen = std::exp (-2239.1 / kelvin) * 0.01275 / (f2 / frO + frO);
    const double relaxation = (nitrogen + oxygen) * std::pow (relativeTemperature, -2.5);
    const double classical = (std::pow (10.0, -11.0) * 1.84) * std::pow (relativeTemperature, 0.5);
    return scale * (relaxation + classical);
}

TEST (AirAbsorption, WorkingOutTheAirOnceChangesNoBitOfTheResult)
{
    // The kernel design evaluates 257 frequencies for one air; doing the
    // air-only part once must not reorder a single operation.
    const double airs[][2] = {{14.0, 74.0}, {20.0, 50.0}, {-10.0, 5.0}, {35.0, 120.0}, {14.0, 0.0}};

    for (const auto& air : airs)
    {
        const AirAbsorption model (air[0], air[1]);

        // 93.75 is exact in binary and 24000 / 93.75 = 256, so the loop hits 0 through 24000
        // without drift: 257 frequencies.
        for (double f = 0.0; f <= 24000.0; f += 93.75)
        {
            SCOPED_TRACE (f);
            const double expected = absorptionStepByStep (air[0], air[1], f);
            // Exact equality, not a tolerance. ASSERT stops at the first differing frequency
            // instead of flooding the log.
            ASSERT_EQ (model.dbPerMetre (f), expected);
            ASSERT_EQ (airAbsorptionDbPerMetre (air[0], air[1], f), expected);
        }
    }
}
} // namespace
