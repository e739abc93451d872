#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace brevolta
{

/** A table of named atmospheres: a place and season with its air temperature
    and relative humidity, the two atmospheric inputs of the absorption model.

    The editor builds one; nothing offers it to the user yet, and the processor
    keeps its own fixed atmosphere (FixedAtmosphere, the row "London (Spring)").
    Each column has room for 30 rows, of which add() fills at most 29.
*/
struct AtmospherePresets
{
    AtmospherePresets();

    /** Stores a row in the next free slot; does nothing once 29 rows are
        stored. */
    void add (juce::String name, double temperatureCelsius, double humidityPercent);

    /** Slots in each column; the last one is never filled. */
    static constexpr int numSlots = 30;

    /** The most rows add() stores. */
    static constexpr int maxRows = 29;

    std::int32_t count = 0;
    std::vector<juce::String> names;
    std::vector<double> temperatures; // degrees Celsius
    std::vector<double> humidities;   // relative humidity, percent
};

} // namespace brevolta
