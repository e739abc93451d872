#pragma once

#include "ParameterKind.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace brevolta
{

/** The value of one user parameter in its native unit (metres, dB per
    doubling, a linear gain factor), with the conversions between its
    normalised form (0 to 1, used by the host and the knobs), its native
    form (used by the audio code), its display form (feet or metres,
    decibels) and text.

    `value` is shared between threads: the host may set it from its audio
    thread while the message thread reads it, so it is an atomic double,
    written by exchange and read by load. `imperial` is written on the
    message thread and read from any host thread that asks for a text, so it
    is atomic too.

    Every setter narrows the new value to single precision, then clamps it to
    [minimum, maximum]. Inputs that denote no finite value (a NaN or infinite
    normalised or native value, a text "nan" or "inf") leave the value as it
    was, so `value` always lies within the range. Native values below the
    minimum and normalised values below 0 count as the bottom of the range
    before any curve is applied, since the distance and attenuation curves
    have no real result for them.

    The numeric operations allocate nothing and never lock; those that take
    or build text allocate and are meant for the message thread.
*/
class ParameterModel
{
public:
    /** Lengths are metres inside; in imperial units they are shown in feet. */
    static constexpr double feetPerMetre = 3.280839895;

    ParameterModel (ParameterKind kind, double minimum, double maximum, double defaultValue);

    //==============================================================================
    /** The native value for a normalised value; no clamping above the range and
        no narrowing to single precision (a value below 0 counts as 0). */
    double fromNormalised (double normalised) const noexcept;

    /** The normalised value for a native value; no clamping above the range, so
        a value above the maximum gives more than 1 (a value below the minimum
        counts as the minimum). */
    double toNormalised (double nativeValue) const noexcept;

    /** Sets `value` from a normalised value, through single precision, clamped.
        A NaN or infinite input leaves the value unchanged. */
    void setFromNormalised (double normalised) noexcept;

    /** Sets `value` from a typed text, through single precision, clamped. A text
        that denotes no finite value ("nan", "inf") leaves the value unchanged. */
    void setFromText (const juce::String& text);

    /** Sets `value` to x, clamped. A NaN or infinite x leaves the value unchanged. */
    void setValueClamped (float x) noexcept;

    double getNormalised() const noexcept;
    double getDefaultNormalised() const noexcept;

    /** `value` narrowed to single precision: what the audio engine is given. */
    float getValueAsFloat() const noexcept;

    //==============================================================================
    /** The value as the user reads it: feet or metres, dB for gains, percent
        for fractions, degrees Fahrenheit or Celsius. */
    float toDisplay (double nativeValue) const noexcept;
    float getDisplayValue() const noexcept;

    /** The unit word of the display value ("m", "ft", "dB", "%", "ºC", "ºF"). */
    juce::String unitSuffix() const;

    /** The display text of a native value without its unit, such as "27.4",
        "9.99", "-6.0" or "-∞" for a gain of zero. The same in every locale. */
    juce::String formatText (double nativeValue) const;
    juce::String formatValueText() const;

    /** The native value that a text denotes in the current units. Accepts a
        decimal comma, reads the leading number and ignores what follows (a unit
        word); a text without a number reads as 0 before the unit conversion.
        For a gain, "-inf" (any case) and "-∞" mean zero. Neither clamps nor
        tests the result: "inf" gives infinity, "nan" not-a-number. Reads the
        same in every locale. */
    double parseText (const juce::String& text) const;

    /** toNormalised (parseText (text)), not clamped above the range; not-a-number
        when the text denotes no finite value, so a caller can keep what it has. */
    double normalisedForText (const juce::String& text) const;

    void setImperial (bool shouldBeImperial) noexcept;

    //==============================================================================
    std::atomic<double> value;
    const double minimum;
    const double maximum;
    const double defaultValue;
    const ParameterKind kind;
    /** True: lengths in feet and temperatures in degrees Fahrenheit; false:
        metres and degrees Celsius. */
    std::atomic<bool> imperial{true};

private:
    struct TextValue
    {
        double nativeValue;
        bool isUsable;
    };

    TextValue readText (const juce::String& text) const;
    double nativeForNumber (float number) const noexcept;
    void storeClamped (double newValue) noexcept;

    JUCE_DECLARE_NON_COPYABLE (ParameterModel)
};

} // namespace brevolta
