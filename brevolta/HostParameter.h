#pragma once

#include "HostParameterDelegate.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brevolta
{

/** A host-visible parameter that keeps no value of its own: every value,
    default, name, label and text query and every value change goes to its
    HostParameterDelegate, which it does not own.

    It is continuous and automatable and has no label. getNumSteps answers 2,
    which is the number of steps an AAX host sees; a VST3 host sees a step
    count of 0, since the parameter is not discrete and JUCE's VST3 wrapper
    then reports none. What it hands a host is always usable:
    normalised values are finite and within 0 to 1, and a NaN or infinite
    value from a host is ignored.
*/
class HostParameter : public juce::AudioParameterFloat
{
public:
    HostParameter (const juce::String& parameterID, const juce::String& parameterName, float rangeStart,
                   float rangeEnd, float defaultValue, HostParameterDelegate* delegate);

    /** The delegate's value, clamped to 0..1 (0 for not-a-number). */
    float getValue() const override;
    /** Forwards a finite value unchanged; a NaN or infinite one is ignored. */
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return false; }
    bool isBoolean() const override { return false; }
    /** The delegate's text for the value clamped to 0..1; for a NaN, the text
        of the current value. */
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    /** The delegate's value for the text, clamped to 0..1; a text that gives no
        number keeps the current value. */
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override { return true; }
    bool isMetaParameter() const override { return false; }
    Category getCategory() const override { return genericParameter; }
    juce::String getCurrentValueAsText() const override;
    juce::StringArray getAllValueStrings() const override { return {}; }

private:
    HostParameterDelegate* const delegate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostParameter)
};

} // namespace brevolta
