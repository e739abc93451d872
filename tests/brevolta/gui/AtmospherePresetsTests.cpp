/*
 * Checks the preset atmosphere table, which keeps names, temperatures in Celsius and humidities in
 * percent in three parallel 30-slot arrays with count giving the rows in use. A new table holds
 * sixteen fixed rows in a set order. add fills the next free slot but stops once 29 rows are
 * stored, so the last slot stays empty. Every unused slot reads as an empty name with zero
 * temperature and humidity.
 */
#include "AtmospherePresets.h"

#include <gtest/gtest.h>

using namespace brevolta;

namespace
{
struct Row
{
    const char* name;
    double temperatureCelsius;
    double humidityPercent;
};

// The names are the table's own, spelling included.
const Row sixteenRows[] = {
    {"African Savanna (Summer)", 28, 70}, {"Alaska (Spring)", 10, 55},       {"Amazon Forest", 31, 82},
    {"Antartica (Summer)", -29, 1},       {"Beijing (Spring)", 23, 48},      {"Cape Town (Spring)", 20, 76},
    {"Death Valley (Summer)", 48, 12},    {"Hong Kong (Spring)", 24, 81},    {"London (Spring)", 14, 74},
    {"Los Angeles (Spring)", 23, 70},     {"Moscow (Winter)", -3, 83},       {"Mumbai (Spring)", 31, 70},
    {"New York (Spring)", 17, 59},        {"S. Francisco (Spring)", 19, 75}, {"Saraha (Summer)", 38, 35},
    {"Tokyo (Winter)", 21, 62},
};

// The range runs to 30 because that is the size the first test asserts for all three arrays.
void expectEmptyFrom (const AtmospherePresets& presets, int firstEmptySlot)
{
    for (int slot = firstEmptySlot; slot < 30; ++slot)
    {
        SCOPED_TRACE (slot);
        EXPECT_TRUE (presets.names[(size_t)slot].isEmpty());
        EXPECT_EQ (presets.temperatures[(size_t)slot], 0.0);
        EXPECT_EQ (presets.humidities[(size_t)slot], 0.0);
    }
}
} // namespace

TEST (AtmospherePresetsTest, ANewTableHoldsTheSixteenAtmospheresInOrderAndEmptySlotsAfterThem)
{
    const AtmospherePresets presets;

    ASSERT_EQ (presets.count, 16);
    ASSERT_EQ (presets.names.size(), 30u);
    ASSERT_EQ (presets.temperatures.size(), 30u);
    ASSERT_EQ (presets.humidities.size(), 30u);

    for (size_t slot = 0; slot < std::size (sixteenRows); ++slot)
    {
        SCOPED_TRACE (slot);
        EXPECT_EQ (presets.names[slot], juce::String (sixteenRows[slot].name));
        EXPECT_EQ (presets.temperatures[slot], sixteenRows[slot].temperatureCelsius);
        EXPECT_EQ (presets.humidities[slot], sixteenRows[slot].humidityPercent);
    }

    expectEmptyFrom (presets, 16);
}

TEST (AtmospherePresetsTest, AddStoresUpToTwentyNineRowsAndLeavesTheLastSlotEmpty)
{
    AtmospherePresets presets;

    // 16 fixed rows plus 13 added rows make 29. The last one added, i = 12, lands in slot 28 with
    // 12 degrees and 62 percent.
    for (int i = 0; i < 13; ++i)
        presets.add ("Extra " + juce::String (i), i, 50.0 + i);

    ASSERT_EQ (presets.count, 29);
    EXPECT_EQ (presets.names[28], "Extra 12");
    EXPECT_EQ (presets.temperatures[28], 12.0);
    EXPECT_EQ (presets.humidities[28], 62.0);

    // A thirtieth row is dropped: count stays at 29 and slot 29 stays empty.
    presets.add ("One too many", -1.0, 99.0);

    EXPECT_EQ (presets.count, 29);
    EXPECT_EQ (presets.names.size(), 30u);
    expectEmptyFrom (presets, 29);
}
