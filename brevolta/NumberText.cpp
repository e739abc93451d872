#include "NumberText.h"

#include <charconv>

namespace
{
// std::to_chars with a precision is defined as printf with the same
// conversion in the "C" locale, and never looks at the process locale. The
// largest double written in fixed notation has 309 digits before the point.
template <typename... Format> juce::String toChars (double number, Format... format)
{
    char buffer[512];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), number, format...);

    if (result.ec != std::errc())
        return {};

    return juce::String (buffer, static_cast<size_t> (result.ptr - buffer));
}
} // namespace

namespace brevolta::NumberText
{
juce::String fixed (double number, int decimals)
{
    return toChars (number, std::chars_format::fixed, juce::jlimit (0, 100, decimals));
}

juce::String general (double number)
{
    return toChars (number, std::chars_format::general, 6);
}
} // namespace brevolta::NumberText
