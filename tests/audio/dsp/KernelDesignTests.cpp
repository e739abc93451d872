/*
 * Tests the 512-tap air-absorption kernels: the Blackman window's scaling and symmetry, reference
 * taps and frequency response, and a pure delay at zero distance. EqManager's designKernel and
 * designNormalisedKernel must agree with DspTest::absorptionKernelReference over distances, rates
 * and air. Each case is designed twice so that a repeated design must match the first bit for bit,
 * and the engine's rate is moved on only some cases. Further tests check that non-finite inputs
 * give NaN taps yet still count as designs without spoiling later ones, and that KernelDesigner
 * never produces a subnormal tap or magnitude.
 */
#include "BlackmanWindow.h"
#include "DspTestHelpers.h"
#include "EqManager.h"
#include "KernelDesigner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace brevolta;

namespace
{
using DspTest::FixedAir;

TEST (BlackmanWindow, IsScaledToMeanOneAndPeaksAtTheTwoMiddleTaps)
{
    std::vector<double> w (512);
    fillBlackmanWindow (w.data());

    // The taps sum to 512, that is, a mean of one.
    EXPECT_NEAR (std::accumulate (w.begin(), w.end(), 0.0), 512.0, 1e-10);
    EXPECT_EQ (w[0], 0.0);
    EXPECT_NEAR (w[511], 0.0, 1e-15);
    // The peak is checked at taps 255 and 256, either side of the centre at 255.5 that w[i] ==
    // w[511 - i] implies.
    EXPECT_NEAR (w[255], 2.3855748, 5e-8);
    EXPECT_NEAR (w[256], 2.3855748, 5e-8);

    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (w[std::size_t (i)], w[std::size_t (511 - i)], 1e-14) << i;
}

TEST (BlackmanWindow, UnscaledSumAndCosineTermAgreeWithTheWindow)
{
    // The coefficients come from 0.16 held as a float, so they differ from 0.42 and 0.08 in the
    // ninth decimal place; the exact values are pinned here.
    const double a0 = (1.0 - double (0.16f)) / 2.0;
    const double a2 = double (0.16f) / 2.0;
    EXPECT_EQ (a0, 0.42000000178813934);
    EXPECT_EQ (a2, 0.07999999821186066);

    double unscaled = 0.0;

    for (std::uint64_t i = 0; i < 512; ++i)
        unscaled += (a0 - blackmanCosineTerm (2, i) * 0.5) + blackmanCosineTerm (4, i) * a2;

    // The unscaled sum is about 214.62, so the scale is 512 / 214.62 ≈ 2.3856, close to the scaled
    // peak because the unscaled peak is nearly 1.
    EXPECT_NEAR (unscaled, 214.620000914, 1e-9);

    std::vector<double> w (512);
    fillBlackmanWindow (w.data());

    for (std::uint64_t i = 0; i < 512; ++i)
    {
        const double term = (a0 - blackmanCosineTerm (2, i) * 0.5) + blackmanCosineTerm (4, i) * a2;
        // Exact equality: each tap must be computed as this scale times this term.
        ASSERT_EQ (w[i], (512.0 / unscaled) * term) << i;
    }
}

struct KernelCase
{
    int sampleRateHz;
    // The expected taps around the centre; a tap255 of 0 means only tap 256 is checked.
    double tap255, tap256, tap257;
};

void PrintTo (const KernelCase& c, std::ostream* os)
{
    *os << c.sampleRateHz << " Hz: taps " << c.tap255 << ", " << c.tap256 << ", " << c.tap257;
}

class AbsorptionKernel : public testing::TestWithParam<KernelCase>
{
protected:
    FixedAir air;
    // engine takes the address of air, which is declared first and therefore constructed first.
    EqManager engine{&air};
    std::vector<double> kernel = std::vector<double> (512);
};

TEST_P (AbsorptionKernel, HasTheReferenceTapsAndUnitSum)
{
    const auto c = GetParam();
    engine.setSampleRate (c.sampleRateHz);
    // The arguments are distance, temperature in °C and humidity in %, followed by the output.
    engine.designNormalisedKernel (27.4320000001, 14.0, 74.0, kernel.data());

    EXPECT_NEAR (kernel[256], c.tap256, 5e-7);

    // At 44.1 kHz only tap 256 has a reference value.
    if (c.tap255 != 0.0)
    {
        EXPECT_NEAR (kernel[255], c.tap255, 5e-7);
        EXPECT_NEAR (kernel[257], c.tap257, 5e-7);
    }

    EXPECT_NEAR (std::accumulate (kernel.begin(), kernel.end(), 0.0), 1.0, 1e-13);
    // Tap 0 is exactly zero because the window is zero there.
    EXPECT_EQ (kernel[0], 0.0);

    const auto reference = DspTest::absorptionKernelReference (27.4320000001, 14.0, 74.0, c.sampleRateHz);
    EXPECT_LT (DspTest::maxAbsDifference (kernel.data(), reference.data(), 512), 1e-13);
}

INSTANTIATE_TEST_SUITE_P (SampleRates, AbsorptionKernel,
                          testing::Values (KernelCase{48000, 0.203119, 0.558441, 0.203094},
                                           KernelCase{44100, 0.0, 0.593918, 0.0}),
                          [] (const testing::TestParamInfo<KernelCase>& info)
                          { return "At" + std::to_string (info.param.sampleRateHz) + "Hz"; });

TEST (AbsorptionKernelResponse, FollowsTheIdealAbsorptionAt48kHz)
{
    FixedAir air;
    EqManager engine (&air);
    engine.setSampleRate (48000);
    std::vector<double> kernel (512);
    engine.designNormalisedKernel (27.4320000001, 14.0, 74.0, kernel.data());

    // Responses in dB at 1, 10 and 20 kHz for 27.432 m of air at 14 °C and 74 % humidity.
    EXPECT_NEAR (DspTest::kernelResponseDb (kernel, 1000.0, 48000.0), -0.104, 5e-4);
    EXPECT_NEAR (DspTest::kernelResponseDb (kernel, 10000.0, 48000.0), -3.898, 5e-4);
    EXPECT_NEAR (DspTest::kernelResponseDb (kernel, 20000.0, 48000.0), -12.973, 5e-4);
}

TEST (AbsorptionKernelResponse, ZeroDistanceIsAPureDelayOf256Samples)
{
    FixedAir air;
    EqManager engine (&air);
    engine.setSampleRate (48000);
    std::vector<double> kernel (512);
    engine.designNormalisedKernel (0.0, 14.0, 74.0, kernel.data());

    // With no distance the kernel is a unit impulse at tap 256.
    for (int n = 0; n < 512; ++n)
        ASSERT_NEAR (kernel[std::size_t (n)], n == 256 ? 1.0 : 0.0, 1e-14) << n;
}

TEST (AbsorptionKernelResponse, BeforeTheWindowTheResponseIsSymmetricAboutTap256)
{
    FixedAir air;
    EqManager engine (&air);
    std::vector<double> kernel (512), window (512);
    // The arguments are temperature, humidity, distance, rate and output, unlike the order used by
    // designNormalisedKernel.
    engine.designKernel (14.0, 74.0, 27.4320000001, 48000, kernel.data());
    fillBlackmanWindow (window.data());

    // (Tap 511 is left out: the window is 0 there within rounding.)
    for (int j = 1; j < 255; ++j)
    {
        // Dividing by the window leaves the unwindowed design. j stops at 254, so the indices stay
        // within 2 to 510.
        const double left = kernel[std::size_t (256 - j)] / window[std::size_t (256 - j)];
        const double right = kernel[std::size_t (256 + j)] / window[std::size_t (256 + j)];
        ASSERT_NEAR (left, right, 1e-14) << j;
    }

    // The window's centre at 255.5 makes the windowed kernel a little lopsided.
    EXPECT_NE (kernel[255], kernel[257]);
}

//==============================================================================
// The fast design against the slow reference, over distances, rates and air,
// designed in a shuffled order so that the engine's per-rate-and-air table is
// both reused and rebuilt. "Within 1e-12" is relative to the kernel's largest
// tap: a tap of 1e-17 carries rounding noise of its own size in any
// implementation, so no tap-by-tap relative bound is meaningful.
struct DesignCase
{
    double distanceMetres;
    int sampleRateHz;
    double temperatureCelsius;
    double humidityPercent;
};

TEST (AbsorptionKernelDesign, AgreesWithTheReferenceForEveryDistanceRateAndAir)
{
    // 9 distances, 5 rates and 3 airs give 135 cases.
    const double distances[] = {0.0, 1e-3, 1.0, 10.0, 27.4320000001, 100.0, 152.4000000006, 500.0, 3000.0};
    const int rates[] = {22050, 44100, 48000, 96000, 192000};
    const std::pair<double, double> airs[] = {{14.0, 74.0}, {20.0, 50.0}, {0.0, 10.0}};

    std::vector<DesignCase> cases;

    for (double d : distances)
        for (int rate : rates)
            for (const auto& air : airs)
                cases.push_back ({d, rate, air.first, air.second});

    // A fixed seed gives the same shuffle on every run.
    std::mt19937 generator (7);
    std::shuffle (cases.begin(), cases.end(), generator);

    FixedAir delegate;
    EqManager engine (&delegate);
    engine.setSampleRate (48000);
    std::vector<double> kernel (512), again (512);

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (testing::Message() << c.distanceMetres << " m at " << c.sampleRateHz << " Hz, "
                                         << c.temperatureCelsius << " C, " << c.humidityPercent << " %");

        // designKernel at any rate while the engine keeps its own; every other
        // case moves the engine to the case's rate for the normalised design.
        auto reference = DspTest::absorptionKernelReference (c.distanceMetres, c.temperatureCelsius,
                                                             c.humidityPercent, c.sampleRateHz, false);
        engine.designKernel (c.temperatureCelsius, c.humidityPercent, c.distanceMetres, c.sampleRateHz,
                             kernel.data());
        double tolerance = 1e-12 * DspTest::largestMagnitude (reference);
        ASSERT_LE (DspTest::maxAbsDifference (kernel.data(), reference.data(), 512), tolerance);

        // The same design again, now from the table: the same taps.
        engine.designKernel (c.temperatureCelsius, c.humidityPercent, c.distanceMetres, c.sampleRateHz,
                             again.data());
        // Exact equality: the second design must reproduce the first bit for bit.
        ASSERT_EQ (again, kernel);

        // Only even-indexed cases move the engine's rate, so normalised designs run sometimes at
        // the case's rate and sometimes at a rate left by an earlier case.
        if (i % 2 == 0)
            engine.setSampleRate (c.sampleRateHz);

        reference = DspTest::absorptionKernelReference (c.distanceMetres, c.temperatureCelsius,
                                                        c.humidityPercent, engine.getSampleRate(), true);
        engine.designNormalisedKernel (c.distanceMetres, c.temperatureCelsius, c.humidityPercent,
                                       kernel.data());
        tolerance = 1e-12 * DspTest::largestMagnitude (reference);
        ASSERT_LE (DspTest::maxAbsDifference (kernel.data(), reference.data(), 512), tolerance);
        EXPECT_NEAR (std::accumulate (kernel.begin(), kernel.end(), 0.0), 1.0, 1e-13);
    }
}

