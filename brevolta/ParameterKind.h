#pragma once

#include <cstdint>

namespace brevolta
{

/** What a parameter value means, and so which curves, display units and
    texts its ParameterModel uses. The numbers are fixed: they are stored as
    32-bit values.
*/
enum class ParameterKind : std::int32_t
{
    attenuationDb = 0, ///< dB per doubling of distance, 0 to 18
    fraction = 1,      ///< a fraction 0 to 1, shown as percent
    temperature = 2,   ///< degrees Celsius, -30 to 50
    percent = 3,       ///< percent, 0 to 100
    distance = 4,      ///< metres, 0 to 152.4000000006 (500 ft)
    gain = 5           ///< a linear factor, shown in dB
};

} // namespace brevolta
