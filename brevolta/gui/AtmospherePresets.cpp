/*
 * Fills the atmosphere table with sixteen named rows of air temperature and relative humidity. The
 * constructor sizes every column to numSlots first, because add() writes each row into its slot by
 * index rather than appending.
 */
#include "AtmospherePresets.h"

#include "FixedAtmosphere.h"

#include <utility>

namespace brevolta
{

AtmospherePresets::AtmospherePresets()
    : names ((size_t)numSlots), temperatures ((size_t)numSlots, 0.0), humidities ((size_t)numSlots, 0.0)
{
    add ("African Savanna (Summer)", 28, 70);
    add ("Alaska (Spring)", 10, 55);
    add ("Amazon Forest", 31, 82);
    add ("Antartica (Summer)", -29, 1);
    add ("Beijing (Spring)", 23, 48);
    add ("Cape Town (Spring)", 20, 76);
    add ("Death Valley (Summer)", 48, 12);
    add ("Hong Kong (Spring)", 24, 81);
    // Takes its values from FixedAtmosphere, so this row always matches the atmosphere the
    // processor uses.
    add ("London (Spring)", FixedAtmosphere::temperatureCelsius, FixedAtmosphere::humidityPercent);
    add ("Los Angeles (Spring)", 23, 70);
    add ("Moscow (Winter)", -3, 83);
    add ("Mumbai (Spring)", 31, 70);
    add ("New York (Spring)", 17, 59);
    add ("S. Francisco (Spring)", 19, 75);
    add ("Saraha (Summer)", 38, 35);
    add ("Tokyo (Winter)", 21, 62);
}

void AtmospherePresets::add (juce::String name, double temperatureCelsius, double humidityPercent)
{
    // Once 29 rows are stored, any further row is silently dropped, so slot 29 stays an empty name
    // with 0.0.
    if (count >= maxRows)
        return;

    const auto slot = (size_t)count;
    names[slot] = std::move (name);
    temperatures[slot] = temperatureCelsius;
    humidities[slot] = humidityPercent;
    ++count;
}

} // namespace brevolta