TEST (AbsorptionKernelDesign, NonFiniteDistancesOrAirGiveNotANumberAndCountAsDesigns)
{
    FixedAir delegate;
    EqManager engine (&delegate);
    engine.setSampleRate (48000);
    std::vector<double> kernel (512);
    // Read before the three designs below, so that NaN designs are shown to be counted too.
    const auto before = engine.getKernelDesignCount();

    // A NaN tap sum counts as non-zero: the taps are scaled by NaN.
    engine.designNormalisedKernel (std::nan (""), 14.0, 74.0, kernel.data());
    EXPECT_TRUE (std::all_of (kernel.begin(), kernel.end(), [] (double tap) { return std::isnan (tap); }));

    // A temperature of -273.15 °C gives at least one NaN tap.
    engine.designKernel (-273.15, 74.0, 10.0, 48000, kernel.data());
    EXPECT_TRUE (std::any_of (kernel.begin(), kernel.end(), [] (double tap) { return std::isnan (tap); }));

    // Good air afterwards is designed afresh, not taken from a table of NaNs.
    engine.designNormalisedKernel (27.4320000001, 14.0, 74.0, kernel.data());
    // 0.558441 is the 48 kHz tap 256 from the AbsorptionKernel cases, so this design is unaffected
    // by the NaN designs before it.
    EXPECT_NEAR (kernel[256], 0.558441, 5e-7);
    EXPECT_EQ (engine.getKernelDesignCount(), before + 3);
}

