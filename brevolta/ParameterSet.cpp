/*
 * Builds the three parameter entries over ranges that start at 0, gives each a host parameter with
 * this set as its delegate, and answers the delegate's calls by finding the entry whose parameter
 * pointer matches. A host value lands in two places: the model, narrowed and clamped, and the
 * entry's raw normalised value. Texts come from the model with a space and the unit word appended.
 */
#include "ParameterSet.h"

#include "ParameterRanges.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brevolta
{

ParameterSet::Entry::Entry (const char* idToUse, const char* nameToUse, ParameterKind kind, double maximum,
                            double defaultValue)
    : id (idToUse), name (nameToUse), model (kind, 0.0, maximum, defaultValue)
{
}

float ParameterSet::Entry::getDefaultNormalised() const noexcept
{
    // The default lies inside the range, so this is the model's normalised default narrowed to
    // float.
    return (float)model.toNormalised (model.defaultValue);
}

void ParameterSet::Entry::resetToDefault()
{
    parameter->setValueNotifyingHost (getDefaultNormalised());
}

void ParameterSet::Entry::restore (double nativeValue)
{
    // The curves have no real result below 0.
    const auto normalisedValue = (float)model.toNormalised (std::max (nativeValue, 0.0));

    // std::max (NaN, 0.0) returns the NaN because the comparison fails, so a NaN or infinite saved
    // value reaches here and is skipped. So is a normalised value too large for a float.
    if (std::isfinite (normalisedValue))
        parameter->setValueNotifyingHost (normalisedValue);
}

//==============================================================================
ParameterSet::ParameterSet()
    : entries{{
          {"D", "Distance", ParameterKind::distance, ParameterRanges::distanceMaximumMetres,
           ParameterRanges::distanceDefaultMetres},
          {"DA", "Distance Att", ParameterKind::attenuationDb,
           ParameterRanges::attenuationMaximumDbPerDoubling,
           ParameterRanges::attenuationDefaultDbPerDoubling},
          {"G", "Gain", ParameterKind::gain, ParameterRanges::gainMaximumLinear,
           ParameterRanges::gainDefaultLinear},
      }}
{
}

void ParameterSet::addTo (juce::AudioProcessor& processor)
{
    // Each parameter gets its ID as its name too and a 0 to 1 range, since the host works only in
    // normalised values. The name a host shows comes from getParameterName.
    for (auto& entry : entries)
        entry.parameter =
            new HostParameter (entry.id, entry.id, 0.0f, 1.0f, entry.getDefaultNormalised(), this);

    // The order of adding gives the host indices.
    for (auto& entry : entries)
        processor.addParameter (entry.parameter);
}

void ParameterSet::resetToDefaults()
{
    // Gain, index 2, is reset before distance attenuation, index 1; each call notifies the host on
    // its own.
    distance().resetToDefault();
    gain().resetToDefault();
    distanceAttenuation().resetToDefault();
}

void ParameterSet::announce()
{
    for (auto& entry : entries)
    {
        // A gesture with no value between its start and end shows the host each parameter without
        // moving it.
        entry.parameter->beginChangeGesture();
        entry.parameter->endChangeGesture();
    }
}

void ParameterSet::setImperial (bool imperial) noexcept
{
    for (auto& entry : entries)
        entry.model.setImperial (imperial);
}

//==============================================================================
const ParameterSet::Entry* ParameterSet::find (const HostParameter* parameter) const noexcept
{
    // A null pointer, or a parameter that belongs to no entry, gives nullptr.
    if (parameter != nullptr)
        for (auto& entry : entries)
            if (entry.parameter == parameter)
                return &entry;

    return nullptr;
}

ParameterSet::Entry* ParameterSet::find (const HostParameter* parameter) noexcept
{
    // Casting away const is valid because the entry reached belongs to this non-const object.
    return const_cast<Entry*> (std::as_const (*this).find (parameter));
}

void ParameterSet::setParameterValue (const HostParameter* parameter, double normalisedValue) noexcept
{
    auto* entry = find (parameter);

    // A non-finite value is turned away before either store, so the model and the normalised value
    // both keep what they had.
    if (entry == nullptr || !std::isfinite (normalisedValue))
        return;

    entry->model.setFromNormalised (normalisedValue);
    // This keeps the raw input: for 1.2, the model clamps to its maximum while getParameterValue
    // still returns 1.2.
    entry->normalised.exchange (normalisedValue);
}

double ParameterSet::getParameterValue (const HostParameter* parameter) const noexcept
{
    const auto* entry = find (parameter);
    return entry != nullptr ? entry->normalised.load() : 0.0;
}

double ParameterSet::getParameterDefaultValue (const HostParameter* parameter) const noexcept
{
    const auto* entry = find (parameter);
    // Unlike Entry::getDefaultNormalised, this stays in double precision.
    return entry != nullptr ? entry->model.toNormalised (entry->model.defaultValue) : 0.0;
}

juce::String ParameterSet::getParameterName (const HostParameter* parameter) const
{
    const auto* entry = find (parameter);
    return entry != nullptr ? entry->name : "";
}

juce::String ParameterSet::getParameterText (const HostParameter* parameter, double normalisedValue) const
{
    const auto* entry = find (parameter);

    if (entry == nullptr)
        return {};

    return entry->model.formatText (entry->model.fromNormalised (normalisedValue)) + " " +
           entry->model.unitSuffix();
}

juce::String ParameterSet::getParameterCurrentValueAsText (const HostParameter* parameter) const
{
    const auto* entry = find (parameter);

    if (entry == nullptr)
        return {};

    // This reads the model's clamped value, not the stored normalised one, so a normalised value
    // of 1.2 shows the maximum.
    return entry->model.formatText (entry->model.value.load()) + " " + entry->model.unitSuffix();
}

float ParameterSet::getParameterValueForText (const HostParameter* parameter, juce::String text) const
{
    const auto* entry = find (parameter);
    // For a text with no finite value, the NaN survives the float cast and is returned as NaN.
    return entry != nullptr ? (float)entry->model.normalisedForText (text) : 0.0f;
}

} // namespace brevolta
