#pragma once

/** The ranges and defaults of the plug-in's three parameters, in their native
    units. The models' normalisation curves are drawn over these ranges, and
    saved projects and host automation hold normalised values made with them:
    none of them may change, not even in the last digit.

    Every range starts at 0. The distance limits are 500 ft and 90 ft, written
    in metres with the digits the product has always used.
*/
namespace brevolta::ParameterRanges
{
constexpr double distanceMaximumMetres = 152.4000000006; // 500 ft
constexpr double distanceDefaultMetres = 27.4320000001;  // 90 ft

constexpr double attenuationMaximumDbPerDoubling = 18.0;
constexpr double attenuationDefaultDbPerDoubling = 1.5;

constexpr double gainMaximumLinear = 10.0; // +20 dB
constexpr double gainDefaultLinear = 1.0;  // 0 dB
} // namespace brevolta::ParameterRanges
