/*
 * Checks the 512-tap Blackman window and the absorption kernels that EqManager designs. The window
 * must sum to 512, be symmetric and peak at taps 255 and 256, and its taps are rebuilt exactly
 * from blackmanCosineTerm with an alpha of 0.16f widened to double. The kernel tests fix the air
 * conditions through FixedAir and design normalised kernels at 48 kHz and 44.1 kHz. Each kernel is
 * compared with listed centre taps, with a helper reference design, and with expected dB responses
 * at three frequencies.
 */
#include "BlackmanWindow.h"
#include "DspTestHelpers.h"
#include "EqManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace
{
class FixedAir : public EqManagerDelegate
{
public:
    // The constants are the same distance, temperature and humidity that the tests pass straight
    // to the design calls.
    double getDistance() const override { return 27.4320000001; }
    double getTemperature() const override { return 14.0; }
    double getHumidity() const override { return 74.0; }
    double getAmount() const override { return 1.0; }
};

TEST (BlackmanWindow, IsScaledToMeanOneAndPeaksAtTheTwoMiddleTaps)
{
    std::vector<double> w (512);
    fillBlackmanWindow (w.data());

    // Scaled so that the mean tap is 1, which makes the 512 taps sum to 512.
    EXPECT_NEAR (std::accumulate (w.begin(), w.end(), 0.0), 512.0, 1e-10);
    EXPECT_EQ (w[0], 0.0);
    EXPECT_NEAR (w[511], 0.0, 1e-15);
    EXPECT_NEAR (w[255], 2.3855748, 5e-8);
    EXPECT_NEAR (w[256], 2.3855748, 5e-8);

    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (w[std::size_t (i)], w[std::size_t (511 - i)], 1e-14) << i;
}

TEST (BlackmanWindow, UnscaledSumAndCosineTermAgreeWithTheWindow)
{
    // 0.16f widened to double is not exactly 0.16, so a0 and a2 differ from 0.42 and 0.08 in the
    // ninth digit, as the literals below record.
    const double a0 = (1.0 - double (0.16f)) / 2.0;
    const double a2 = double (0.16f) / 2.0;
    EXPECT_EQ (a0, 0.42000000178813934);
    EXPECT_EQ (a2, 0.07999999821186066);

    double unscaled = 0.0;

    for (std::uint64_t i = 0; i < 512; ++i)
        unscaled += (a0 - blackmanCosineTerm (2, i) * 0.5) + blackmanCosineTerm (4, i) * a2;

    EXPECT_NEAR (unscaled, 214.620000914, 1e-9);

    std::vector<double> w (512);
    fillBlackmanWindow (w.data());

    for (std::uint64_t i = 0; i < 512; ++i)
    {
        const double term = (a0 - blackmanCosineTerm (2, i) * 0.5) + blackmanCosineTerm (4, i) * a2;
        // Exact equality holds only if the window computes the same expression in the same order,
        // scaled by 512 / unscaled.
        ASSERT_EQ (w[i], (512.0 / unscaled) * term) << i;
    }
}

struct KernelCase
{
    int sampleRateHz;
    double tap255, tap256, tap257;
};

// gtest calls this to print a parameter in test names and failure messages.
void PrintTo (const KernelCase& c, std::ostream* os)
{
    *os << c.sampleRateHz << " Hz: taps " << c.tap255 << ", " << c.tap256 << ", " << c.tap257;
}

class AbsorptionKernel : public testing::TestWithParam<KernelCase>
{
protected:
    FixedAir air;
    EqManager engine{&air};
    std::vector<double> kernel = std::vector<double> (512);
};

TEST_P (AbsorptionKernel, HasTheReferenceTapsAndUnitSum)
{
    const auto c = GetParam();
    engine.setSampleRate (c.sampleRateHz);
    engine.designNormalisedKernel (27.4320000001, 14.0, 74.0, kernel.data());

    EXPECT_NEAR (kernel[256], c.tap256, 5e-7);

    // A listed tap255 of zero, as in the 44100 Hz case, means only the centre tap is checked
    // against a listed value.
    if (c.tap255 != 0.0)
    {
        EXPECT_NEAR (kernel[255], c.tap255, 5e-7);
        EXPECT_NEAR (kernel[257], c.tap257, 5e-7);
    }

    // Normalised kernels sum to one, so they pass a constant signal unchanged.
    EXPECT_NEAR (std::accumulate (kernel.begin(), kernel.end(), 0.0), 1.0, 1e-13);
    EXPECT_EQ (kernel[0], 0.0);

    const auto reference = dsptest::absorptionKernelReference (27.4320000001, 14.0, 74.0, c.sampleRateHz);
    EXPECT_LT (dsptest::maxAbsDifference (kernel.data(), reference.data(), 512), 1e-13);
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

    EXPECT_NEAR (dsptest::kernelResponseDb (kernel, 1000.0, 48000.0), -0.104, 5e-4);
    EXPECT_NEAR (dsptest::kernelResponseDb (kernel, 10000.0, 48000.0), -3.898, 5e-4);
    EXPECT_NEAR (dsptest::kernelResponseDb (kernel, 20000.0, 48000.0), -12.973, 5e-4);
}

TEST (AbsorptionKernelResponse, ZeroDistanceIsAPureDelayOf256Samples)
{
    FixedAir air;
    EqManager engine (&air);
    engine.setSampleRate (48000);
    std::vector<double> kernel (512);
    // A distance of zero must leave all weight on tap 256 and none anywhere else.
    engine.designNormalisedKernel (0.0, 14.0, 74.0, kernel.data());

    for (int n = 0; n < 512; ++n)
        ASSERT_NEAR (kernel[std::size_t (n)], n == 256 ? 1.0 : 0.0, 1e-14) << n;
}

TEST (AbsorptionKernelResponse, BeforeTheWindowTheResponseIsSymmetricAboutTap256)
{
    FixedAir air;
    EqManager engine (&air);
    std::vector<double> kernel (512), window (512);
    // designKernel takes temperature, humidity, distance and sample rate in that order and applies
    // the window, so dividing each tap by the window recovers the kernel before windowing.
    engine.designKernel (14.0, 74.0, 27.4320000001, 48000, kernel.data());
    fillBlackmanWindow (window.data());

    // (Tap 511 is left out: the window is 0 there within rounding.)
    for (int j = 1; j < 255; ++j)
    {
        const double left = kernel[std::size_t (256 - j)] / window[std::size_t (256 - j)];
        const double right = kernel[std::size_t (256 + j)] / window[std::size_t (256 + j)];
        ASSERT_NEAR (left, right, 1e-14) << j;
    }

    // The window's centre at 255.5 makes the windowed kernel a little lopsided.
    EXPECT_NE (kernel[255], kernel[257]);
}

} // namespace
