#include "AirAbsorption.h"
#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iomanip>
#include <ostream>
#include <vector>

using namespace brevolta;

namespace
{
constexpr double fixedTemperatureCelsius = 14.0;
constexpr double fixedHumidityPercent = 74.0;

/** The exact octave-band midband frequencies, 1000 * 10^(3k/10) Hz for
    k = -4 .. 3 (nominally 63 Hz to 8 kHz). */
std::array<double, 8> octaveMidbandsHz()
{
    std::array<double, 8> bands{};

    for (int k = -4; k <= 3; ++k)
        bands[std::size_t (k + 4)] = 1000.0 * std::pow (10.0, 0.3 * k);

    return bands;
}

/** One row of the published octave-band table of ISO 9613-2 (Table 2), which
    is worked out from ISO 9613-1 for air at 101.325 kPa: dB/km at the exact
    midbands of 63 Hz to 8 kHz. */
struct PublishedAir
{
    double temperatureCelsius;
    double humidityPercent;
    std::array<double, 8> dbPerKm;
};

void PrintTo (const PublishedAir& air, std::ostream* os)
{
    *os << air.temperatureCelsius << " C, " << air.humidityPercent << " % humidity";
}

const PublishedAir publishedAirs[] = {
    {10.0, 70.0, {0.1, 0.4, 1.0, 1.9, 3.7, 9.7, 32.8, 117.0}},
    {20.0, 70.0, {0.1, 0.3, 1.1, 2.8, 5.0, 9.0, 22.9, 76.6}},
    {30.0, 70.0, {0.1, 0.3, 1.0, 3.1, 7.4, 12.7, 23.1, 59.3}},
    {15.0, 20.0, {0.3, 0.6, 1.2, 2.7, 8.2, 28.2, 88.8, 202.0}},
    {15.0, 50.0, {0.1, 0.5, 1.2, 2.2, 4.2, 10.8, 36.2, 129.0}},
    {15.0, 80.0, {0.1, 0.3, 1.1, 2.4, 4.1, 8.3, 23.7, 82.8}},
};

/** How far the model may lie from a printed value: the table prints tenths of a
    dB/km, and whole ones from 100 dB/km on. Half of that last figure would do,
    but one value, 4.1 at 15 C, 80 %, 1 kHz, lies 0.051 below the formula's
    4.151: the table reads as if rounded twice, through three figures (4.15) to
    one decimal. A twentieth of the last figure more covers that and no more. */
double printedTolerance (double printedDbPerKm)
{
    const double lastFigure = printedDbPerKm < 100.0 ? 0.1 : 1.0;
    return 0.55 * lastFigure;
}

class AirAbsorptionPublishedTable : public testing::TestWithParam<PublishedAir>
{
};

// The table holds the exact midbands, not the nominal ones: at 8 kHz the
// nominal frequency would read over 1 % high (118.4 rather than 117 dB/km at
// 10 C, 70 %), beyond what the printed figures allow.
TEST_P (AirAbsorptionPublishedTable, AgreesWithTheOctaveBandValuesToTheirPrintedFigures)
{
    const auto air = GetParam();
    const auto bands = octaveMidbandsHz();

    for (std::size_t i = 0; i < bands.size(); ++i)
    {
        const double printed = air.dbPerKm[i];
        const double model =
            1000.0 * airAbsorptionDbPerMetre (air.temperatureCelsius, air.humidityPercent, bands[i]);
        EXPECT_NEAR (model, printed, printedTolerance (printed))
            << std::setprecision (6) << bands[i] << " Hz: " << model << " dB/km";
    }
}

INSTANTIATE_TEST_SUITE_P (OctaveBands, AirAbsorptionPublishedTable, testing::ValuesIn (publishedAirs),
                          [] (const testing::TestParamInfo<PublishedAir>& info)
                          {
                              return "At" + DspTest::numberName (info.param.temperatureCelsius) +
                                     "CelsiusAnd" + DspTest::numberName (info.param.humidityPercent) +
                                     "PercentHumidity";
                          });

// The plug-in's own air has no row in the table, but it lies among four that
// do (10 to 20 C, 50 to 80 %), and so must its absorption, band by band.
TEST (AirAbsorptionPublishedTable, TheFixedAirLiesAmongItsTabulatedNeighbours)
{
    const auto bands = octaveMidbandsHz();
    const PublishedAir neighbours[] = {publishedAirs[0], publishedAirs[1], publishedAirs[4],
                                       publishedAirs[5]};

    for (std::size_t i = 0; i < bands.size(); ++i)
    {
        double lowest = neighbours[0].dbPerKm[i];
        double highest = lowest;

        for (const auto& air : neighbours)
        {
            lowest = std::min (lowest, air.dbPerKm[i]);
            highest = std::max (highest, air.dbPerKm[i]);
        }

        const double model =
            1000.0 * airAbsorptionDbPerMetre (fixedTemperatureCelsius, fixedHumidityPercent, bands[i]);
        EXPECT_GE (model, lowest - printedTolerance (lowest)) << bands[i] << " Hz";
        EXPECT_LE (model, highest + printedTolerance (highest)) << bands[i] << " Hz";
    }
}

/** Values of the formulas worked out in full double precision, with the exact
    neper-to-decibel factor 20 log10 (e) rather than the printed 8.686. Three
    printed figures cannot see a constant slipped in its fourth figure or a
    rounded factor (1.3e-5 off); ten digits can, and independent evaluations of
    the formulas agree that far. */
struct FullPrecisionCase
{
    double temperatureCelsius;
    double humidityPercent;
    double frequencyHz;
    double expectedDbPerMetre;
};

void PrintTo (const FullPrecisionCase& c, std::ostream* os)
{
    *os << c.temperatureCelsius << " C, " << c.humidityPercent << " % humidity, " << c.frequencyHz
        << " Hz: " << std::setprecision (10) << c.expectedDbPerMetre << " dB/m";
}

class AirAbsorptionFullPrecision : public testing::TestWithParam<FullPrecisionCase>
{
};

TEST_P (AirAbsorptionFullPrecision, AgreesWithTheFormulasWorkedOutInDoublePrecisionToTenDigits)
{
    const auto c = GetParam();
    const double value = airAbsorptionDbPerMetre (c.temperatureCelsius, c.humidityPercent, c.frequencyHz);
    EXPECT_NEAR (value, c.expectedDbPerMetre, std::abs (c.expectedDbPerMetre) * 1e-9);
}

INSTANTIATE_TEST_SUITE_P (ReferenceValues, AirAbsorptionFullPrecision,
                          testing::Values (FullPrecisionCase{20.0, 50.0, 1000.0, 0.004664747785},
                                           FullPrecisionCase{14.0, 74.0, 1000.0, 0.003964966797},
                                           FullPrecisionCase{14.0, 74.0, 10000.0, 0.1422756191},
                                           FullPrecisionCase{14.0, 74.0, 20000.0, 0.4730873994}),
                          [] (const testing::TestParamInfo<FullPrecisionCase>& info)
                          {
                              return "At" + DspTest::numberName (info.param.frequencyHz) + "HzAnd" +
                                     DspTest::numberName (info.param.temperatureCelsius) + "CelsiusAnd" +
                                     DspTest::numberName (info.param.humidityPercent) + "PercentHumidity";
                          });

/** Calls check with every air of a grid wider than any the plug-in names (its
    atmospheres run from -29 C to 48 C), from bone dry to saturated. */
void forEveryAir (const std::function<void (double temperatureCelsius, double humidityPercent)>& check)
{
    for (double t = -30.0; t <= 50.0; t += 5.0)
    {
        for (double rh : {0.0, 1.0, 5.0, 10.0, 20.0, 35.0, 50.0, 74.0, 90.0, 100.0})
        {
            SCOPED_TRACE (testing::Message() << t << " C, " << rh << " %");
            check (t, rh);
        }
    }
}

/** Frequencies from 1 Hz to 96 kHz, the highest a kernel is designed for (half
    of 192 kHz), 48 to an octave. */
std::vector<double> frequencyGridHz()
{
    std::vector<double> frequencies;

    for (double f = 1.0; f <= 96000.0; f *= std::pow (2.0, 1.0 / 48.0))
        frequencies.push_back (f);

    return frequencies;
}

TEST (AirAbsorption, IsPositiveAndFiniteForEveryAirAndFrequency)
{
    const auto frequencies = frequencyGridHz();

    forEveryAir (
        [&] (double t, double rh)
        {
            for (double f : frequencies)
            {
                const double a = airAbsorptionDbPerMetre (t, rh, f);
                ASSERT_TRUE (std::isfinite (a) && a > 0.0) << f << " Hz: " << a;
            }
        });
}

// Every term of the absorption grows with frequency, so the whole must too;
// a term with the wrong sign or a relaxation frequency in the wrong place
// shows as a dip.
TEST (AirAbsorption, RisesWithFrequencyAtEveryAir)
{
    const auto frequencies = frequencyGridHz();

    forEveryAir (
        [&] (double t, double rh)
        {
            double previous = 0.0;

            for (double f : frequencies)
            {
                const double a = airAbsorptionDbPerMetre (t, rh, f);
                ASSERT_GT (a, previous) << f << " Hz";
                previous = a;
            }
        });
}

// Far below both relaxation frequencies (nitrogen's is never much under 9 Hz,
// oxygen's never under 24 Hz) every term is proportional to f squared.
TEST (AirAbsorption, FarBelowBothRelaxationsItGrowsAsTheSquareOfTheFrequency)
{
    forEveryAir (
        [] (double t, double rh)
        {
            const double ratio = airAbsorptionDbPerMetre (t, rh, 0.2) / airAbsorptionDbPerMetre (t, rh, 0.1);
            EXPECT_NEAR (ratio, 4.0, 1e-3);
        });
}

// Far above both relaxation frequencies their terms level off, and what grows
// is the classical and rotational absorption alone: 1.84e-11 (T / 293.15 K)^1/2
// f^2 nepers per metre, here in decibels.
TEST (AirAbsorption, FarAboveBothRelaxationsOnlyTheClassicalAbsorptionRemains)
{
    const double decibelsPerNeper = 20.0 / std::log (10.0);
    const double f = 1e9;

    forEveryAir (
        [&] (double t, double rh)
        {
            const double classical = decibelsPerNeper * 1.84e-11 * std::sqrt ((t + 273.15) / 293.15);
            EXPECT_NEAR (airAbsorptionDbPerMetre (t, rh, f) / (f * f), classical, classical * 1e-6);
        });
}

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

// The kernel design works the air out once for its 257 frequencies, the
// response curve calls the free function: the filter and the plotted curve
// must come from the very same numbers.
TEST (AirAbsorption, WorkingOutTheAirOnceGivesTheFreeFunctionsValuesToTheBit)
{
    const double airs[][2] = {{14.0, 74.0}, {20.0, 50.0}, {-10.0, 5.0}, {35.0, 120.0}, {14.0, 0.0}};

    for (const auto& air : airs)
    {
        const AirAbsorption model (air[0], air[1]);

        for (double f = 0.0; f <= 24000.0; f += 93.75)
            ASSERT_EQ (model.dbPerMetre (f), airAbsorptionDbPerMetre (air[0], air[1], f))
                << air[0] << " C, " << air[1] << " %, " << f << " Hz";
    }
}
} // namespace
