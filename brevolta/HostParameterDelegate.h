#pragma once

#include <juce_core/juce_core.h>

namespace brevolta
{

class HostParameter;

/** What a HostParameter asks of its owner: the owner keeps every value, name
    and text; the parameter holds none of its own.

    The value operations are called from any host thread, the audio thread
    included, and must neither allocate nor lock. The name and text operations
    build strings and are meant for the message thread.
*/
class HostParameterDelegate
{
public:
    virtual ~HostParameterDelegate() = default;

    /** Stores a new normalised value (always finite; not clamped). */
    virtual void setParameterValue (const HostParameter* parameter, double normalisedValue) noexcept = 0;
    virtual double getParameterValue (const HostParameter* parameter) const noexcept = 0;
    virtual double getParameterDefaultValue (const HostParameter* parameter) const noexcept = 0;
    virtual juce::String getParameterName (const HostParameter* parameter) const = 0;
    virtual juce::String getParameterLabel (const HostParameter* parameter) const = 0;
    /** The text of a normalised value, unit included ("27.4 m"). */
    virtual juce::String getParameterText (const HostParameter* parameter, double normalisedValue) const = 0;
    virtual juce::String getParameterCurrentValueAsText (const HostParameter* parameter) const = 0;
    /** The normalised value for a text; may be out of range or not a number,
        which the parameter mends before a host sees it. */
    virtual float getParameterValueForText (const HostParameter* parameter, juce::String text) const = 0;
};

} // namespace brevolta
