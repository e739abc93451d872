#pragma once

#include "HostParameter.h"
#include "HostParameterDelegate.h"
#include "ParameterModel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace brevolta
{

/** The plug-in's three host parameters, "D" (distance), "DA" (distance
    attenuation) and "G" (gain): each with its name, its value model and its
    normalised value, and the HostParameterDelegate that answers for them.

    The entries stand in the order of the host indices: distance 0, distance
    attenuation 1, gain 2. The processor's JUCE base owns the HostParameters
    once addTo has added them; the set keeps plain pointers to them and must
    not outlive that processor's use of them.

    Threads: the value operations of the delegate (setting and reading a
    normalised value, the default) run on any host thread, the audio thread
    included: they find an entry by comparing pointers and touch only atomics,
    so they neither allocate nor lock. A normalised value and its model's
    value are not updated as one: a reader may see one new and the other old
    for a moment. Everything else (names and texts, addTo, resetToDefaults,
    announce, setImperial, restoring a saved value) runs on the message thread
    or the host's thread for state work, and allocates.
*/
class ParameterSet final : private HostParameterDelegate
{
public:
    /** One parameter: its ID and name, its model (the native value, range and
        texts), what the host sees of it and its normalised value. */
    class Entry
    {
    public:
        Entry (const char* id, const char* name, ParameterKind kind, double maximum, double defaultValue);

        /** The host's ID ("D", "DA", "G"), which is also the base's name. */
        const char* getID() const noexcept { return id; }

        /** The name a host shows, whatever length it asks for. */
        const char* getName() const noexcept { return name; }

        ParameterModel& getModel() noexcept { return model; }
        const ParameterModel& getModel() const noexcept { return model; }

        /** What the host sees; exists once the set has been added to its processor. */
        HostParameter& getParameter() const noexcept { return *parameter; }

        /** The normalised value as last set through the host parameter: not
            clamped, not narrowed. */
        double getNormalised() const noexcept { return normalised.load(); }

        /** The model's default as a normalised value in single precision, as
            the host is given it. */
        float getDefaultNormalised() const noexcept;

        /** Sets the parameter to its default, telling the host. */
        void resetToDefault();

        /** Sets the parameter to a native value from a saved state, telling the
            host. A negative value counts as 0, where every range starts; a value
            above the range is passed on and clamped by the model; a value whose
            normalised form is no finite number is skipped. */
        void restore (double nativeValue);

    private:
        friend class ParameterSet;

        const char* const id;
        const char* const name;
        ParameterModel model;
        HostParameter* parameter = nullptr;
        std::atomic<double> normalised{0.0};

        JUCE_DECLARE_NON_COPYABLE (Entry)
    };

    /** The three parameters at their defaults, imperial units, with no host
        parameters yet. */
    ParameterSet();

    /** Creates the host parameters, each with its normalised default and this
        set as delegate, and adds them to the processor in the order of the
        entries, which the processor owns from then on. Call once. */
    void addTo (juce::AudioProcessor& processor);

    Entry& distance() noexcept { return entries[0]; }
    Entry& distanceAttenuation() noexcept { return entries[1]; }
    Entry& gain() noexcept { return entries[2]; }
    const Entry& distance() const noexcept { return entries[0]; }
    const Entry& distanceAttenuation() const noexcept { return entries[1]; }
    const Entry& gain() const noexcept { return entries[2]; }

    /** The entries in the order of the host indices. */
    Entry* begin() noexcept { return entries.data(); }
    Entry* end() noexcept { return entries.data() + entries.size(); }
    const Entry* begin() const noexcept { return entries.data(); }
    const Entry* end() const noexcept { return entries.data() + entries.size(); }

    /** Sets distance, gain and attenuation, in that order, to their defaults,
        telling the host. */
    void resetToDefaults();

    /** Announces each parameter to the host, in the order of the entries, with
        a change gesture that changes nothing. */
    void announce();

    /** Shows lengths in feet (true) or metres in every model's texts. */
    void setImperial (bool imperial) noexcept;

private:
    /** The entry of a parameter, or nullptr for one that is none of ours. */
    const Entry* find (const HostParameter* parameter) const noexcept;
    Entry* find (const HostParameter* parameter) noexcept;

    void setParameterValue (const HostParameter* parameter, double normalisedValue) noexcept override;
    double getParameterValue (const HostParameter* parameter) const noexcept override;
    double getParameterDefaultValue (const HostParameter* parameter) const noexcept override;
    juce::String getParameterName (const HostParameter* parameter) const override;
    juce::String getParameterLabel (const HostParameter*) const override { return {}; }
    juce::String getParameterText (const HostParameter* parameter, double normalisedValue) const override;
    juce::String getParameterCurrentValueAsText (const HostParameter* parameter) const override;
    float getParameterValueForText (const HostParameter* parameter, juce::String text) const override;

    std::array<Entry, 3> entries;

    JUCE_DECLARE_NON_COPYABLE (ParameterSet)
};

} // namespace brevolta
