/*
 * Checks PeakMeterBank through its two calls: storePeak records the largest absolute sample of a
 * block in a channel slot, and readAndReset returns that value and clears the slot. The cases
 * expect NaN samples to be skipped, infinity to be kept, and an empty block to store 0. They also
 * expect a later block to replace the slot's value rather than add to it, and slots at or past 16
 * to read 0.
 */
#include "PeakMeterBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace brevolta;

namespace
{
// Both signs of NaN appear in the cases, and the expected peak shows that neither one ever wins
// the magnitude comparison.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

TEST (PeakMeterBank, StoresTheLargestMagnitudeOfABlock)
{
    struct Case
    {
        const char* what;
        std::vector<double> samples;
        double peak;
    };

    const Case cases[] = {
        {"silence", {0.0, 0.0, 0.0}, 0.0},
        {"all negative", {-0.1, -0.5, -0.3}, 0.5},
        {"both signs", {-0.3, 0.1, 0.3, -0.2}, 0.3},
        {"all positive", {0.2, 0.7, 0.4}, 0.7},
        {"larger negative", {0.6, -0.9}, 0.9},
        {"not-a-number skipped", {0.25, notANumber, 0.25, -notANumber}, 0.25},
        {"only not-a-number", {notANumber}, 0.0},
        {"inf", {0.5, -infinity}, infinity},
        {"empty", {}, 0.0},
    };

    PeakMeterBank bank;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // One bank and slot 3 serve every case; because a store replaces the slot, each case reads
        // only its own block.
        bank.storePeak (c.samples.data(), static_cast<int> (c.samples.size()), 3);
        EXPECT_EQ (c.peak, bank.readAndReset (3));
    }
}

TEST (PeakMeterBank, ANewerBlockReplacesThePeakAndAReadResetsIt)
{
    PeakMeterBank bank;
    const double loud[] = {0.9};
    const double quiet[] = {-0.2};

    EXPECT_EQ (0.0, bank.readAndReset (0));

    bank.storePeak (loud, 1, 0);
    bank.storePeak (quiet, 1, 0);
    EXPECT_EQ (0.2, bank.readAndReset (0)); // not accumulated: the second block only
    EXPECT_EQ (0.0, bank.readAndReset (0));

    bank.storePeak (loud, 1, 0);
    bank.storePeak (loud, 0, 0); // an empty block stores 0
    EXPECT_EQ (0.0, bank.readAndReset (0));
}

TEST (PeakMeterBank, KeepsEachOfTheSixteenChannelsApartAndIgnoresLaterOnes)
{
    PeakMeterBank bank;

    for (std::size_t channel = 0; channel < 20; ++channel)
    {
        // Channel n stores 0.01 * (n + 1), so every slot holds a distinct value and a mix-up
        // between slots shows (channel 15 gets 0.16); channels 16 to 19 are stored too and must be
        // dropped.
        const double sample = 0.01 * static_cast<double> (channel + 1);
        bank.storePeak (&sample, 1, channel);
    }

    for (std::size_t channel = 0; channel < PeakMeterBank::numSlots; ++channel)
        EXPECT_EQ (0.01 * static_cast<double> (channel + 1), bank.readAndReset (channel)) << channel;

    // Index 1000 checks that an index far outside the bank reads 0 like 16 and 17.
    for (const std::size_t channel : {std::size_t{16}, std::size_t{17}, std::size_t{1000}})
        EXPECT_EQ (0.0, bank.readAndReset (channel)) << channel;
}
