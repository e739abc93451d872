/*
 * Tests ParameterRamp, which moves a value toward a target over a ramp of a tenth of a second at
 * the set sample rate. A set with true replaces the current value at once. A set with false only
 * records a target, which takes effect at the next advance, so the block in which it arrives does
 * not move yet. valueAt predicts what advance would produce without changing state, and the tests
 * hold it bit-exact to advance. They also check that non-finite values are ignored and pin down
 * how the value comes to rest.
 */
#include "DspTestHelpers.h"
#include "ParameterRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>

using namespace brevolta;

namespace
{
struct LengthCase
{
    double sampleRateHz;
    int expectedSamples;
};

// Lets gtest print a case readably in failure messages instead of as raw bytes.
void PrintTo (const LengthCase& c, std::ostream* os)
{
    *os << c.sampleRateHz << " Hz: " << c.expectedSamples << " samples";
}

class RampLength : public testing::TestWithParam<LengthCase>
{
};

TEST_P (RampLength, IsATenthOfASecondRoundedHalfAwayFromZero)
{
    const auto c = GetParam();
    ParameterRamp ramp;
    ramp.setSampleRate (c.sampleRateHz);
    EXPECT_EQ (ramp.getRampLengthSamples(), c.expectedSamples);

    // The length is what a pending target's step is based on.
    ramp.set (0.0, true);
    ramp.set (1.0, false);
    // advance (0) takes up the pending target without moving, so the step is the whole distance
    // from 0 to 1 over the ramp length, e.g. 1 / 4800 at 48 kHz.
    ramp.advance (0);
    EXPECT_EQ (ramp.getStep(), 1.0 / c.expectedSamples);
}

// 11025 Hz gives 1102.5 samples, which rounds away from zero to 1103.
INSTANTIATE_TEST_SUITE_P (CommonRates, RampLength,
                          testing::Values (LengthCase{44100.0, 4410}, LengthCase{48000.0, 4800},
                                           LengthCase{88200.0, 8820}, LengthCase{96000.0, 9600},
                                           LengthCase{22050.0, 2205}, LengthCase{11025.0, 1103},
                                           // Nonsense rates still give a ramp of at least one sample.
                                           LengthCase{0.0, 1}, LengthCase{4.0, 1}, LengthCase{-48000.0, 1},
                                           LengthCase{std::numeric_limits<double>::quiet_NaN(), 1}),
                          [] (const testing::TestParamInfo<LengthCase>& info)
                          { return "At" + DspTest::numberName (info.param.sampleRateHz) + "Hz"; });

TEST (ParameterRamp, AFreshRampReadsZeroAtFortyEightKilohertz)
{
    // A const ramp, so valueAt is shown to need no mutable access.
    const ParameterRamp ramp;
    EXPECT_EQ (ramp.valueAt (0), 0.0);
    EXPECT_EQ (ramp.valueAt (1000), 0.0);
    EXPECT_EQ (ramp.getSampleRate(), 48000.0);
}

// Uses random block lengths from 0 to 3000 samples at 44.1 kHz, with a pending target every
// seventh block and an immediate set every ninety-seventh. Block 0 does both, so the run starts
// with a target recorded and then the value set at once. ASSERT stops at the first block whose
// prediction differs from the value after advance, printing its index.
TEST (ParameterRamp, ValueAtIsBitForBitTheValueAfterAdvance)
{
    std::mt19937 generator (1234);
    std::uniform_real_distribution<double> values (-100.0, 100.0);
    std::uniform_int_distribution<int> lengths (0, 3000);
    ParameterRamp ramp;
    ramp.setSampleRate (44100.0);
    ramp.set (values (generator), true);

    for (int block = 0; block < 2000; ++block)
    {
        if (block % 7 == 0)
            ramp.set (values (generator), false);

        if (block % 97 == 0)
            ramp.set (values (generator), true);

        const int n = lengths (generator);
        const double predicted = ramp.valueAt (n);
        ramp.advance (n);
        ASSERT_EQ (predicted, ramp.getCurrentValue()) << block;
    }
}

TEST (ParameterRamp, APendingTargetMovesNothingUntilTheNextAdvance)
{
    ParameterRamp ramp;
    ramp.set (2.0, true);
    ramp.set (10.0, false);
    EXPECT_EQ (ramp.valueAt (100), 2.0);
    EXPECT_EQ (ramp.targetValue(), 10.0);

    // This advance only takes up the target, so the value stays 2. Afterwards valueAt stops at the
    // target once the 4800-sample ramp is done, and half way, at 2400 samples, gives 2 + 8 × 2400
    // / 4800 = 6.
    ramp.advance (100);
    EXPECT_EQ (ramp.getCurrentValue(), 2.0);
    EXPECT_EQ (ramp.valueAt (4800), 10.0);
    EXPECT_EQ (ramp.valueAt (100000), 10.0);
    EXPECT_EQ (ramp.valueAt (2400), 6.0);
}

TEST (ParameterRamp, AnImmediateSetKeepsAPendingTargetForTheNextAdvance)
{
    ParameterRamp ramp;
    ramp.set (5.0, false);
    // An immediate set changes the current value but leaves the pending target, so the next
    // advance starts a ramp from 3 up to 5 and the step is positive.
    ramp.set (3.0, true);
    EXPECT_EQ (ramp.valueAt (10), 3.0);
    EXPECT_EQ (ramp.targetValue(), 5.0);
    ramp.advance (1);
    EXPECT_GT (ramp.getStep(), 0.0);
}

TEST (ParameterRamp, NonFiniteTargetsNeverReachTheRamp)
{
    ParameterRamp ramp;
    ramp.set (7.0, true);

    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
    {
        // NaN and both infinities are dropped whether immediate or pending, so neither the value
        // nor the target leaves 7.
        ramp.set (bad, true);
        ramp.set (bad, false);
        ramp.advance (480);
        EXPECT_EQ (ramp.getCurrentValue(), 7.0);
        EXPECT_EQ (ramp.targetValue(), 7.0);
    }
}

TEST (ParameterRamp, AtRateZeroAMovementTakesOneSampleInsteadOfDividingByZero)
{
    ParameterRamp ramp;
    // A rate of zero gives a one-sample ramp, so the step is the whole distance. The first advance
    // takes up the target, and the next single sample reaches 3.
    ramp.setSampleRate (0.0);
    ramp.set (1.0, true);
    ramp.set (3.0, false);
    ramp.advance (64);
    EXPECT_TRUE (std::isfinite (ramp.getStep()));
    ramp.advance (1);
    EXPECT_EQ (ramp.getCurrentValue(), 3.0);
}

TEST (ParameterRamp, BlocksOfAtLeastTheRampLengthFinishOneBlockLater)
{
    ParameterRamp ramp;
    ramp.set (27.4320000001, true);

    ramp.set (50.0, false);
    ramp.advance (4800); // the block in which the target is first set: no movement yet
    EXPECT_EQ (ramp.getCurrentValue(), 27.4320000001);

    // Setting the same target again does not restart the wait; a block at least the ramp length
    // long ends exactly on 50, and the step drops to 0.
    ramp.set (50.0, false);
    ramp.advance (4800);
    EXPECT_EQ (ramp.getCurrentValue(), 50.0);
    EXPECT_EQ (ramp.getStep(), 0.0);
}

TEST (ParameterRamp, ShortBlocksComeToRestAFewUnitsInTheLastPlaceShort)
{
    ParameterRamp ramp;
    ramp.set (27.4320000001, true);

    // Each 512-sample block re-sets the same target before advancing; after 2000 blocks the value
    // is still below 50 with a nonzero step.
    for (int block = 0; block < 2000; ++block)
    {
        ramp.set (50.0, false);
        ramp.advance (512);
    }

    const double value = ramp.getCurrentValue();
    EXPECT_LT (value, 50.0);
    EXPECT_NE (ramp.getStep(), 0.0);

    double units = 0;

    // Counts units in the last place between the value and 50 by stepping upward with nextafter;
    // exactly four are expected.
    for (double v = value; v < 50.0; v = std::nextafter (v, 100.0))
        ++units;

    EXPECT_EQ (units, 4);
}

TEST (ParameterRamp, ATargetOfZeroIsApproachedThroughEverSmallerValues)
{
    ParameterRamp ramp;
    ramp.set (1.0, true);
    double previous = 1.0;

    // Two hundred 256-sample blocks toward 0: each reading must be no larger than the last and
    // never negative, and the last must end below 1e-4.
    for (int block = 0; block < 200; ++block)
    {
        ramp.set (0.0, false);
        ramp.advance (256);
        ASSERT_LE (ramp.getCurrentValue(), previous);
        ASSERT_GE (ramp.getCurrentValue(), 0.0);
        previous = ramp.getCurrentValue();
    }

    EXPECT_LT (previous, 1e-4);
}
} // namespace
