/*
 * Records what a plug-in's description hands to the host. newDescriptor creates the descriptors,
 * which the collection keeps owning, and addEffect accepts only those, pairing each with its id.
 * The manufacturer name, package names and version are stored as given, and a null text is refused
 * with AAX_ERROR_NULL_OBJECT.
 */
#include "AaxCollection.h"

#include <algorithm>

namespace brevolta::Aax
{
const FeatureInfo* Collection::acquireStemFormatFeatureInfo() const noexcept
{
    return host.stemFormatFeature.has_value() ? &*host.stemFormatFeature : nullptr;
}

EffectDescriptor* Collection::newDescriptor()
{
    if (!host.providesDescriptors)
        return nullptr;

    descriptors.push_back (std::make_unique<EffectDescriptor>());
    return descriptors.back().get();
}

Result Collection::addEffect (const char* effectId, EffectDescriptor* descriptor)
{
    // A pointer that did not come from newDescriptor is refused just like a null one, so every
    // recorded effect points into descriptors and stays valid while the collection lives.
    const auto owned = std::any_of (descriptors.begin(), descriptors.end(),
                                    [descriptor] (const auto& d) { return d.get() == descriptor; });

    if (effectId == nullptr || descriptor == nullptr || !owned)
        return AAX_ERROR_NULL_OBJECT;

    // There is no duplicate check, so adding the same id or descriptor twice records two effects.
    effects.push_back ({effectId, descriptor});
    return AAX_SUCCESS;
}

Result Collection::setManufacturerName (const char* name)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    manufacturerName = name;
    return AAX_SUCCESS;
}

Result Collection::addPackageName (const char* name)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    // Names collect in call order, and repeated names are kept.
    packageNames.emplace_back (name);
    return AAX_SUCCESS;
}

Result Collection::setPackageVersion (std::uint32_t version)
{
    packageVersion = version;
    return AAX_SUCCESS;
}
} // namespace brevolta::Aax