// With denormals not flushed (as here), a subnormal tap or magnitude would
// show. Distances run from 0 to 10 km and beyond, and include, for a few bins
// at every rate, the distances at which that bin's magnitude crosses the
// smallest normal double.
TEST (AbsorptionKernelDesign, NoTapOrMagnitudeIsEverSubnormal)
{
    // Uses KernelDesigner directly, without EqManager.
    KernelDesigner designer;
    std::vector<double> kernel (512);
    const int rates[] = {8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000};

    for (int rate : rates)
    {
        std::vector<double> distances = {0.0, 1e5, 1e6, 1e9, 1e300};

        for (int i = 0; i <= 400; ++i)
            distances.push_back (1e-3 * std::pow (10.0, 7.0 * i / 400.0)); // 1 mm to 10 km

        for (int bin : {1, 2, 64, 128, 255, 256})
        {
            // Converts dB per metre at bin frequency bin * rate / 512 into nepers per metre
            // through ln(10) / 20, so the bin's magnitude is exp(-nepersPerMetre * d).
            const double nepersPerMetre =
                airAbsorptionDbPerMetre (14.0, 74.0, double (bin) * rate / 512.0) * std::log (10.0) / 20.0;

            for (double exponent : {-700.0, -708.39, -708.3964185322641, -708.4, -708.5, -720.0, -745.2})
                distances.push_back (-exponent / nepersPerMetre);
        }

        for (double d : distances)
        {
            for (bool unitSum : {false, true})
            {
                // Designated initialisers must follow the struct's field order.
                designer.design ({.temperatureCelsius = 14.0, .humidityPercent = 74.0, .distanceMetres = d}, rate,
                                 kernel.data(), unitSum);

                for (int n = 0; n < 512; ++n)
                    ASSERT_FALSE (DspTest::isSubnormal (kernel[std::size_t (n)]))
                        << "tap " << n << " at " << d << " m, " << rate << " Hz: " << kernel[std::size_t (n)];

                // The magnitudes from the latest design call must also be free of subnormals.
                for (double magnitude : designer.getLastMagnitudes())
                    ASSERT_FALSE (DspTest::isSubnormal (magnitude)) << d << " m, " << rate << " Hz";
            }
        }
    }
}

} // namespace
