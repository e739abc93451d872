#include "ParameterModel.h"

#include "NumberText.h"
#include "ParameterRanges.h"

#include <cmath>
#include <limits>

namespace brevolta
{

namespace
{
using ParameterRanges::attenuationMaximumDbPerDoubling;
using ParameterRanges::distanceMaximumMetres;

// The forward gain curve scales by 1.7783 in single precision, the inverse
// divides by the double 1.7783: a round trip gains 1.0000001055407, and
// saved projects hold values made with exactly these two constants.
constexpr double gainCurveForwardScale = static_cast<double> (1.7783f);
constexpr double gainCurveInverseScale = 1.7783;

// Degrees Fahrenheit per degree Celsius, as the single-precision 1.8.
constexpr double fahrenheitPerCelsius = static_cast<double> (1.8f);

juce::String fromUtf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

const juce::String& minusInfinityText()
{
    static const juce::String text = fromUtf8 ("-\xe2\x88\x9e"); // "-∞", U+221E
    return text;
}
} // namespace

ParameterModel::ParameterModel (ParameterKind kindToUse, double minimumValue, double maximumValue,
                                double defaultValueToUse)
    : value (defaultValueToUse), minimum (minimumValue), maximum (maximumValue),
      defaultValue (defaultValueToUse), kind (kindToUse)
{
}

//==============================================================================
double ParameterModel::fromNormalised (double n) const noexcept
{
    // Below the range counts as its bottom: the distance curve has no real
    // result for a negative value, and the others would mirror it.
    if (n < 0.0)
        n = 0.0;

    switch (kind)
    {
    case ParameterKind::attenuationDb:
        return (n * n) * attenuationMaximumDbPerDoubling;
    case ParameterKind::fraction:
        return n;
    case ParameterKind::temperature:
        return n * 80.0 - 30.0;
    case ParameterKind::percent:
        return n * 100.0;
    case ParameterKind::distance:
        return std::pow (n, 2.5) * distanceMaximumMetres;
    case ParameterKind::gain:
    {
        const double x = n * gainCurveForwardScale;
        return ((x * x) * x) * x;
    }
    }

    return 0.0;
}

double ParameterModel::toNormalised (double v) const noexcept
{
    // The square root and the fractional powers have no real result below
    // zero: a value below the range counts as the minimum.
    if (v < minimum)
        v = minimum;

    switch (kind)
    {
    case ParameterKind::attenuationDb:
        return std::sqrt (v / attenuationMaximumDbPerDoubling);
    case ParameterKind::fraction:
        return v;
    case ParameterKind::temperature:
        return (v + 30.0) / 80.0;
    case ParameterKind::percent:
        return v / 100.0;
    case ParameterKind::distance:
        return std::pow (v / distanceMaximumMetres, 0.4);
    case ParameterKind::gain:
        return std::pow (v, 0.25) / gainCurveInverseScale;
    }

    return 0.0;
}

//==============================================================================
void ParameterModel::storeClamped (double newValue) noexcept
{
    if (std::isnan (newValue))
        return;

    auto v = static_cast<double> (static_cast<float> (newValue));

    if (v > maximum)
        v = maximum;

    if (v < minimum)
        v = minimum;

    value.exchange (v);
}

void ParameterModel::setFromNormalised (double normalised) noexcept
{
    if (!std::isfinite (normalised))
        return;

    storeClamped (fromNormalised (normalised));
}

void ParameterModel::setFromText (const juce::String& text)
{
    const auto parsed = readText (text);

    if (parsed.isUsable)
        storeClamped (parsed.nativeValue);
}

void ParameterModel::setValueClamped (float x) noexcept
{
    if (!std::isfinite (x))
        return;

    storeClamped (static_cast<double> (x));
}

double ParameterModel::getNormalised() const noexcept
{
    return toNormalised (value.load());
}

double ParameterModel::getDefaultNormalised() const noexcept
{
    return toNormalised (defaultValue);
}

float ParameterModel::getValueAsFloat() const noexcept
{
    return static_cast<float> (value.load());
}

//==============================================================================
float ParameterModel::toDisplay (double v) const noexcept
{
    const bool isImperial = imperial.load();

    switch (kind)
    {
    case ParameterKind::fraction:
        return static_cast<float> (v * 100.0);
    case ParameterKind::temperature:
        return static_cast<float> (isImperial ? v * fahrenheitPerCelsius + 32.0 : v);
    case ParameterKind::distance:
        return static_cast<float> (isImperial ? v * feetPerMetre : v);
    case ParameterKind::gain:
        return static_cast<float> (20.0 * std::log10 (v));
    case ParameterKind::attenuationDb:
    case ParameterKind::percent:
        break;
    }

    return static_cast<float> (v);
}

float ParameterModel::getDisplayValue() const noexcept
{
    return toDisplay (value.load());
}

juce::String ParameterModel::unitSuffix() const
{
    switch (kind)
    {
    case ParameterKind::attenuationDb:
    case ParameterKind::gain:
        return "dB";
    case ParameterKind::fraction:
    case ParameterKind::percent:
        return "%";
    case ParameterKind::temperature:
        // U+00BA, the masculine ordinal indicator, as the product has always shown it.
        return fromUtf8 (imperial.load() ? "\xc2\xba"
                                           "F"
                                         : "\xc2\xba"
                                           "C");
    case ParameterKind::distance:
        return imperial.load() ? "ft" : "m";
    }

    return {};
}

juce::String ParameterModel::formatText (double v) const
{
    if (kind == ParameterKind::gain && v == 0.0)
        return minusInfinityText();

    const float displayValue = toDisplay (v);
    const int decimals = (kind == ParameterKind::distance && displayValue < 10.0f) ? 2 : 1;
    return NumberText::fixed (static_cast<double> (displayValue), decimals);
}

juce::String ParameterModel::formatValueText() const
{
    return formatText (value.load());
}

//==============================================================================
double ParameterModel::nativeForNumber (float n) const noexcept
{
    const bool isImperial = imperial.load();
    const auto number = static_cast<double> (n);

    switch (kind)
    {
    case ParameterKind::attenuationDb:
    case ParameterKind::percent:
        return number;
    case ParameterKind::fraction:
        return number / 100.0;
    case ParameterKind::temperature:
        return isImperial ? static_cast<double> ((n - 32.0f) / 1.8f) : number;
    case ParameterKind::distance:
        return isImperial ? number / feetPerMetre : number;
    case ParameterKind::gain:
        return static_cast<double> (std::pow (10.0f, n / 20.0f));
    }

    return 0.0;
}

ParameterModel::TextValue ParameterModel::readText (const juce::String& text) const
{
    const auto withPoint = text.replaceCharacter (',', '.');

    if (kind == ParameterKind::gain &&
        (withPoint.toLowerCase() == "-inf" || withPoint == minusInfinityText()))
        return {0.0, true};

    // JUCE's number reader: leading blanks, a sign, "inf" or "nan", or digits
    // with one '.' and an exponent; always '.' as the decimal point, whatever
    // the locale.
    const double number = withPoint.getDoubleValue();
    const double nativeValue = nativeForNumber (static_cast<float> (number));

    // A text that names infinity or not-a-number denotes no value, unless the
    // kind turns it into a finite one (minus infinity dB is a gain of 0). A
    // finite number too large for single precision still means "the most".
    return {nativeValue, std::isfinite (number) || std::isfinite (nativeValue)};
}

double ParameterModel::parseText (const juce::String& text) const
{
    return readText (text).nativeValue;
}

double ParameterModel::normalisedForText (const juce::String& text) const
{
    const auto parsed = readText (text);

    if (!parsed.isUsable)
        return std::numeric_limits<double>::quiet_NaN();

    return toNormalised (parsed.nativeValue);
}

void ParameterModel::setImperial (bool shouldBeImperial) noexcept
{
    imperial.store (shouldBeImperial);
}

} // namespace brevolta
