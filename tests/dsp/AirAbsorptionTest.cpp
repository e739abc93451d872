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
    EXPECT_NEAR (value, c.expectedDbPerMetre, std::abs (c.expectedDbPerMetre) * 1e-9);
}

INSTANTIATE_TEST_SUITE_P (ReferenceValues, AirAbsorptionReference,
                          testing::Values (AbsorptionCase{20.0, 50.0, 1000.0, 0.004664747785},
                                           AbsorptionCase{14.0, 74.0, 1000.0, 0.003964966797},
                                           AbsorptionCase{14.0, 74.0, 10000.0, 0.1422756191},
                                           AbsorptionCase{14.0, 74.0, 20000.0, 0.4730873994}),
                          [] (const testing::TestParamInfo<AbsorptionCase>& info)
                          {
                              return "At" + dsptest::numberName (info.param.frequencyHz) + "HzAnd" +
                                     dsptest::numberName (info.param.temperatureCelsius) + "CelsiusAnd" +
                                     dsptest::numberName (info.param.humidityPercent) + "PercentHumidity";
                          });

TEST (AirAbsorption, DirectCurrentIsNotAttenuated)
{
    EXPECT_EQ (airAbsorptionDbPerMetre (14.0, 74.0, 0.0), 0.0);
    EXPECT_EQ (airAbsorptionDbPerMetre (-20.0, 0.0, 0.0), 0.0);
}

TEST (AirAbsorption, DryAirHasTheBareRelaxationFrequencies)
{
    const double kelvin = 14.0 + 273.15;
    const AirAbsorption dry (14.0, 0.0);
    EXPECT_DOUBLE_EQ (dry.getOxygenRelaxationHz(), 24.0);
    EXPECT_NEAR (dry.getNitrogenRelaxationHz(), 9.0 * std::sqrt (293.15 / kelvin), 1e-12);
    EXPECT_TRUE (std::isfinite (airAbsorptionDbPerMetre (14.0, 0.0, 5000.0)));
}

TEST (AirAbsorption, AtAbsoluteZeroTheResultIsNotANumber)
{
    EXPECT_TRUE (std::isnan (airAbsorptionDbPerMetre (-273.15, 50.0, 1000.0)));
    EXPECT_TRUE (std::isnan (airAbsorptionDbPerMetre (-300.0, 50.0, 1000.0)));
}

TEST (AirAbsorption, PrecomputedModelGivesBitIdenticalValues)
{
    // The kernel design relies on the precomputed form giving exactly the
    // free function's values.
    const double airs[][2] = {{14.0, 74.0}, {20.0, 50.0}, {-10.0, 5.0}, {35.0, 120.0}};

    for (const auto& air : airs)
    {
        const AirAbsorption model (air[0], air[1]);

        for (double f = 0.0; f <= 24000.0; f += 93.75)
        {
            SCOPED_TRACE (f);
            ASSERT_EQ (model.dbPerMetre (f), airAbsorptionDbPerMetre (air[0], air[1], f));
        }
    }
}
} // namespace
