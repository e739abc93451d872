#include "HostParameter.h"

#include <cmath>

namespace brevolta
{

namespace
{
// A host requires normalised values within 0 to 1.
float toHostRange (double normalised) noexcept
{
    if (std::isnan (normalised))
        return 0.0f;

    return static_cast<float> (juce::jlimit (0.0, 1.0, normalised));
}
} // namespace

HostParameter::HostParameter (const juce::String& parameterID, const juce::String& parameterName,
                              float rangeStart, float rangeEnd, float defaultValue,
                              HostParameterDelegate* delegateToUse)
    : juce::AudioParameterFloat (juce::ParameterID{parameterID, 0}, parameterName,
                                 juce::NormalisableRange<float> (rangeStart, rangeEnd, 0.01f, 1.0f, false),
                                 defaultValue, juce::AudioParameterFloatAttributes{}),
      delegate (delegateToUse)
{
}

float HostParameter::getValue() const
{
    return delegate != nullptr ? toHostRange (delegate->getParameterValue (this)) : 0.0f;
}

void HostParameter::setValue (float newValue)
{
    if (delegate != nullptr && std::isfinite (newValue))
        delegate->setParameterValue (this, static_cast<double> (newValue));
}

float HostParameter::getDefaultValue() const
{
    return delegate != nullptr ? toHostRange (delegate->getParameterDefaultValue (this)) : 0.0f;
}

juce::String HostParameter::getName (int) const
{
    // The full name whatever length the host asks for: the short names the
    // hosts show are the full names.
    return delegate != nullptr ? delegate->getParameterName (this) : juce::String ("Parameter");
}

juce::String HostParameter::getLabel() const
{
    return delegate != nullptr ? delegate->getParameterLabel (this) : juce::String();
}

juce::String HostParameter::getText (float normalisedValue, int) const
{
    if (delegate == nullptr)
        return "0.0";

    // A host may ask for any value. Beyond 0..1 the text is that of the
    // nearest end, as getValue hands a host only values within 0..1; a NaN,
    // which setValue ignores, shows the value the parameter keeps.
    if (std::isnan (normalisedValue))
        return delegate->getParameterCurrentValueAsText (this);

    return delegate->getParameterText (this, static_cast<double> (juce::jlimit (0.0f, 1.0f, normalisedValue)));
}

float HostParameter::getValueForText (const juce::String& text) const
{
    if (delegate == nullptr)
        return 0.0f;

    const float normalised = delegate->getParameterValueForText (this, text);

    // A text that denotes no number ("nan", "inf") keeps the current value.
    if (std::isnan (normalised))
        return getValue();

    return toHostRange (static_cast<double> (normalised));
}

juce::String HostParameter::getCurrentValueAsText() const
{
    return delegate != nullptr ? delegate->getParameterCurrentValueAsText (this) : juce::String ("0.0");
}

} // namespace brevolta
