#pragma once

#include <juce_core/juce_core.h>

/** Numbers written as the C library's printf writes them in the "C" locale,
    whatever locale the host process has set. The parameter texts and the
    editor's texts must not turn into "27,4" under a host with a decimal
    comma: the value label reads its own texts back, and a comma would end
    the number there.

    Infinities and NaN come out as printf writes them: "inf", "-inf", "nan",
    "-nan".
*/
namespace brevolta::NumberText
{
/** printf's "%.<decimals>f": fixed notation, rounded to that many digits
    after the point ("%.1f" for 1, "%.0f" for 0). */
juce::String fixed (double number, int decimals);

/** printf's "%g": six significant digits in the shorter of fixed and
    exponent notation, trailing zeros removed (1500, 1234.57, 1.2345e+07). */
juce::String general (double number);
} // namespace brevolta::NumberText
